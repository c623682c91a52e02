// Coloured tiles for tilemap tests.
#include "support/tile_fixtures.h"

#include <allegro5/allegro_primitives.h>

namespace q7f_test {

namespace {

constexpr int TILE = 16;
constexpr int NOTCH = 3;
// Ticks tile 4 shows itself, and then tile 5, in one blink cycle.
constexpr int BLINK_TICKS = 10;

}  // namespace

Q7F_ANIMATION *make_square_animation(int size, ALLEGRO_COLOR colour) {
  ALLEGRO_STATE state;
  al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
  // Made with the caller's current new-bitmap flags; only the target bitmap is saved and restored.
  ALLEGRO_BITMAP *bitmap = al_create_bitmap(size, size);
  if (bitmap) {
    al_set_target_bitmap(bitmap);
    al_clear_to_color(colour);
    al_draw_filled_rectangle(0, 0, NOTCH, NOTCH, al_map_rgb(20, 20, 20));
  }
  al_restore_state(&state);
  Q7F_BITMAP *bp = bitmap ? q7f_encapsulate_bitmap(bitmap) : nullptr;
  Q7F_ANIMATION *animation = bp ? q7f_create_animation() : nullptr;
  // Once the bitmap is wrapped in bp, only bp is destroyed on failure; the bare bitmap is
  // destroyed only when wrapping failed.
  bool held = animation && q7f_animation_add_bitmap(animation, bp);
  if (!held) {
    q7f_destroy_bitmap(bp);
    if (!bp && bitmap) al_destroy_bitmap(bitmap);
  }
  // A failure to add the frame destroys the animation, which then already holds bp.
  if (!held || !q7f_animation_add_frame(animation, 0, 0, 0, 0, size, size, 0, 1, 0)) {
    q7f_destroy_animation(animation);
    return nullptr;
  }
  return animation;
}

Q7F_TILESET *make_test_tileset() {
  const ALLEGRO_COLOR colours[] = {al_map_rgb(128, 128, 128), al_map_rgb(220, 40, 40), al_map_rgb(40, 200, 40),
                                   al_map_rgb(40, 40, 220), al_map_rgb(230, 220, 40), al_map_rgb(220, 40, 220)};
  Q7F_TILESET *tileset = q7f_create_tileset(TILE, TILE);
  for (ALLEGRO_COLOR colour : colours) {
    Q7F_ANIMATION *animation = make_square_animation(TILE, colour);
    // A failed tile destroys the animation not yet added and the whole tileset built so far.
    if (!tileset || !animation || !q7f_add_tile(tileset, animation)) {
      q7f_destroy_animation(animation);
      q7f_destroy_tileset(tileset);
      return nullptr;
    }
  }
  Q7F_TILE *blinking = tileset->tile[4];
  blinking->flags = Q7F_TILE_FLAG_ANIMATED;
  // Twenty ticks of frames: i from 0 to 9 shows tile 4 and i from 10 to 19 tile 5.
  for (int i = 0; i < 2 * BLINK_TICKS; i++) blinking->frame_list[i] = static_cast<int16_t>(i < BLINK_TICKS ? 4 : 5);
  blinking->frame_list_total = 2 * BLINK_TICKS;
  return tileset;
}

}  // namespace q7f_test
