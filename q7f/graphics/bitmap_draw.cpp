// Drawing framework bitmaps through the current view's projection: whole,
// scaled, rotated and in regions, tinted, with depth.
#include "q7f/graphics/bitmap.h"

#include <algorithm>
#include <cmath>

#include "q7f/core/state.h"
#include "q7f/core/view.h"

// ---------------------------------------------------------------- drawing

namespace {

// The point as the current view projects it at depth z; false when it is
// behind the viewer. Without a view nothing is projected.
bool in_front(float z) {
  // With a view, a depth is drawable only while it stays above minus the view's virtual width:
  // with a virtual width of 640, z = -639 draws and z = -640 does not.
  return !q7f_current_view || static_cast<float>(q7f_current_view->virtual_width) + z > 0;
}

float project_x(float x, float z) { return q7f_current_view ? q7f_project_x(x, z) : x; }
float project_y(float y, float z) { return q7f_current_view ? q7f_project_y(y, z) : y; }

bool drawable(const Q7F_BITMAP *bp) { return bp && bp->bitmap; }

// Draws the whole stored image onto the projected rectangle.
void draw_stretched(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float x0, float y0, float x1, float y1, float z, int flags) {
  // Both corners are projected at the same depth, and their projected difference gives the
  // destination size over which the whole stored image, padding included, is stretched.
  float l = project_x(x0, z), t = project_y(y0, z);
  float r = project_x(x1, z), b = project_y(y1, z);
  al_draw_tinted_scaled_bitmap(bp->bitmap, tint, 0, 0, static_cast<float>(al_get_bitmap_width(bp->bitmap)),
                               static_cast<float>(al_get_bitmap_height(bp->bitmap)), l, t, r - l, b - t, flags);
}

// Rotates about the pivot. The scales come from the projected width of the
// whole stored image, padding included, over its pixel size, so a padded
// image keeps its size when turned.
void draw_turned(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float cx, float cy, float x, float y, float z, float angle,
                 float x0, float y0, float x1, float y1, int flags) {
  // The pivot is turned into stored pixels by dividing by the scale, so a record with a zero scale
  // is not drawn.
  if (bp->scale_x == 0 || bp->scale_y == 0) return;
  float l = project_x(x0, z), t = project_y(y0, z);
  float r = project_x(x1, z), b = project_y(y1, z);
  float pw = static_cast<float>(al_get_bitmap_width(bp->bitmap));
  float ph = static_cast<float>(al_get_bitmap_height(bp->bitmap));
  // Example: scale_x 2 and left padding 1 turn a pivot cx of 10 units into pixel 10 / 2 + 1 = 6 of
  // the stored image.
  al_draw_tinted_scaled_rotated_bitmap(bp->bitmap, tint, cx / bp->scale_x + bp->left, cy / bp->scale_y + bp->top,
                                       project_x(x, z), project_y(y, z), (r - l) / pw, (b - t) / ph, angle, flags);
}

}  // namespace

void q7f_draw_bitmap(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float x, float y, float z, int flags) {
  if (!drawable(bp) || !in_front(z)) return;
  // Widening by the scaled padding puts the unpadded image's top-left at (x, y): a 32-unit image
  // at scale 1, padded on both sides, spans x - 1 to x + 33.
  draw_stretched(bp, tint, x - bp->scaled_left, y - bp->scaled_top, x + bp->target_width + bp->scaled_right,
                 y + bp->target_height + bp->scaled_bottom, z, flags);
}

void q7f_draw_scaled_bitmap(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float x, float y, float z, float w, float h,
                            int flags) {
  if (!drawable(bp) || !in_front(z)) return;
  float inner_w = static_cast<float>(al_get_bitmap_width(bp->bitmap)) - bp->left - bp->right;
  float inner_h = static_cast<float>(al_get_bitmap_height(bp->bitmap)) - bp->top - bp->bottom;
  // An image that is all padding has no inner size to scale against and is not drawn.
  if (inner_w <= 0 || inner_h <= 0) return;
  // The scale is per inner pixel, so padding grows with the image: inner width 30 and w 60 give sx
  // 2, and one pixel of left padding starts the draw at x - 2.
  float sx = w / inner_w, sy = h / inner_h;
  draw_stretched(bp, tint, x - sx * bp->left, y - sy * bp->top, x + w + sx * bp->right, y + h + sy * bp->bottom, z,
                 flags);
}

