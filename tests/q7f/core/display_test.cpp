// Display creation and mode changes: the program's request combined with the
// overrides in "settings.ini", recorded in the framework flags and written
// back. Runs on a private screen with a window manager, which fullscreen
// windows need.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <chrono>
#include <string>
#include <thread>

#include "q7f/core/display.h"
#include "q7f/loop.h"
#include "q7f/q7f.h"
#include "q7f/core/view.h"
#include "support/framework.h"
#include "support/x11.h"

namespace {

// The screen is started once during static initialisation. Each test's SetUp asserts the result,
// so a failed start fails every test cleanly instead of later in display code.
const bool screen_ready = q7f_test::start_private_screen_with_window_manager();

// The game's request without sound, which these tests do not need.
constexpr unsigned GAME_FLAGS = 24927 & ~Q7F_USE_SOUND;

class Display : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(screen_ready); }
  // TearDown stops the framework even after an early assertion failure, so the next test can start
  // it afresh.
  void TearDown() override { q7f_test::stop_framework(); }

  // Writes the given settings under a [Q7F] section, then starts the framework. The default 540 by
  // 520 is the virtual size the tests then check for.
  static bool start(const std::string &settings, unsigned flags, int width = 540, int height = 520) {
    return q7f_test::write_settings("[Q7F]\n" + settings) && q7f_test::start_framework(flags, width, height);
  }
  // Reads what the framework wrote into its own config under the Q7F section.
  static const char *setting(const char *key) { return al_get_config_value(q7f_config, "Q7F", key); }

  // The window manager resizes a fullscreen window a moment after mapping it.
  static void settle() {
    // Polls up to 40 times, 25 ms apart, so roughly one second, until the display is 1920 wide,
    // the screen width these tests expect. It processes events on each pass so the resize is seen.
    // If the width never arrives it simply returns, and the following expectations fail.
    for (int i = 0; i < 40 && al_get_display_width(q7f_display) != 1920; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      q7f_process_events(false);
    }
  }
};

