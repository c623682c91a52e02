// Colour blending and the game's background colour.
#include "src/game/color.h"

#include <cmath>

#include "src/main.h"

namespace {

constexpr float LOOP_DARKNESS = 0.75f;
constexpr int LEVELS_PER_LOOP = 10;

}  // namespace

// t is not clamped: 0.5 gives the midpoint, and values outside 0..1 extrapolate.
ALLEGRO_COLOR mrb_transition_color(ALLEGRO_COLOR from, ALLEGRO_COLOR to, float t) {
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

ALLEGRO_COLOR mrb_darken_color(ALLEGRO_COLOR color, float f) { return {color.r * f, color.g * f, color.b * f, color.a}; }

// The guard is needed because % on a negative level would give a negative index in C++.
int mrb_level_color_index(int level) { return level < 0 ? 0 : level % MRB_LEVEL_COLORS; }

// Level 25 has completed 2 loops, giving 0.75² = 0.5625.
float mrb_level_darkness(int level) {
  int loops = level < 0 ? 0 : level / LEVELS_PER_LOOP;
  return std::pow(LOOP_DARKNESS, static_cast<float>(loops));
}

// Blends from the old colour by bg_blend, then darkens by the current level, so a new loop darkens
// at once.
void compute_bg_color(APP_INSTANCE *app) {
  MRB_GAME &game = app->game;
  ALLEGRO_COLOR target = app->level_color[mrb_level_color_index(game.level)];
  game.bg_color =
      mrb_darken_color(mrb_transition_color(game.old_bg_color, target, game.bg_blend), mrb_level_darkness(game.level));
}
