// The demo hand: its two images and where it is drawn. Depends on the
// framework's bitmaps and virtual display and on the instance's image slots.
#include "src/demo/demo_hand.h"

#include <allegro5/allegro.h>

#include <cstdio>

#include "q7f/graphics/bitmap.h"
#include "q7f/core/debug.h"
#include "q7f/core/raii.h"
#include "q7f/q7f.h"
#include "q7f/core/view.h"
#include "src/main.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr const char *HAND_PATTERN = "data/graphics/%dx/%s";
// The hand is drawn at one size whatever the window, like the recording's
// pointer.
constexpr int HAND_MULTIPLIER = 1;
struct HandImage {
  int slot;
  const char *file;
};
constexpr HandImage HAND_IMAGES[] = {{MRB_IMAGE_HAND, "hand.png"}, {MRB_IMAGE_HAND_DOWN, "hand_down.png"}};
constexpr float HAND_PIVOT_X = 92.0f, HAND_PIVOT_Y = 24.0f;
// Half the image's size: big enough to follow, small enough to leave the
// balls and the bar in sight.
constexpr float HAND_SCALE = 0.5f;
constexpr float HAND_OFFSET_X = 6.0f, HAND_OFFSET_Y = -6.0f;
constexpr float HAND_SHADOW_OPACITY = 0.5f;

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

// Clips what follows to the top `height` units of the view, or to all of it
// for 0. Held drawing is flushed first so that the clip applies to the hand
// alone.
void clip_drawing(float height) {
  const Q7fBitmapHold flush(false);
  q7f_set_clipping_rectangle(0, 0, height > 0 ? q7f_virtual_display_width : 0, static_cast<int>(height));
}

}  // namespace

// ---------------------------------------------------------------- public functions

bool mrb_load_demo_hand(APP_INSTANCE *app) {
  for (const HandImage &hand : HAND_IMAGES) {
    char path[256];
    std::snprintf(path, sizeof path, HAND_PATTERN, HAND_MULTIPLIER, hand.file);
    q7f_destroy_bitmap(app->bitmap[hand.slot]);
    app->bitmap[hand.slot] = q7f_load_bitmap(path, Q7F_BITMAP_PAD_ALL, false);
    if (!app->bitmap[hand.slot]) {
      q7f_debug_message("Failed to load image %d (%s)!\n", hand.slot, hand.file);
      return false;
    }
  }
  return true;
}

void mrb_draw_demo_hand(const APP_INSTANCE *app, const MRB_DEMO_TICK &tick) {
  if (!app->landscape) return;
  float x = tick.x, y = tick.y;
  Q7F_BITMAP *hand = app->bitmap[MRB_IMAGE_HAND];
  Q7F_BITMAP *shown = tick.touch ? app->bitmap[MRB_IMAGE_HAND_DOWN] : hand;
  // Over the game's field the hand stays out of the bar below it, so that
  // the face there shows whatever the pointer does.
  bool clipped = app->state == MRB_STATE_GAME && y < MRB_FIELD_HEIGHT;
  if (clipped) clip_drawing(MRB_FIELD_HEIGHT);
  q7f_draw_scaled_rotated_bitmap(hand, al_map_rgba_f(0, 0, 0, HAND_SHADOW_OPACITY), HAND_PIVOT_X, HAND_PIVOT_Y, x, y,
                                 0, 0, HAND_SCALE, HAND_SCALE, 0);
  q7f_draw_scaled_rotated_bitmap(shown, al_map_rgb_f(1, 1, 1), HAND_PIVOT_X, HAND_PIVOT_Y, x + HAND_OFFSET_X,
                                 y + HAND_OFFSET_Y, 0, 0, HAND_SCALE, HAND_SCALE, 0);
  if (clipped) clip_drawing(0);
}
