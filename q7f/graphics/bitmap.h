// Framework bitmaps: an Allegro image with a target size in drawing units,
// optional one-pixel transparent padding that keeps filtering from bleeding
// in neighbouring pixels, registration with the resource manager so that it
// survives display loss, and optional threaded loading. Also the raw-bitmap
// helpers other loaders share: padded loading, embedded bitmaps inside other
// files, resizing. Builds on the resource manager, the object loader, the
// views (projection) and the framework's data folder.
#pragma once

#include <allegro5/allegro.h>

#include "q7f/graphics/object_loader.h"

// Padding bits: one transparent column or row added on that side.
inline constexpr int Q7F_BITMAP_PAD_LEFT = 1;
inline constexpr int Q7F_BITMAP_PAD_RIGHT = 2;
inline constexpr int Q7F_BITMAP_PAD_TOP = 4;
inline constexpr int Q7F_BITMAP_PAD_BOTTOM = 8;
inline constexpr int Q7F_BITMAP_PAD_ALL = 15;

struct Q7F_BITMAP {
  Q7F_OBJECT_LOADER *loader;
  // The slot registered with the resource manager (and an atlas): either may
  // replace the pointer.
  ALLEGRO_BITMAP *bitmap;
  int flags;
  float target_width, target_height;
  float scale_x, scale_y;
  float left, top, right, bottom;
  float scaled_left, scaled_right, scaled_top, scaled_bottom;
};

// A white 1 x 1 image drawn while a threaded load is running.
extern ALLEGRO_BITMAP *_q7f_bitmap_placeholder;

// Replaces the placeholder pointer; the old image is not destroyed.
void q7f_set_bitmap_placeholder(ALLEGRO_BITMAP *bitmap);

// Loads an image, or the image a sidecar ".ini" names ("file.ini#section").
Q7F_BITMAP *q7f_load_bitmap(const char *fn, int flags, bool threaded);
// Loads one embedded bitmap at the stream's position; fn is the file fp reads.
Q7F_BITMAP *q7f_load_bitmap_f(ALLEGRO_FILE *fp, const char *fn, int flags);
// A managed empty bitmap; a negative target size means the pixel size.
Q7F_BITMAP *q7f_create_bitmap(int w, int h, float target_width, float target_height, int flags);
// Wraps an existing image, unmanaged, at scale 1.
Q7F_BITMAP *q7f_encapsulate_bitmap(ALLEGRO_BITMAP *bitmap);
void q7f_destroy_bitmap(Q7F_BITMAP *bp);
// Installs the result of a finished threaded load; false when it failed.
bool q7f_update_bitmap(Q7F_BITMAP *bp);
void q7f_reset_bitmap_target_size(Q7F_BITMAP *bp);
int q7f_get_bitmap_width(Q7F_BITMAP *bp);
int q7f_get_bitmap_height(Q7F_BITMAP *bp);
// Derives padding, natural target size, scale and scaled padding.
void _q7f_bitmap_setup_variables(Q7F_BITMAP *bp);

// Resource handlers. Option 0: an embedded bitmap; otherwise a plain PNG
// stream. Flags: padding bits.
bool q7f_bitmap_resource_handler_proc(void **slot, ALLEGRO_FILE *fp, const char *path, int option,
                                      int flags, int offset, bool destroy);
// Option: width in the low 16 bits, height in the high 16 bits. Flags:
// padding bits, which make the bitmap two pixels larger each way.
bool q7f_create_bitmap_resource_handler_proc(void **slot, ALLEGRO_FILE *fp, const char *path,
                                             int option, int flags, int offset, bool destroy);

// Raw bitmaps.
ALLEGRO_BITMAP *_q7f_load_allegro_bitmap_padded(const char *fn, int flags);
bool _q7f_pad_bitmap(ALLEGRO_BITMAP **bp, int flags);
// Embedded bitmap: signed 32-bit little-endian length N, then N bytes of PNG.
bool q7f_save_allegro_bitmap_f(ALLEGRO_FILE *fp, ALLEGRO_BITMAP *bp);
ALLEGRO_BITMAP *q7f_load_allegro_bitmap_f(ALLEGRO_FILE *fp, int flags);
// Replaces the image by one of w x h, releasing the old one through the
// resource manager; so never call it from inside a resource handler.
bool q7f_resize_bitmap(ALLEGRO_BITMAP **bp, int w, int h, bool hq, int bitmap_flags);
// Shrinks to fit the display's largest bitmap size (a square of that side).
bool q7f_squeeze_bitmap(ALLEGRO_BITMAP **bp, int *out_w, int *out_h);
// a + t (b - a), channel by channel.
ALLEGRO_COLOR interpolate(ALLEGRO_COLOR a, ALLEGRO_COLOR b, float t);

// Drawing: (x, y) is the top-left of the unpadded image in drawing units of
// the current view; z is the depth of its perspective projection; flags are
// Allegro's flip bits.
void q7f_draw_bitmap(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float x, float y, float z, int flags);
void q7f_draw_scaled_bitmap(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float x, float y, float z, float w,
                            float h, int flags);
void q7f_draw_rotated_bitmap(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float cx, float cy, float x,
                             float y, float z, float angle, int flags);
void q7f_draw_scaled_rotated_bitmap(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float cx, float cy, float x,
                                    float y, float z, float angle, float sx, float sy, int flags);
void q7f_draw_scaled_rotated_bitmap_region(Q7F_BITMAP *bp, float sx, float sy, float sw, float sh,
                                           ALLEGRO_COLOR tint, float cx, float cy, float x, float y,
                                           float z, float scale, float angle, int flags);
void q7f_draw_bitmap_region(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float sx, float sy, float sw,
                            float sh, float x, float y, float z, int flags);

// Makes the bitmap the target with an identity transform and no clipping, so
// that drawing lands on whole pixels.
void q7f_target_bitmap_untransformed(ALLEGRO_BITMAP *bitmap);
