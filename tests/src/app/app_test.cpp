// The application: the window size rule, the view layouts of both
// orientations, the touch echo guard and screenshots of the frame shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "q7f/q7f.h"
#include "q7f/core/view.h"
#include "src/main.h"
#include "src/app/screenshot.h"
#include "support/events.h"
#include "support/framework.h"
#include "support/game_data.h"

namespace fs = std::filesystem;

namespace {

TEST(WindowSize, IsTheLargestQuarterStepThatFitsTheMonitor) {
  struct Case {
    int monitor_width, monitor_height;
    bool landscape;
    int width, height;
  };
  constexpr Case cases[] = {
      {1920, 1080, true, 945, 910},   {1366, 768, true, 675, 650}, {600, 500, true, 405, 390},
      {1920, 1080, false, 540, 960},  {2560, 1440, true, 1350, 1300}, {604, 584, true, 540, 520},
      {1000, 900, false, 405, 720},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.monitor_width) + "x" + std::to_string(c.monitor_height));
    int width = 0, height = 0;
    mrb_window_size(c.monitor_width, c.monitor_height, c.landscape, &width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

// The views are created with zero size; _mrb_update_views sets their size and placement.
class Views : public q7f_test::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    app_.main_view = q7f_create_view(0, 0, 0, 0, 0, 0, 0);
    app_.lower_view = q7f_create_view(0, 0, 0, 0, 0, 0, 0);
  }
  void TearDown() override {
    // The current view is cleared before the views are destroyed, so no destroyed view stays
    // selected.
    q7f_select_view(nullptr);
    q7f_destroy_view(app_.main_view);
    q7f_destroy_view(app_.lower_view);
    FrameworkTest::TearDown();
  }
  APP_INSTANCE app_{};
};

TEST_F(Views, TheWideLayoutLetterboxesTheFieldAndBar) {
  // 1080x520 is twice the field's width, so the field is centred with 270 pixels on each side.
  _mrb_update_views(&app_, 1080, 520);
  EXPECT_TRUE(app_.landscape);
  EXPECT_EQ(q7f_default_view->virtual_height, 520);
  EXPECT_EQ(q7f_default_view->flags, Q7F_FORCE_ASPECT);
  EXPECT_FLOAT_EQ(app_.main_view->width, 540);
  EXPECT_FLOAT_EQ(app_.main_view->height, 520);
  EXPECT_EQ(app_.lower_view->virtual_height, 440);
  q7f_select_view(app_.main_view);
  // The field's right edge, x=540 in its own view, maps to 270 + 540 = 810 on screen.
  float x = 540, y = 0;
  al_transform_coordinates(&app_.main_view->transform, &x, &y);
  EXPECT_FLOAT_EQ(x, 810);
}

TEST_F(Views, TheTallLayoutPutsTheLowerViewBelowTheField) {
  // Below the 520-pixel field, the lower view takes the remaining 440 of the 960.
  _mrb_update_views(&app_, 540, 960);
  EXPECT_FALSE(app_.landscape);
  EXPECT_EQ(q7f_default_view->virtual_height, 960);
  EXPECT_EQ(q7f_default_view->flags, Q7F_FORCE_ASPECT);
  EXPECT_FLOAT_EQ(app_.lower_view->offset_y, 520);
  EXPECT_FLOAT_EQ(app_.lower_view->height, 440);
  EXPECT_EQ(app_.lower_view->virtual_width, 540);
  EXPECT_EQ(app_.lower_view->virtual_height, 440);
}

TEST_F(Views, AVeryTallDisplayFillsAndCropsTheSides) {
  // 500/1000 is below 540/960, so the view fills the screen and crops the sides. The field then
  // spans only the visible part of the screen.
  _mrb_update_views(&app_, 500, 1000);  // narrower than 9:16
  EXPECT_EQ(q7f_default_view->flags, Q7F_FORCE_ASPECT | Q7F_FILL_SCREEN);
  float visible = q7f_default_view->right - q7f_default_view->left;
  EXPECT_LT(visible, 540);
  EXPECT_FLOAT_EQ(app_.main_view->offset_x, q7f_default_view->left);
  EXPECT_FLOAT_EQ(app_.main_view->width, visible);
  EXPECT_EQ(app_.lower_view->virtual_width, 540);
}

