// Animations: the record, its bitmaps and frames, the frame shown at a tick
// and the drawing calls. Loading and saving live in animation_file.cpp.
// Builds on bitmaps and atlases.
#include "q7f/extras/animation.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>

#include "q7f/internal/animation.h"
#include "q7f/internal/bitmap.h"
#include "q7f/core/raii.h"
#include "q7f/graphics/resource.h"
#include "q7f/core/state.h"

// ---------------------------------------------------------------- module state

Q7F_BITMAP *_q7f_animation_placeholder = nullptr;

// ---------------------------------------------------------------- internal functions

namespace {

bool holds_data(const Q7F_ANIMATION *animation) { return animation && animation->data; }

// Positive ticks of every frame: the length of one cycle.
long cycle_ticks(const Q7F_ANIMATION_DATA *data) {
  long total = 0;
  for (int i = 0; i < data->frames; i++) {
    if (data->frame[i]->ticks > 0) total += data->frame[i]->ticks;
  }
  return total;
}

// The bitmap a frame names, or null when the animation does not hold it
// (bitmaps can be deleted from under their frames).
Q7F_BITMAP *frame_bitmap(const Q7F_ANIMATION_DATA *data, const Q7F_ANIMATION_FRAME *frame) {
  if (frame->bitmap < 0 || frame->bitmap >= data->bitmaps) return nullptr;
  return data->bitmap[frame->bitmap];
}

// The offsets that mirror a flipped frame's place inside the first frame's
// box, so that frames of different sizes stay aligned when flipped.
void flip_offsets(const Q7F_ANIMATION_DATA *data, const Q7F_ANIMATION_FRAME *f, int flags, float *ox,
                  float *oy) {
  const Q7F_ANIMATION_FRAME *first = data->frame[0];
  *ox = *oy = 0.0f;
  if (flags & ALLEGRO_FLIP_HORIZONTAL) {
    *ox = -((f->x + f->width) - (first->x + first->width)) - (f->x - first->x);
  }
  if (flags & ALLEGRO_FLIP_VERTICAL) {
    *oy = -((f->y + f->height) - (first->y + first->height)) - (f->y - first->y);
  }
}

// What one drawing call needs: the frame shown, its bitmap, the net flips and
// the flip offsets. False when there is nothing to draw.
struct Shown {
  Q7F_ANIMATION_FRAME *frame;
  Q7F_BITMAP *bitmap;
  int flags;
  float ox, oy;
};

// A copy of a loaded bitmap, pixel for pixel, whose image the resource
// manager makes again after display loss, as it does the original's.
Q7F_BITMAP *clone_bitmap(const Q7F_BITMAP *source) {
  // A threaded load still owes its image: there is nothing to copy yet.
  if (!source || !source->bitmap || (source->loader && source->loader->data)) return nullptr;
  auto *copy = new (std::nothrow) Q7F_BITMAP(*source);
  if (!copy) return nullptr;
  copy->loader = nullptr;
  copy->bitmap = nullptr;
  if (!q7f_clone_resource(reinterpret_cast<void **>(&copy->bitmap), source->bitmap)) {
    delete copy;
    return nullptr;
  }
  // The manager makes the image as its original was made (a created bitmap
  // comes back empty); what has been drawn on it since is copied over.
  Q7F_DRAWING_STATE state;
  q7f_target_bitmap_untransformed(copy->bitmap);
  al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
  al_draw_bitmap(source->bitmap, 0, 0, 0);
  return copy;
}

bool shown_at(Q7F_ANIMATION *animation, int tick, int flags, Shown *shown) {
  shown->frame = q7f_animation_get_frame(animation, tick);
  if (!shown->frame) return false;
  shown->bitmap = frame_bitmap(animation->data, shown->frame);
  if (!shown->bitmap) return false;
  shown->flags = flags ^ shown->frame->flags;
  flip_offsets(animation->data, shown->frame, shown->flags, &shown->ox, &shown->oy);
  return true;
}

// The scale from the shown bitmap's units to the frame's: a frame may be
// drawn larger or smaller than its bitmap, and differently on each axis.
// False when there is none, for a bitmap or frame without a size.
bool frame_scale(const Shown &shown, float *fx, float *fy) {
  if (shown.bitmap->target_width <= 0 || shown.bitmap->target_height <= 0) return false;
  *fx = shown.frame->width / shown.bitmap->target_width;
  *fy = shown.frame->height / shown.bitmap->target_height;
  return *fx != 0 && *fy != 0;
}

}  // namespace

// ---------------------------------------------------------------- start-up and records

bool _q7f_initialize_animations() {
  if (_q7f_animation_placeholder) return true;
  _q7f_animation_placeholder = q7f_create_bitmap(1, 1, -1, -1, 0);
  if (!_q7f_animation_placeholder) return false;
  Q7F_DRAWING_STATE state;
  al_set_target_bitmap(_q7f_animation_placeholder->bitmap);
  al_clear_to_color(q7f_color_white);
  return true;
}

