// Drawing the game screen: one frame of a seeded game after a fixed number
// of ticks against a reference image, and what each state shows.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "q7f/graphics/bitmap.h"
#include "q7f/q7f.h"
#include "q7f/core/view.h"
#include "src/game/bg_object.h"
#include "src/game/game.h"
#include "src/app/game_end.h"
#include "src/main.h"
#include "src/game/particle.h"
#include "support/framework.h"
#include "support/game_data.h"
#include "support/images.h"
#include "support/reference_images.h"

namespace fs = std::filesystem;

namespace {

constexpr int WIDTH = 540, HEIGHT = 520;
constexpr uint32_t SEED = 424242;
constexpr int TICKS = 150;
// The game is started once for the suite: starting the framework's audio
// again in one process leaves a record of Allegro's behind.
class GameFrame : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new q7f_test::GameDataCopy;
    app_ = new APP_INSTANCE{};
    char program[] = "marblo";
    char *argv[] = {program, nullptr};
    testing::internal::CaptureStdout();
    started_ = app_initialize(app_, 1, argv);
    testing::internal::GetCapturedStdout();
    // Frames go to a bitmap of one size whatever the screen, laid out as a
    // window of that size would be, so that they are comparable.
    if (started_) target_ = al_create_bitmap(WIDTH, HEIGHT);
  }
  static void TearDownTestSuite() {
    if (q7f_display) al_set_target_backbuffer(q7f_display);
    if (target_) al_destroy_bitmap(target_);
    target_ = nullptr;
    app_exit(app_);
    q7f_test::stop_framework();
    delete app_;
    delete data_;
  }
  void SetUp() override {
    ASSERT_TRUE(started_);
    ASSERT_NE(target_, nullptr);
    _mrb_update_views(app_, WIDTH, HEIGHT);
    // A clean pool, and silhouettes at fixed places instead of the clock's.
    for (MRB_PARTICLE &particle : app_->particle) particle = {};
    app_->next_particle = 0;
    mrb_particles_logic(app_);
    for (int i = 0; i < MRB_MAX_BG_OBJECTS; i++) {
      MRB_BG_OBJECT &object = app_->bg_object[i];
      object.x = static_cast<float>(i * 37 % 556 - 16);
      object.y = static_cast<float>(i * 53 % 456 - 16);
      object.z = -static_cast<float>(i * 7 % 320);
    }
  }

  // Plays the seeded game with the keys: start at once, then right and down.
  void play() {
    app_->demo_seed = SEED;
    mrb_game_initialize(app_, true, MRB_MODE_EASY);
    app_->control_mode = MRB_CONTROL_KEYS;
    for (int tick = 0; tick < TICKS; tick++) {
      app_->input.button = app_->game.game_state == MRB_GAME_WAITING;
      app_->input.move_x = 0.6f;
      app_->input.move_y = 0.8f;
      mrb_game_screen_logic(app_);
      mrb_particles_logic(app_);
    }
  }

  ALLEGRO_BITMAP *frame() {
    al_set_target_bitmap(target_);
    app_render(app_);
    return target_;
  }

  static inline q7f_test::GameDataCopy *data_ = nullptr;
  static inline APP_INSTANCE *app_ = nullptr;
  static inline ALLEGRO_BITMAP *target_ = nullptr;
  static inline bool started_ = false;
};

TEST_F(GameFrame, MatchesTheReferenceImage) {
  play();
  ALLEGRO_BITMAP *shown = frame();
  ASSERT_EQ(al_get_bitmap_width(shown), WIDTH);
  ASSERT_EQ(al_get_bitmap_height(shown), HEIGHT);
  EXPECT_TRUE(q7f_test::matches_reference(shown, "game_frame", q7f_test::FRAME_TOLERANCE));
}

TEST_F(GameFrame, WaitingShadesOutsideTheStartArea) {
  app_->demo_seed = SEED;
  mrb_game_initialize(app_, true, MRB_MODE_NORMAL);
  app_->control_mode = MRB_CONTROL_MOUSE;
  for (MRB_BALL &ball : app_->game.ball) ball.active = false;
  ALLEGRO_BITMAP *shown = frame();
  // The centre of the start area is the unshaded field; its corner is shaded.
  uint32_t centre = q7f_test::pixel_rgba(shown, 270, 300);
  uint32_t corner = q7f_test::pixel_rgba(shown, 60, 300);
  EXPECT_GT(centre >> 8 & 0xFF, (corner >> 8 & 0xFF) + 60);
}

TEST_F(GameFrame, PausingVeilsTheWholeScreen) {
  play();
  uint32_t before = q7f_test::pixel_rgba(frame(), 20, 300);
  mrb_game_pause(app_);
  uint32_t after = q7f_test::pixel_rgba(frame(), 20, 300);
  EXPECT_LT(after >> 8 & 0xFF, (before >> 8 & 0xFF) * 3 / 4);
}

// The silhouettes' layer skips the rows of its scratch that hold nothing:
// the picture must be exactly the one the whole scratch gives, at scales
// where the field's last row falls between pixels too.
TEST_F(GameFrame, SilhouettesDrawExactlyWhatTheWholeScratchGives) {
  struct Case {
    int width, height;
  };
  constexpr Case cases[] = {{540, 520}, {945, 910}, {757, 729}};
  constexpr ALLEGRO_COLOR silhouette_tint = {0, 0, 0, 0.05f};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    _mrb_update_views(app_, c.width, c.height);
    auto draw = [&](bool whole) {
      ALLEGRO_BITMAP *bitmap = al_create_bitmap(c.width, c.height);
      al_set_target_bitmap(bitmap);
      q7f_select_view(nullptr);
      al_clear_to_color(app_->level_color[0]);
      q7f_select_view(app_->main_view);
      if (whole) {
        mrb_create_bg_object_effect(app_);
        Q7F_BITMAP *scratch = app_->bitmap[MRB_IMAGE_SCRATCH];
        q7f_draw_scaled_bitmap(scratch, silhouette_tint, 0, 0, 0, MRB_VIRTUAL_WIDTH,
                               static_cast<float>(al_get_bitmap_height(scratch->bitmap)), 0);
      } else {
        mrb_bg_objects_render(app_);
      }
      std::vector<uint32_t> pixels = q7f_test::read_pixels(bitmap);
      al_set_target_bitmap(target_);
      al_destroy_bitmap(bitmap);
      return pixels;
    };
    std::vector<uint32_t> whole = draw(true), drawn = draw(false);
    ASSERT_EQ(drawn.size(), whole.size());
    size_t differing = 0;
    for (size_t i = 0; i < whole.size(); i++) differing += drawn[i] != whole[i];
    EXPECT_EQ(differing, 0u);
  }
}

}  // namespace