TEST_F(Views, MouseEventsRightAfterATouchAreEchoes) {
  // Mouse mode is set while the touch is handled, and touch mode is set for the motions after it.
  app_.control_mode = MRB_CONTROL_MOUSE;
  ALLEGRO_EVENT touch = q7f_test::touch_event(ALLEGRO_EVENT_TOUCH_END, 1, 0, 0, false);
  mrb_event_handler(&touch, &app_);
  app_.control_mode = MRB_CONTROL_TOUCH;
  // Five motions arrive right after the touch, each stamped with the current time; only the fifth
  // may set mouse_moved.
  for (int i = 1; i <= 5; i++) {
    ALLEGRO_EVENT motion = q7f_test::mouse_motion(i, i, 1, 1, 0, al_get_time());
    mrb_event_handler(&motion, &app_);
    EXPECT_EQ(app_.mouse_moved, i == 5) << "event " << i;
  }
}

}  // namespace

namespace {

// Start-up in this process, from a copy of the game's data.
class StartUp : public testing::Test {
 protected:
  void TearDown() override {
    // The app is shut down before the framework it runs on.
    app_exit(app_.get());
    q7f_test::stop_framework();
  }
  bool start(std::string *printed) {
    // A writable array, because app_initialize takes char** arguments.
    char program[] = "marblo";
    char *argv[] = {program, nullptr};
    // Start-up output is captured so tests can check the exact lines printed.
    testing::internal::CaptureStdout();
    bool started = app_initialize(app_.get(), 1, argv);
    *printed = testing::internal::GetCapturedStdout();
    return started;
  }

  // Declared before app_, so the data copy is made before the app exists and is removed only after
  // it.
  q7f_test::GameDataCopy data_;
  std::unique_ptr<APP_INSTANCE> app_ = std::make_unique<APP_INSTANCE>();
};

TEST_F(StartUp, ReachesTheTitleScreenWithItsColours) {
  std::string printed;
  ASSERT_TRUE(start(&printed));
  // Without Steam, start-up prints only this one line.
  EXPECT_EQ(printed, "Steam not running!\n");
  EXPECT_EQ(app_->state, MRB_STATE_MENUS);
  EXPECT_EQ(q7f_option[Q7F_OPTION_RENDER_MODE], Q7F_RENDER_MODE_ALWAYS_CLEAR);
  EXPECT_EQ(app_->input.joystick_number, -1);
  unsigned char r, g, b;
  al_unmap_rgb(app_->level_color[9], &r, &g, &b);
  EXPECT_EQ(r, 204);
  EXPECT_EQ(g, 48);
  EXPECT_EQ(b, 218);
  // The red ball's centre is red.
  EXPECT_GT(app_->ball_color[0].r, app_->ball_color[0].g);
  EXPECT_GT(app_->ball_color[0].r, app_->ball_color[0].b);
}

TEST_F(StartUp, AScreenshotHoldsTheFrameThatWasShown) {
  std::string printed;
  ASSERT_TRUE(start(&printed));
  // The folder is emptied and the counter reset, so the shot must be screen_0.png.
  fs::remove_all(mrb_screenshot_folder());
  mrb_screenshot_count = 0;
  // Whatever the back buffer held before the frame must not be saved.
  al_set_target_backbuffer(q7f_display);
  al_set_clipping_rectangle(0, 0, al_get_display_width(q7f_display), al_get_display_height(q7f_display));
  // Magenta fills the back buffer, so a shot taken before the frame is drawn would show it.
  al_clear_to_color(al_map_rgb(255, 0, 255));
  // A pressed PrintScreen key is what app_logic reads to ask for the shot.
  _q7f_key_state[ALLEGRO_KEY_PRINTSCREEN].pressed = true;
  app_logic(app_.get());
  testing::internal::CaptureStdout();
  // The render draws the frame and saves it; its output is captured only to keep the log quiet.
  q7f_render(true);
  testing::internal::GetCapturedStdout();
  ALLEGRO_BITMAP *shot = al_load_bitmap((fs::path(mrb_screenshot_folder()) / "screen_0.png").c_str());
  ASSERT_NE(shot, nullptr);
  unsigned char r, g, b;
  // A pixel near the top centre is checked, which the title screen draws over.
  al_unmap_rgb(al_get_pixel(shot, al_get_bitmap_width(shot) / 2, 4), &r, &g, &b);
  al_destroy_bitmap(shot);
  EXPECT_FALSE(r == 255 && g == 0 && b == 255) << "the title screen, not the old back buffer";
}

TEST_F(StartUp, AMissingImageEndsStartUpWithItsLines) {
  // The image is removed from all five size sets, so no smaller set can stand in for it.
  for (int size = 1; size <= 5; size++) data_.remove("graphics/" + std::to_string(size) + "x/target.png");
  std::string printed;
  EXPECT_FALSE(start(&printed));
  EXPECT_NE(printed.find("Failed to load image 23 (target.png)!\n"), std::string::npos) << printed;
  // 21 is the length of "Failed to load data!\n", so this is the last line printed.
  EXPECT_EQ(printed.substr(printed.size() - 21), "Failed to load data!\n") << printed;
}

}  // namespace