void _q7f_uninitialize_animations() {
  q7f_destroy_bitmap(_q7f_animation_placeholder);
  _q7f_animation_placeholder = nullptr;
}

Q7F_ANIMATION_DATA *_q7f_create_animation_data() {
  return new (std::nothrow) Q7F_ANIMATION_DATA{};
}

void _q7f_destroy_animation_data(Q7F_ANIMATION_DATA *data) {
  if (!data) return;
  for (int i = 0; i < data->frames; i++) delete data->frame[i];
  if (!(data->flags & Q7F_ANIMATION_FLAG_SHARED)) {
    for (int i = 0; i < data->bitmaps; i++) q7f_destroy_bitmap(data->bitmap[i]);
  }
  delete data;
}

Q7F_ANIMATION *q7f_create_animation() {
  auto *animation = new (std::nothrow) Q7F_ANIMATION{};
  if (!animation) return nullptr;
  animation->data = _q7f_create_animation_data();
  if (!animation->data) {
    delete animation;
    return nullptr;
  }
  return animation;
}

Q7F_ANIMATION *q7f_clone_animation(Q7F_ANIMATION *animation) {
  if (!holds_data(animation) || q7f_object_loading(animation->loader)) return nullptr;
  const Q7F_ANIMATION_DATA *from = animation->data;
  Q7F_ANIMATION *copy = q7f_create_animation();
  if (!copy) return nullptr;
  Q7F_ANIMATION_DATA *to = copy->data;
  copy->target_width = animation->target_width;
  copy->target_height = animation->target_height;
  // Flags first, so that a copy that fails half-way frees only its own.
  to->flags = from->flags;
  bool shared = from->flags & Q7F_ANIMATION_FLAG_SHARED;
  for (int i = 0; i < from->bitmaps; i++) {
    Q7F_BITMAP *bp = shared ? from->bitmap[i] : clone_bitmap(from->bitmap[i]);
    if (!bp) {
      q7f_destroy_animation(copy);
      return nullptr;
    }
    to->bitmap[to->bitmaps++] = bp;
  }
  for (int i = 0; i < from->frames; i++) {
    auto *frame = new (std::nothrow) Q7F_ANIMATION_FRAME(*from->frame[i]);
    if (!frame) {
      q7f_destroy_animation(copy);
      return nullptr;
    }
    to->frame[to->frames++] = frame;
  }
  std::copy(std::begin(from->frame_list), std::end(from->frame_list), std::begin(to->frame_list));
  to->frame_list_size = from->frame_list_size;
  return copy;
}

// ---------------------------------------------------------------- bitmaps and frames

bool q7f_animation_add_bitmap(Q7F_ANIMATION *animation, Q7F_BITMAP *bp) {
  if (!holds_data(animation) || !bp) return false;
  Q7F_ANIMATION_DATA *data = animation->data;
  if (data->bitmaps >= Q7F_ANIMATION_MAX_BITMAPS) return false;
  data->bitmap[data->bitmaps++] = bp;
  return true;
}

bool q7f_animation_delete_bitmap(Q7F_ANIMATION *animation, int index) {
  if (!holds_data(animation)) return false;
  Q7F_ANIMATION_DATA *data = animation->data;
  if (index < 0 || index >= data->bitmaps) return false;
  if (!(data->flags & Q7F_ANIMATION_FLAG_SHARED)) q7f_destroy_bitmap(data->bitmap[index]);
  for (int i = index; i + 1 < data->bitmaps; i++) data->bitmap[i] = data->bitmap[i + 1];
  data->bitmap[--data->bitmaps] = nullptr;
  return true;
}

bool q7f_animation_add_frame(Q7F_ANIMATION *animation, int bitmap, float x, float y, float z,
                             float width, float height, float angle, int ticks, int flags) {
  if (!holds_data(animation)) return false;
  Q7F_ANIMATION_DATA *data = animation->data;
  if (bitmap < 0 || bitmap >= data->bitmaps || data->frames >= Q7F_ANIMATION_MAX_FRAMES) return false;
  if (ticks > 0 && cycle_ticks(data) + ticks > Q7F_ANIMATION_MAX_TICKS) return false;
  auto *frame = new (std::nothrow) Q7F_ANIMATION_FRAME{};
  if (!frame) return false;
  const Q7F_BITMAP *bp = data->bitmap[bitmap];
  *frame = {bitmap, x, y, z, width < 0 ? bp->target_width : width, height < 0 ? bp->target_height : height,
            angle, ticks, flags};
  data->frame[data->frames++] = frame;
  q7f_animation_build_frame_list(animation);
  return true;
}

