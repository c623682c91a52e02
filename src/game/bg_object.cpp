// The background silhouettes: 160 red-ball shapes drifting left and toward
// the viewer, drawn faintly dark over the background colour. Depends on the
// framework's bitmaps, views, random numbers and the effects scratch bitmap.
#include "src/game/bg_object.h"

#include <allegro5/allegro.h>

#include <cmath>
#include <ctime>

#include "q7f/graphics/bitmap.h"
#include "q7f/q7f.h"
#include "q7f/core/raii.h"
#include "q7f/core/rng.h"
#include "q7f/core/view.h"
#include "src/main.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr float RANGE_X = 556.0f, RANGE_Y = 456.0f, RANGE_Z = 320.0f;
constexpr float EDGE = 16.0f;  // half a silhouette: how far off the field it may be
// A speed of 0.25 per tick, 22.5 degrees out of the screen plane, leftward
// and toward the viewer.
constexpr float DRIFT_X = -0.23096988f;
constexpr float DRIFT_Z = -0.095670864f;
constexpr float SCRATCH_SIZE = 512.0f;
constexpr float SILHOUETTE_SIZE = 32.0f;
constexpr ALLEGRO_COLOR SILHOUETTE_TINT = {0, 0, 0, 0.05f};

}  // namespace

uint32_t mrb_bg_rng_state = 0;

// ---------------------------------------------------------------- public functions

void mrb_setup_bg_objects(APP_INSTANCE *app) { mrb_seed_bg_objects(app, static_cast<uint32_t>(std::time(nullptr))); }

void mrb_seed_bg_objects(APP_INSTANCE *app, uint32_t seed) {
  q7f_srand(&mrb_bg_rng_state, seed);
  for (MRB_BG_OBJECT &object : app->bg_object) {
    object = {};
    q7f_drand(&mrb_bg_rng_state);
    object.x = static_cast<float>(q7f_drandom(&mrb_bg_rng_state, RANGE_X)) - EDGE;
    object.y = static_cast<float>(q7f_drandom(&mrb_bg_rng_state, RANGE_Y)) - EDGE;
    object.z = -static_cast<float>(q7f_drandom(&mrb_bg_rng_state, RANGE_Z));
    object.vx = DRIFT_X;
    object.vy = 0;
    object.vz = DRIFT_Z;
  }
}

void mrb_bg_objects_logic(APP_INSTANCE *app, float speed) {
  if (!std::isfinite(speed)) return;
  for (MRB_BG_OBJECT &object : app->bg_object) {
    object.x += object.vx * speed;
    if (object.x < -EDGE) {
      object.x = MRB_VIRTUAL_WIDTH;
      object.z = -static_cast<float>(q7f_drandom(&mrb_bg_rng_state, RANGE_Z));
    }
    object.z += object.vz * speed;
  }
}

void mrb_create_bg_object_effect(APP_INSTANCE *app) {
  Q7F_BITMAP *scratch = app->bitmap[MRB_IMAGE_SCRATCH];
  Q7F_BITMAP *ball = app->bitmap[MRB_IMAGE_BALL_RED];
  if (!scratch || !scratch->bitmap || q7f_virtual_display_width <= 0) return;
  float s = SCRATCH_SIZE / static_cast<float>(q7f_virtual_display_width);
  bool held = al_is_bitmap_drawing_held();
  if (held) al_hold_bitmap_drawing(false);
  {
    Q7F_DRAWING_STATE state;
    int cx, cy, cw, ch;
    q7f_target_bitmap_untransformed(scratch->bitmap);
    al_get_clipping_rectangle(&cx, &cy, &cw, &ch);
    al_set_clipping_rectangle(0, 0, static_cast<int>(SCRATCH_SIZE), static_cast<int>(SCRATCH_SIZE));
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    al_set_clipping_rectangle(0, 0, static_cast<int>(SCRATCH_SIZE), MRB_FIELD_HEIGHT);
    al_hold_bitmap_drawing(true);
    for (const MRB_BG_OBJECT &object : app->bg_object) {
      q7f_draw_scaled_bitmap(ball, q7f_color_white, object.x * s, object.y, object.z, SILHOUETTE_SIZE * s,
                             SILHOUETTE_SIZE, 0);
    }
    al_hold_bitmap_drawing(false);
    al_set_clipping_rectangle(cx, cy, cw, ch);
  }
  if (held) al_hold_bitmap_drawing(true);
}

void mrb_bg_objects_render(APP_INSTANCE *app) {
  mrb_create_bg_object_effect(app);
  Q7F_BITMAP *scratch = app->bitmap[MRB_IMAGE_SCRATCH];
  if (!scratch || !scratch->bitmap) return;
  // Below the field the scratch holds nothing, and a transparent texel
  // leaves the picture exactly as it was, but the software renderer shades
  // every such pixel all the same: on the title, which does not clip to the
  // field, a seventh of the layer. One unit more keeps the rows that
  // filtering blends with the field's last row.
  // The clip must hold while the layer is drawn, not when a held batch is.
  bool held = al_is_bitmap_drawing_held();
  if (held) al_hold_bitmap_drawing(false);
  int cx, cy, cw, ch;
  al_get_clipping_rectangle(&cx, &cy, &cw, &ch);
  float left = 0, bottom = MRB_FIELD_HEIGHT + 1;
  al_transform_coordinates(al_get_current_transform(), &left, &bottom);
  int last = static_cast<int>(std::ceil(bottom));
  if (last > cy && last < cy + ch) al_set_clipping_rectangle(cx, cy, cw, last - cy);
  q7f_draw_scaled_bitmap(scratch, SILHOUETTE_TINT, 0, 0, 0, MRB_VIRTUAL_WIDTH,
                         static_cast<float>(al_get_bitmap_height(scratch->bitmap)), 0);
  al_set_clipping_rectangle(cx, cy, cw, ch);
  if (held) al_hold_bitmap_drawing(true);
}