void q7f_draw_rotated_bitmap(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float cx, float cy, float x, float y, float z,
                             float angle, int flags) {
  if (!drawable(bp) || !in_front(z)) return;
  draw_turned(bp, tint, cx, cy, x, y, z, angle, x - bp->scaled_left, y - bp->scaled_top,
              x + bp->target_width + bp->scaled_right, y + bp->target_height + bp->scaled_bottom, flags);
}

void q7f_draw_scaled_rotated_bitmap(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float cx, float cy, float x, float y,
                                    float z, float angle, float sx, float sy, int flags) {
  if (!drawable(bp) || !in_front(z)) return;
  // sx and sy multiply both the target size and the scaled padding: sx 2 on a 32-unit image with
  // one unit of padding per side spans x - 2 to x + 66.
  draw_turned(bp, tint, cx, cy, x, y, z, angle, x - sx * bp->scaled_left, y - sy * bp->scaled_top,
              x + sx * bp->target_width + sx * bp->scaled_right, y + sy * bp->target_height + sy * bp->scaled_bottom,
              flags);
  al_hold_bitmap_drawing(false);
}

void _q7f_draw_scaled_rotated_bitmap_region(Q7F_BITMAP *bp, float sx, float sy, float sw, float sh,
                                            ALLEGRO_COLOR tint, float cx, float cy, float x, float y, float z,
                                            float scale_x, float scale_y, float angle, int flags) {
  // The source rectangle and pivot are mapped from drawing units to stored pixels past the left
  // and top padding; the final scale is the record's times the requested one, and only the anchor
  // is projected.
  if (!drawable(bp) || bp->scale_x == 0 || bp->scale_y == 0) return;
  al_draw_tinted_scaled_rotated_bitmap_region(bp->bitmap, sx / bp->scale_x + bp->left, sy / bp->scale_y + bp->top,
                                              sw / bp->scale_x, sh / bp->scale_y, tint, cx / bp->scale_x,
                                              cy / bp->scale_y, project_x(x, z), project_y(y, z),
                                              bp->scale_x * scale_x, bp->scale_y * scale_y, angle, flags);
}

void q7f_draw_scaled_rotated_bitmap_region(Q7F_BITMAP *bp, float sx, float sy, float sw, float sh, ALLEGRO_COLOR tint,
                                           float cx, float cy, float x, float y, float z, float scale, float angle,
                                           int flags) {
  _q7f_draw_scaled_rotated_bitmap_region(bp, sx, sy, sw, sh, tint, cx, cy, x, y, z, scale, scale, angle, flags);
}

void q7f_draw_bitmap_region(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float sx, float sy, float sw, float sh, float x,
                            float y, float z, int flags) {
  if (!drawable(bp)) return;
  // Pivot and anchor are offset by the same half target size, so without a view an unturned region
  // at scale 1 has its top-left on (x, y).
  float cx = bp->target_width / 2, cy = bp->target_height / 2;
  q7f_draw_scaled_rotated_bitmap_region(bp, sx, sy, sw, sh, tint, cx, cy, x + cx, y + cy, z, 1.0f, 0.0f, flags);
}

void q7f_target_bitmap_untransformed(ALLEGRO_BITMAP *bitmap) {
  // The transform and clipping are set after the target changes, since Allegro keeps both per
  // target bitmap.
  al_set_target_bitmap(bitmap);
  ALLEGRO_TRANSFORM identity;
  al_identity_transform(&identity);
  al_use_transform(&identity);
  al_reset_clipping_rectangle();
}
