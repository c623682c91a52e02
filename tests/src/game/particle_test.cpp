// The particle pool: lifetimes, draw order, recycling, splashes and the
// score and "1-Up" bursts built from the text shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "q7f/text/font.h"
#include "q7f/text/text.h"
#include "src/app/assets.h"
#include "src/main.h"
#include "src/game/particle.h"
#include "support/framework.h"
#include "support/game_data.h"
#include "support/game_fixture.h"

namespace {

using q7f_test::make_game_instance;

// Counts the active slots across the whole fixed pool, whatever their layer.
int active_particles(const APP_INSTANCE &app) {
  return static_cast<int>(std::count_if(std::begin(app.particle), std::end(app.particle),
                                        [](const MRB_PARTICLE &p) { return p.active; }));
}

// Works on a copy, so the caller's particle is untouched. The 1000-tick cap keeps a particle that
// never dies from hanging the test.
int ticks_alive(MRB_PARTICLE particle) {
  int ticks = 0;
  while (particle.active && ticks < 1000) {
    mrb_particle_logic(&particle);
    ticks++;
  }
  return ticks;
}

TEST(Particles, LiveTheirLifeOrUntilTheyFallBackToTheField) {
  struct Case {
    const char *name;
    float vz, gravity;
    int life, ticks;
  };
  // A particle dies at the end of its life or when it comes back down to the field. With vz -5 and
  // gravity 0.5 it lands after 21 ticks, before its life of 30. With vz -10 its life runs out
  // first. A positive vz ends it on the first tick.
  constexpr Case cases[] = {
      {"text flies toward the viewer for its whole life", -10, 0, 45, 45},
      {"a slow splash falls back first", -5, 0.5f, 30, 21},
      {"a fast splash dies of age", -10, 0.5f, 30, 30},
      {"one that never leaves the field", 1, 0, 30, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MRB_PARTICLE particle;
    mrb_create_particle(&particle, MRB_LAYER_SPLASH, 0, 0, 0, 0, 0, c.vz, c.gravity, 5, c.life, nullptr, {});
    EXPECT_EQ(particle.life_max, c.life);
    EXPECT_EQ(ticks_alive(particle), c.ticks);
  }
}

TEST(Particles, AreDrawnFarthestFirst) {
  MRB_PARTICLE p[3] = {};
  p[0].z = -10;
  p[1].z = 0;
  p[2].z = -50;
  MRB_PARTICLE *list[] = {&p[0], &p[1], &p[2]};
  // A larger z is farther from the viewer, so z 0 sorts before -10, and -10 before -50.
  std::qsort(list, 3, sizeof *list, mrb_particle_qsort_helper);
  EXPECT_EQ(list[0], &p[1]);
  EXPECT_EQ(list[1], &p[0]);
  EXPECT_EQ(list[2], &p[2]);
}

TEST(Particles, TheListsSortByLayerAndThePoolRecyclesTheOldest) {
  auto app = make_game_instance();
  app->next_particle = MRB_MAX_PARTICLES - 1;
  // From the last index the pool hands out that slot and then wraps to slot 0, reusing the oldest.
  MRB_PARTICLE *last = mrb_next_particle(app.get());
  EXPECT_EQ(last, &app->particle[MRB_MAX_PARTICLES - 1]);
  EXPECT_EQ(mrb_next_particle(app.get()), &app->particle[0]);
  mrb_create_particle(&app->particle[0], MRB_LAYER_TEXT, 0, 0, 0, 0, 0, -1, 0, 3, 10, nullptr, {});
  mrb_create_particle(&app->particle[1], MRB_LAYER_SPLASH, 0, 0, 0, 0, 0, -1, 0, 3, 10, nullptr, {});
  mrb_create_particle(&app->particle[2], MRB_LAYER_SPLASH, 0, 0, 0, 0, 0, -1, 0, 3, 10, nullptr, {});
  // One tick sorts the text particle into the front list and the two splash particles into the
  // back list, and counts each life down by one, from 10 to 9.
  mrb_particles_logic(app.get());
  EXPECT_EQ(app->particle_list_front_count, 1);
  EXPECT_EQ(app->particle_list_back_count, 2);
  EXPECT_EQ(app->particle[1].life, 9);
}

TEST(Splash, MakesEightParticlesPerUnitOfSize) {
  struct Case {
    float size;
    int particles;
  };
  // The count is rounded, so 0.2 gives 2 though 8 × 0.2 is 1.6. A negative size gives none, and a
  // huge one is capped at 1024.
  constexpr Case cases[] = {{16, 128}, {0, 0}, {0.2f, 2}, {-3, 0}, {1e9f, 1024}};
  for (const Case &c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    auto app = make_game_instance();
    mrb_game_create_splash_effect(app.get(), 100, 100, c.size, {1, 0, 0, 1});
    EXPECT_EQ(active_particles(*app), c.particles);
  }
}

TEST(Splash, StartsInsideTheBallAndRisesTowardTheViewer) {
  auto app = make_game_instance();
  mrb_game_create_splash_effect(app.get(), 100, 200, 16, {1, 0, 0, 1});
  // The pool started empty, so the 128 splash particles fill slots 0 to 127.
  for (int i = 0; i < 128; i++) {
    const MRB_PARTICLE &p = app->particle[i];
    // The radius is 16, and the slack covers float error at the rim.
    EXPECT_LE(std::hypot(p.x - 100, p.y - 200), 16.001f);
    EXPECT_LE(p.vz, -5);
    EXPECT_GE(p.vz, -10);
    EXPECT_EQ(p.layer, MRB_LAYER_SPLASH);
  }
}

// The bursts made from the text shapes, with the game's own font.
class TextBursts : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(q7f_test::start_framework());
    ASSERT_TRUE(create_particle_lists(app_.get()));
    // The game's own font, so the text shapes and text widths match what the game draws. As these
    // tests read them, text_shape 0 to 9 are the digits and 10 is the extra-life shape.
    app_->font[MRB_FONT_NORMAL] = q7f_load_font("data/fonts/kongtext_1x.ini", Q7F_FONT_TYPE_AUTO, 16, 0, false);
    app_->game.player = q7f_test::still_ball(0, 270, 220);
  }
  void TearDown() override {
    q7f_destroy_font(app_->font[MRB_FONT_NORMAL]);
    q7f_test::stop_framework();
  }
  q7f_test::GameDataCopy data_;
  std::unique_ptr<APP_INSTANCE> app_ = make_game_instance();
};

