// Colour blending and the background colour of each level.
#include <gtest/gtest.h>

#include <string>

#include "src/game/color.h"
#include "src/main.h"
#include "support/game_fixture.h"

namespace {

TEST(Colours, BlendEveryChannelAndDarkenAllButAlpha) {
  ALLEGRO_COLOR from = {0, 0.5f, 1, 0}, to = {1, 1, 0, 1};
  // Each channel, alpha included, moves a quarter of the way: g = 0.5 + (1 - 0.5) × 0.25 = 0.625
  // and b = 1 - 0.25 = 0.75.
  ALLEGRO_COLOR mid = mrb_transition_color(from, to, 0.25f);
  EXPECT_FLOAT_EQ(mid.r, 0.25f);
  EXPECT_FLOAT_EQ(mid.g, 0.625f);
  EXPECT_FLOAT_EQ(mid.b, 0.75f);
  EXPECT_FLOAT_EQ(mid.a, 0.25f);
  // Darkening multiplies red, green and blue by the factor and leaves alpha at 1.
  ALLEGRO_COLOR dark = mrb_darken_color({0.8f, 0.4f, 0.2f, 1}, 0.5f);
  EXPECT_FLOAT_EQ(dark.r, 0.4f);
  EXPECT_FLOAT_EQ(dark.g, 0.2f);
  EXPECT_FLOAT_EQ(dark.b, 0.1f);
  EXPECT_FLOAT_EQ(dark.a, 1);
}

TEST(BackgroundColour, CyclesTenColoursAndDarkensEachLoop) {
  struct Case {
    int level, colour;
    float darkness;
  };
  // The level modulo 10 picks the colour, and each full loop of ten levels multiplies it by 0.75:
  // level 20 gives 0.75² = 0.5625, and level 37 gives colour 7 at 0.75³ = 0.421875; level -3 falls
  // back to colour 0 at full brightness.
  constexpr Case cases[] = {{0, 0, 1}, {9, 9, 1}, {10, 0, 0.75f}, {20, 0, 0.5625f}, {37, 7, 0.421875f}, {-3, 0, 1}};
  auto app = q7f_test::make_game_instance();
  for (const Case &c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    app->game.level = c.level;
    app->game.old_bg_color = {0, 0, 0, 1};
    // A blend of 1 gives the old black no weight, so the result is the level colour alone.
    app->game.bg_blend = 1;
    compute_bg_color(app.get());
    const ALLEGRO_COLOR &expected = app->level_color[c.colour];
    EXPECT_FLOAT_EQ(app->game.bg_color.r, expected.r * c.darkness);
    EXPECT_FLOAT_EQ(app->game.bg_color.b, expected.b * c.darkness);
    EXPECT_FLOAT_EQ(app->game.bg_color.a, 1);
  }
}

TEST(BackgroundColour, FadesFromTheOldColourOverASecond) {
  auto app = q7f_test::make_game_instance();
  app->game.old_bg_color = {0, 0, 0, 1};
  // Halfway from black to level 0's colour gives half of each channel.
  app->game.bg_blend = 0.5f;
  compute_bg_color(app.get());
  EXPECT_FLOAT_EQ(app->game.bg_color.r, app->level_color[0].r / 2);
}

}  // namespace