// Each case names flags that must end up set and flags that must end up clear. Flags in neither
// list are not checked.
TEST_F(Display, SettingsOverrideTheRequest) {
  struct Case {
    const char *name;
    const char *settings;
    unsigned flags;
    unsigned set, clear;
  };
  // A windowed request with no fullscreen, antialias or resizable bit, so any of those that appear
  // come from the settings.
  constexpr unsigned WINDOWED = Q7F_USE_KEYBOARD | Q7F_FORCE_ASPECT;
  constexpr Case cases[] = {
      {"window beats forced fullscreen", "force_fullscreen=true\nforce_window=true\n", GAME_FLAGS, 0,
       Q7F_USE_FULLSCREEN},
      {"forced fullscreen", "force_fullscreen=true\n", WINDOWED, Q7F_USE_FULLSCREEN, 0},
      {"true in any case counts, nothing else does", "force_fullscreen=True\nforce_resizable=yes\n", WINDOWED,
       Q7F_USE_FULLSCREEN, Q7F_RESIZABLE},
      {"enable beats disable", "enable_aa=true\ndisable_aa=true\n", WINDOWED, Q7F_ANTIALIAS, 0},
      {"enable false beats the request", "enable_aa=false\n", WINDOWED | Q7F_ANTIALIAS, 0, Q7F_ANTIALIAS},
      {"disable beats the request", "disable_aa=true\n", WINDOWED | Q7F_ANTIALIAS, 0, Q7F_ANTIALIAS},
      {"forced resizable", "force_resizable=true\n", WINDOWED, Q7F_RESIZABLE, 0},
      {"forced OpenGL", "force_opengl=true\n", WINDOWED, Q7F_USE_OPENGL, 0},
      {"aspect other than true stretches", "force_aspect_ratio=no\n", WINDOWED, 0, Q7F_FORCE_ASPECT},
      {"aspect true keeps it", "force_aspect_ratio=true\n", Q7F_USE_KEYBOARD, Q7F_FORCE_ASPECT, 0},
      {"letterbox beats fill", "force_letterbox=true\n", WINDOWED | Q7F_FILL_SCREEN, 0, Q7F_FILL_SCREEN},
      {"fill as asked", "", WINDOWED | Q7F_FILL_SCREEN | Q7F_NO_SCALE, Q7F_FILL_SCREEN | Q7F_NO_SCALE, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(start(c.settings, c.flags));
    // Checked after each start: set bits must all be present and clear bits all absent.
    EXPECT_EQ(q7f_flags & c.set, c.set);
    EXPECT_EQ(q7f_flags & c.clear, 0u);
    // The default view must carry the same flags as the framework, so the overrides also reach
    // drawing.
    EXPECT_EQ(q7f_default_view->flags, q7f_flags);
    q7f_test::stop_framework();
  }
}

// With no settings, the game's flags give a fullscreen window. After settle the display is 1920
// wide, while the virtual display stays at the requested 540 by 520.
TEST_F(Display, TheGamesRequestGivesAWindowCoveringTheScreen) {
  ASSERT_TRUE(start("", GAME_FLAGS));
  settle();
  EXPECT_TRUE(q7f_flags & Q7F_USE_FULLSCREEN);
  EXPECT_TRUE(al_get_display_flags(q7f_display) & ALLEGRO_FULLSCREEN_WINDOW);
  EXPECT_EQ(al_get_display_width(q7f_display), 1920);
  EXPECT_EQ(q7f_virtual_display_width, 540);
  EXPECT_EQ(q7f_virtual_display_height, 520);
}

TEST_F(Display, ASavedSizeSizesTheWindowButNotTheVirtualDisplay) {
  // A saved width and height size the real window, and the default view follows it at 800 wide.
  // The virtual display keeps the requested 540 by 520.
  ASSERT_TRUE(start("display_width=800\ndisplay_height=600\n", Q7F_FORCE_ASPECT));
  EXPECT_EQ(al_get_display_width(q7f_display), 800);
  EXPECT_EQ(al_get_display_height(q7f_display), 600);
  EXPECT_EQ(q7f_virtual_display_width, 540);
  EXPECT_EQ(q7f_virtual_display_height, 520);
  EXPECT_FLOAT_EQ(q7f_default_view->width, 800);
  q7f_test::stop_framework();

  ASSERT_TRUE(start("display_width=800\n", Q7F_FORCE_ASPECT));
  // With only display_width saved, the saved size is ignored and the window takes the requested
  // 540.
  EXPECT_EQ(al_get_display_width(q7f_display), 540) << "both keys must be present";
}

// 540 by 520 is wider than tall, so landscape, and 540 by 960 is portrait. Q7F_ANY_ORIENTATION
// allows all orientations. Each option is set as required, not just suggested.
TEST_F(Display, OrientationFollowsTheShapeUnlessAnyIsAllowed) {
  struct Case {
    int width, height;
    unsigned flags;
    int orientations;
  };
  constexpr Case cases[] = {
      {540, 520, 0, ALLEGRO_DISPLAY_ORIENTATION_LANDSCAPE},
      {540, 960, 0, ALLEGRO_DISPLAY_ORIENTATION_PORTRAIT},
      {540, 960, Q7F_ANY_ORIENTATION, ALLEGRO_DISPLAY_ORIENTATION_ALL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.height);
    ASSERT_TRUE(start("", c.flags, c.width, c.height));
    int importance = 0;
    EXPECT_EQ(al_get_new_display_option(ALLEGRO_SUPPORTED_ORIENTATIONS, &importance), c.orientations);
    EXPECT_EQ(importance, ALLEGRO_REQUIRE);
    // The framework keeps Q7F_ANY_ORIENTATION only in the case that asked for it, the third.
    EXPECT_EQ(static_cast<bool>(q7f_flags & Q7F_ANY_ORIENTATION), c.flags == Q7F_ANY_ORIENTATION);
    q7f_test::stop_framework();
  }
}

// Each successful mode change writes its size and fullscreen state back into the settings, so the
// next start uses them.
TEST_F(Display, ChangingTheModeRecordsTheOutcome) {
  ASSERT_TRUE(start("", Q7F_FORCE_ASPECT));
  EXPECT_EQ(q7f_set_gfx_mode(800, 600, Q7F_FORCE_ASPECT), Q7F_GFX_OK);
  EXPECT_STREQ(setting("display_width"), "800");
  EXPECT_STREQ(setting("display_height"), "600");
  EXPECT_STREQ(setting("force_fullscreen"), "false");
  EXPECT_EQ(q7f_virtual_display_width, 540) << "the virtual size stays without being asked";

  // The recorded width is the one the fullscreen window really got, 1920, not the 800 that was
  // asked for.
  EXPECT_EQ(q7f_set_gfx_mode(800, 600, Q7F_USE_FULLSCREEN), Q7F_GFX_OK);
  settle();
  EXPECT_TRUE(q7f_flags & Q7F_USE_FULLSCREEN);
  EXPECT_STREQ(setting("force_fullscreen"), "true");
  EXPECT_STREQ(setting("display_width"), "1920");

  // Only Q7F_SET_VIRTUAL_SIZE changes the virtual size here. Because fullscreen is not in these
  // flags, the window leaves fullscreen.
  EXPECT_EQ(q7f_set_gfx_mode(640, 480, Q7F_SET_VIRTUAL_SIZE), Q7F_GFX_OK);
  EXPECT_FALSE(q7f_flags & Q7F_USE_FULLSCREEN);
  EXPECT_EQ(q7f_virtual_display_width, 640);
  EXPECT_EQ(q7f_default_view->virtual_height, 480);

  // A different resizable wish needs a new display.
  EXPECT_EQ(q7f_set_gfx_mode(640, 480, Q7F_RESIZABLE), Q7F_GFX_OK);
  // The new display really is resizable at 640 wide, not just the flag.
  EXPECT_TRUE(q7f_flags & Q7F_RESIZABLE);
  EXPECT_TRUE(al_get_display_flags(q7f_display) & ALLEGRO_RESIZABLE);
  EXPECT_EQ(al_get_display_width(q7f_display), 640);
}

// The default position is read first from a start with no settings, so the cases can tell whether
// the window moved.
TEST_F(Display, TheWindowPositionIsRestoredOnlyWithBothKeys) {
  ASSERT_TRUE(start("", Q7F_FORCE_ASPECT));
  int default_x, default_y;
  al_get_window_position(q7f_display, &default_x, &default_y);
  q7f_test::stop_framework();

  struct Case {
    const char *settings;
    bool moved;
  };
  // Only save_window_pos=true together with both coordinates moves the window. A missing
  // coordinate, or a missing save_window_pos, leaves the default position.
  constexpr Case cases[] = {
      {"save_window_pos=true\nwindow_pos_x=300\nwindow_pos_y=200\n", true},
      {"save_window_pos=true\nwindow_pos_x=300\n", false},
      {"window_pos_x=300\nwindow_pos_y=200\n", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.settings);
    ASSERT_TRUE(start(c.settings, Q7F_FORCE_ASPECT));
    int x, y;
    al_get_window_position(q7f_display, &x, &y);
    if (c.moved) {
      // The window may land up to 10 pixels off horizontally and 40 vertically from the saved
      // spot.
      EXPECT_NEAR(x, 300, 10);
      EXPECT_NEAR(y, 200, 40);
    } else {
      EXPECT_EQ(x, default_x);
      EXPECT_EQ(y, default_y);
    }
    q7f_test::stop_framework();
  }
}

// A real mode switch cannot be made on this screen, so each start below
// needs the fallback: a plain window at the size that was asked for.
TEST_F(Display, AModeThatCannotBeMadeFallsBackToAPlainWindow) {
  struct Case {
    const char *name;
    const char *settings;
    int width, height;
    bool resizable;
  };
  // The first case asks for multisampling and the second for a resizable window at a saved size.
  // Both also ask for real fullscreen, which this screen cannot provide.
  constexpr Case cases[] = {
      {"multisampled real fullscreen", "force_fullscreen=true\nreal_fullscreen=true\nenable_aa=true\n", 540, 520,
       false},
      {"resizable, at the saved size",
       "force_fullscreen=true\nreal_fullscreen=true\nforce_resizable=true\ndisplay_width=800\ndisplay_height=600\n",
       800, 600, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(start(c.settings, Q7F_FORCE_ASPECT));
    // The fallback is a plain programmable-pipeline window: no fullscreen and no sample buffers.
    // It keeps the resizable wish and the saved size. The framework flags drop fullscreen and
    // antialias to match.
    int flags = al_get_display_flags(q7f_display);
    EXPECT_FALSE(flags & (ALLEGRO_FULLSCREEN | ALLEGRO_FULLSCREEN_WINDOW));
    EXPECT_TRUE(flags & ALLEGRO_PROGRAMMABLE_PIPELINE);
    EXPECT_EQ(static_cast<bool>(flags & ALLEGRO_RESIZABLE), c.resizable);
    EXPECT_EQ(static_cast<bool>(q7f_flags & Q7F_RESIZABLE), c.resizable);
    EXPECT_FALSE(q7f_flags & Q7F_USE_FULLSCREEN);
    EXPECT_FALSE(q7f_flags & Q7F_ANTIALIAS);
    EXPECT_EQ(al_get_display_option(q7f_display, ALLEGRO_SAMPLE_BUFFERS), 0);
    EXPECT_EQ(al_get_display_width(q7f_display), c.width);
    EXPECT_EQ(al_get_display_height(q7f_display), c.height);
    EXPECT_EQ(q7f_virtual_display_width, 540);
    EXPECT_EQ(q7f_virtual_display_height, 520);
    // The view takes the window's width, 540 or 800, while the virtual size stays 540 by 520.
    EXPECT_FLOAT_EQ(q7f_default_view->width, static_cast<float>(c.width)) << "the view fits the window";
    q7f_test::stop_framework();
  }
}

// The outcome creation reports: the fallback says so, and a fixed-pipeline
// request keeps its own flags in the fallback, so it fails as well.
TEST_F(Display, CreationReportsWhetherItFellBack) {
  struct Case {
    const char *settings;
    unsigned flags;
    int result;
  };
  // Plain windowed creation gives OK and a real-fullscreen request gives FALLBACK. With
  // Q7F_USE_FIXED_PIPELINE added, the request gives FAILED.
  constexpr Case cases[] = {
      {"", Q7F_FORCE_ASPECT, Q7F_GFX_OK},
      {"force_fullscreen=true\nreal_fullscreen=true\n", Q7F_FORCE_ASPECT, Q7F_GFX_FALLBACK},
      {"force_fullscreen=true\nreal_fullscreen=true\n", Q7F_FORCE_ASPECT | Q7F_USE_FIXED_PIPELINE, Q7F_GFX_FAILED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.settings);
    // Started without a display, so that the test makes the first one.
    ASSERT_TRUE(start(c.settings, Q7F_NO_DISPLAY));
    EXPECT_EQ(q7f_set_gfx_mode(540, 520, c.flags), c.result);
    // A display exists after OK or FALLBACK and is null only after FAILED.
    EXPECT_EQ(q7f_display != nullptr, c.result != Q7F_GFX_FAILED);
    q7f_test::stop_framework();
  }
}

}  // namespace