bool q7f_animation_delete_frame(Q7F_ANIMATION *animation, int index) {
  if (!holds_data(animation)) return false;
  Q7F_ANIMATION_DATA *data = animation->data;
  if (index < 0 || index >= data->frames) return false;
  delete data->frame[index];
  for (int i = index; i + 1 < data->frames; i++) data->frame[i] = data->frame[i + 1];
  data->frame[--data->frames] = nullptr;
  q7f_animation_build_frame_list(animation);
  return true;
}

void q7f_animation_build_frame_list(Q7F_ANIMATION *animation) {
  if (!holds_data(animation)) return;
  Q7F_ANIMATION_DATA *data = animation->data;
  int size = 0;
  for (int i = 0; i < data->frames; i++) {
    for (int t = 0; t < data->frame[i]->ticks && size < Q7F_ANIMATION_MAX_TICKS; t++) data->frame_list[size++] = i;
  }
  data->frame_list_size = size;
}

bool q7f_add_animation_to_atlas(Q7F_ATLAS *atlas, Q7F_ANIMATION *animation, int flags) {
  if (!holds_data(animation)) return false;
  bool all = true;
  for (int i = 0; i < animation->data->bitmaps; i++) {
    Q7F_BITMAP *bp = animation->data->bitmap[i];
    if (!bp || !q7f_add_bitmap_to_atlas(atlas, &bp->bitmap, flags)) all = false;
  }
  return all;
}

Q7F_ANIMATION_FRAME *q7f_animation_get_frame(Q7F_ANIMATION *animation, int tick) {
  if (!holds_data(animation)) return nullptr;
  const Q7F_ANIMATION_DATA *data = animation->data;
  int n = data->frame_list_size;
  if (n <= 0) return nullptr;
  int entry;
  if (tick >= n && (data->flags & Q7F_ANIMATION_FLAG_ONCE)) {
    entry = n - 1;
  } else {
    // A tick before 0 counts back from the end of the cycle.
    entry = ((tick % n) + n) % n;
  }
  return data->frame[data->frame_list[entry]];
}

Q7F_BITMAP *q7f_animation_get_bitmap(Q7F_ANIMATION *animation, int tick) {
  Q7F_ANIMATION_FRAME *frame = q7f_animation_get_frame(animation, tick);
  return frame ? frame_bitmap(animation->data, frame) : nullptr;
}

// ---------------------------------------------------------------- drawing

void q7f_draw_animation(Q7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float x, float y, float z,
                        int flags) {
  Shown s;
  if (!shown_at(animation, tick, flags, &s)) return;
  q7f_draw_scaled_bitmap(s.bitmap, tint, x + s.frame->x + s.ox, y + s.frame->y + s.oy, z + s.frame->z,
                         s.frame->width, s.frame->height, s.flags);
}

void q7f_draw_scaled_animation(Q7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float x, float y, float z,
                               float scale, int flags) {
  Shown s;
  if (!shown_at(animation, tick, flags, &s)) return;
  q7f_draw_scaled_bitmap(s.bitmap, tint, x + scale * (s.frame->x + s.ox), y + scale * (s.frame->y + s.oy),
                         z + s.frame->z, scale * s.frame->width, scale * s.frame->height, s.flags);
}

void q7f_draw_rotated_animation(Q7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float cx, float cy,
                                float x, float y, float z, float angle, int flags) {
  q7f_draw_rotated_scaled_animation(animation, tint, tick, cx, cy, x, y, z, angle, 1.0f, flags);
}

void q7f_draw_rotated_scaled_animation(Q7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float cx,
                                       float cy, float x, float y, float z, float angle, float scale,
                                       int flags) {
  Shown s;
  float sx = 0, sy = 0;
  if (!shown_at(animation, tick, flags, &s) || !frame_scale(s, &sx, &sy)) return;
  q7f_draw_scaled_rotated_bitmap(s.bitmap, tint, cx / sx - s.frame->x, cy / sy - s.frame->y, x + s.ox, y + s.oy,
                                 z + s.frame->z, angle, sx * scale, sy * scale, s.flags);
}

void q7f_draw_scaled_rotated_animation_region(Q7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float sx,
                                              float sy, float sw, float sh, float cx, float cy, float x, float y,
                                              float z, float scale, float angle, int flags) {
  Shown s;
  float fx = 0, fy = 0;
  if (!shown_at(animation, tick, flags, &s) || !frame_scale(s, &fx, &fy)) return;
  _q7f_draw_scaled_rotated_bitmap_region(s.bitmap, sx / fx, sy / fy, sw / fx, sh / fy, tint, cx / fx, cy / fy,
                                         x + s.ox, y + s.oy, z + s.frame->z, fx * scale, fy * scale, angle, s.flags);
}