TEST_F(TextBursts, AScoreBurstsEveryDigitFromItsOwnShape) {
  mrb_game_create_score_effect(app_.get(), 12250);
  int expected = 0;
  // Each digit adds one particle per pixel in its shape, so the two 2s count twice.
  for (char digit : std::string("12250")) expected += app_->text_shape[digit - '0'].count;
  ASSERT_GT(expected, 0);
  EXPECT_EQ(active_particles(*app_), expected);
  Q7F_FONT *font = app_->font[MRB_FONT_NORMAL];
  float width = q7f_get_text_width(font, "12250");
  // The first digit's first pixel sits at the text's left edge above the player.
  const MRB_PARTICLE &first = app_->particle[0];
  EXPECT_FLOAT_EQ(first.x, 270 - width / 2 + app_->text_shape[1].x[0]);
  // For the row, 220 - 16 - 24 = 180 is where the text line starts; the pixel's own row is added
  // to it.
  EXPECT_FLOAT_EQ(first.y, 220 - 16 - 24 + app_->text_shape[1].y[0]);
  EXPECT_EQ(first.life, 45);
  EXPECT_EQ(first.layer, MRB_LAYER_TEXT);
  // The last digit is offset by the widths of the four before it.
  const MRB_PARTICLE &last = app_->particle[expected - 1];
  // The digits before the final 0 are 1, 2, 2 and 5.
  float before = q7f_get_text_width(font, "1") + 2 * q7f_get_text_width(font, "2") + q7f_get_text_width(font, "5");
  const MRB_TEXT_SHAPE &zero = app_->text_shape[0];
  EXPECT_FLOAT_EQ(last.x, 270 - width / 2 + before + zero.x[zero.count - 1]);
  // Spread sideways: left edge about -1.25 L, right edge about +1.25 L.
  EXPECT_LT(first.vx, -5.5f);
  EXPECT_GT(last.vx, 5.5f);
}

TEST_F(TextBursts, AnExtraLifeBurstsBelowThePlayerAndAFontStillLoadingBurstsNothing) {
  mrb_game_create_extra_life_effect(app_.get());
  EXPECT_EQ(active_particles(*app_), app_->text_shape[10].count);
  // Below the player here means below y 204.
  EXPECT_GT(app_->particle[0].y, 220 - 16);
  for (MRB_PARTICLE &p : app_->particle) p.active = false;
  Q7F_FONT *font = app_->font[MRB_FONT_NORMAL];
  // A null font stands for one still loading. Both effects must then add no particles.
  app_->font[MRB_FONT_NORMAL] = nullptr;
  mrb_game_create_score_effect(app_.get(), 1000);
  mrb_game_create_extra_life_effect(app_.get());
  EXPECT_EQ(active_particles(*app_), 0);
  app_->font[MRB_FONT_NORMAL] = font;
}

}  // namespace
