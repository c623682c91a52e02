// Animations: a set of framework bitmaps and a list of frames, each naming
// one bitmap with a placement, a duration in logic ticks and flip bits.
// Loaded from the framework's animation file ("OCDAS"), from a plain image
// (one frame) or from a sidecar ".ini" naming either; built in code, saved,
// put on an atlas and drawn at any tick. Builds on bitmaps, atlases, the
// object loader and the file helpers.
#pragma once

#include <allegro5/allegro.h>

#include "q7f/graphics/atlas.h"
#include "q7f/graphics/bitmap.h"
#include "q7f/graphics/object_loader.h"

inline constexpr int Q7F_ANIMATION_MAX_BITMAPS = 256;
inline constexpr int Q7F_ANIMATION_MAX_FRAMES = 1024;
// Ticks in one cycle: the sum of the frames' ticks.
inline constexpr int Q7F_ANIMATION_MAX_TICKS = 1024;

// After one cycle the last frame stays.
inline constexpr int Q7F_ANIMATION_FLAG_ONCE = 1;
// The bitmaps are borrowed and are not destroyed with the data.
inline constexpr int Q7F_ANIMATION_FLAG_SHARED = 2;

struct Q7F_ANIMATION_FRAME {
  int bitmap;
  float x, y, z;
  float width, height;
  float angle;  // kept and saved; the drawing calls do not turn by it
  int ticks;    // 0 or less: never shown
  int flags;    // Allegro flip bits
};

struct Q7F_ANIMATION_DATA {
  Q7F_BITMAP *bitmap[Q7F_ANIMATION_MAX_BITMAPS];
  int bitmaps;
  Q7F_ANIMATION_FRAME *frame[Q7F_ANIMATION_MAX_FRAMES];
  int frames;
  // For each tick of one cycle, the index of the frame shown.
  int frame_list[Q7F_ANIMATION_MAX_TICKS];
  int frame_list_size;
  int flags;
};

struct Q7F_ANIMATION {
  Q7F_OBJECT_LOADER *loader;
  float target_width, target_height;
  Q7F_ANIMATION_DATA *data;
};

// An animation with no bitmaps and no frames, or null.
Q7F_ANIMATION *q7f_create_animation();
// Loads an animation file, a plain image, or what a sidecar names
// ("file.ini#section"). Flags: the bitmaps' padding bits.
Q7F_ANIMATION *q7f_load_animation(const char *fn, int flags, bool threaded);
// Reads an animation file at the stream's position; fn names the file fp
// reads, so that the embedded bitmaps can be made again after display loss.
Q7F_ANIMATION *q7f_load_animation_f(ALLEGRO_FILE *fp, const char *fn, int flags);
bool q7f_save_animation_f(Q7F_ANIMATION *animation, ALLEGRO_FILE *fp);
// Writes beside the file and renames into place: a failed save leaves the
// previous file as it was.
bool q7f_save_animation(Q7F_ANIMATION *animation, const char *path);
// Installs the result of a finished threaded load; false when it failed.
bool q7f_update_animation(Q7F_ANIMATION *animation);
void q7f_destroy_animation(Q7F_ANIMATION *animation);
// A copy with the same frames, flags and target size. Each bitmap is a copy
// made through the resource manager, so it survives display loss on its
// own; shared data share their bitmaps instead. Null when the source is
// still loading on a worker thread or a copy cannot be made.
Q7F_ANIMATION *q7f_clone_animation(Q7F_ANIMATION *animation);

// False when the animation already holds Q7F_ANIMATION_MAX_BITMAPS.
bool q7f_animation_add_bitmap(Q7F_ANIMATION *animation, Q7F_BITMAP *bp);
// Destroys the bitmap and closes the gap; frames keep their indexes.
bool q7f_animation_delete_bitmap(Q7F_ANIMATION *animation, int index);
// A negative width or height takes the bitmap's target size. False for a
// bitmap index the animation does not hold, when the frames are full, or
// when the cycle would grow beyond Q7F_ANIMATION_MAX_TICKS.
bool q7f_animation_add_frame(Q7F_ANIMATION *animation, int bitmap, float x, float y, float z,
                             float width, float height, float angle, int ticks, int flags);
bool q7f_animation_delete_frame(Q7F_ANIMATION *animation, int index);
void q7f_animation_build_frame_list(Q7F_ANIMATION *animation);
bool q7f_add_animation_to_atlas(Q7F_ATLAS *atlas, Q7F_ANIMATION *animation, int flags);

// The frame shown at tick, or null when no frame is ever shown.
Q7F_ANIMATION_FRAME *q7f_animation_get_frame(Q7F_ANIMATION *animation, int tick);
Q7F_BITMAP *q7f_animation_get_bitmap(Q7F_ANIMATION *animation, int tick);

// Drawing the frame shown at tick: the tint and the depth go to the bitmap
// calls; flags are flip bits, combined with the frame's own.
void q7f_draw_animation(Q7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float x, float y,
                        float z, int flags);
void q7f_draw_scaled_animation(Q7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float x,
                               float y, float z, float scale, int flags);
void q7f_draw_rotated_animation(Q7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float cx,
                                float cy, float x, float y, float z, float angle, int flags);
void q7f_draw_rotated_scaled_animation(Q7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick,
                                       float cx, float cy, float x, float y, float z, float angle,
                                       float scale, int flags);
// A region (sx, sy, sw, sh) of the frame shown at tick, turned by angle about
// the pivot (cx, cy) and scaled; region and pivot are in the frame's drawn
// units, the pivot lands at (x, y) plus the flip offsets, at depth z plus
// the frame's depth.
void q7f_draw_scaled_rotated_animation_region(Q7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float sx,
                                              float sy, float sw, float sh, float cx, float cy, float x, float y,
                                              float z, float scale, float angle, int flags);
