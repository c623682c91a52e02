// The game's window: the keys of the fullscreen switch, the switch itself
// pressed many times, and mangled display settings. Runs on a private screen
// with a window manager, which fullscreen windows need.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "q7f/q7f.h"
#include "q7f/core/view.h"
#include "src/game/game.h"
#include "src/app/layout.h"
#include "src/main.h"
#include "src/app/window.h"
#include "support/events.h"
#include "support/framework.h"
#include "support/game_data.h"
#include "support/x11.h"

namespace {

// Started once when the test program loads; every test then asserts it, so a failed start fails
// each test instead of crashing it.
const bool screen_ready = q7f_test::start_private_screen_with_window_manager();

// A key typed as the platform reports it: down, the character with the
// modifiers of the moment, and up, all before the next tick.
void type_key(int keycode, unsigned modifiers) {
  // Down, character and up all go through the framework's handler before any tick, so by the time
  // mrb_use_fullscreen_key runs, the key has already been released.
  ALLEGRO_EVENT down = q7f_test::key_event(ALLEGRO_EVENT_KEY_DOWN, keycode);
  q7f_event_handler(&down);
  ALLEGRO_EVENT typed = q7f_test::key_event(ALLEGRO_EVENT_KEY_CHAR, keycode);
  typed.keyboard.modifiers = modifiers;
  q7f_event_handler(&typed);
  // Only the character event, which carries the modifiers, goes to the fullscreen watcher.
  mrb_watch_fullscreen_keys(&typed);
  ALLEGRO_EVENT up = q7f_test::key_event(ALLEGRO_EVENT_KEY_UP, keycode);
  q7f_event_handler(&up);
}

TEST(FullscreenKeys, AreF11AndAltEnter) {
  ASSERT_TRUE(screen_ready);
  ASSERT_TRUE(q7f_test::start_framework());
  struct Case {
    const char *name;
    unsigned modifiers;
    int keycode;
    bool toggles;
  };
  constexpr Case cases[] = {
      {"F11", 0, ALLEGRO_KEY_F11, true},
      {"Alt+Enter", ALLEGRO_KEYMOD_ALT, ALLEGRO_KEY_ENTER, true},
      {"AltGr+Enter", ALLEGRO_KEYMOD_ALTGR, ALLEGRO_KEY_ENTER, true},
      {"Alt+keypad Enter", ALLEGRO_KEYMOD_ALT, ALLEGRO_KEY_PAD_ENTER, true},
      {"Enter alone", 0, ALLEGRO_KEY_ENTER, false},
      {"Ctrl+Enter", ALLEGRO_KEYMOD_CTRL, ALLEGRO_KEY_ENTER, false},
      {"Alt+F10", ALLEGRO_KEYMOD_ALT, ALLEGRO_KEY_F10, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Key states are cleared so that a press left over from the previous case cannot count.
    q7f_clear_key_states();
    type_key(c.keycode, c.modifiers);
    EXPECT_EQ(mrb_use_fullscreen_key(), c.toggles);
    // A press that switched is used up; any other stays for the menus.
    EXPECT_EQ(q7f_key_pressed(c.keycode), !c.toggles);
    // The first call used up the request, so a second call right after it finds nothing, whether
    // or not the key switched.
    EXPECT_FALSE(mrb_use_fullscreen_key());
  }
  q7f_test::stop_framework();
}

// The whole game started in this process from a copy of its data.
class Window : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(screen_ready); }
  // Runs after a failed assertion too, so each test ends with the game shut down and the framework
  // stopped.
  void TearDown() override {
    app_exit(app_.get());
    q7f_test::stop_framework();
  }
  // The settings go under the [Q7F] section of the config file before start-up; the game gets no
  // arguments except its name.
  bool start(const std::string &settings) {
    if (!q7f_test::write_settings("[Q7F]\n" + settings)) return false;
    char program[] = "marblo";
    char *argv[] = {program, nullptr};
    testing::internal::CaptureStdout();
    bool started = app_initialize(app_.get(), 1, argv);
    // The start-up output is captured only to keep it off the test log, and is then discarded.
    testing::internal::GetCapturedStdout();
    return started;
  }
  // The mode as the saved file will give it to the next start.
  static void expect_saved_mode(bool fullscreen) {
    // Reads the file from disk, not the in-memory config, so this checks what was actually saved;
    // the two keys must always be opposite.
    ALLEGRO_CONFIG *saved = al_load_config_file(q7f_config_filename);
    ASSERT_NE(saved, nullptr);
    const char *force_fullscreen = al_get_config_value(saved, "Q7F", "force_fullscreen");
    const char *force_window = al_get_config_value(saved, "Q7F", "force_window");
    EXPECT_STREQ(force_fullscreen, fullscreen ? "true" : "false");
    EXPECT_STREQ(force_window, fullscreen ? "false" : "true");
    al_destroy_config(saved);
  }
  // Lets the window manager finish with the window and draws a frame.
  static void settle_and_draw() {
    // Twenty passes of 0.02 s give the window manager about 0.4 s of events to answer before a
    // frame is drawn.
    for (int i = 0; i < 20; i++) {
      al_rest(0.02);
      q7f_process_events(false);
    }
    q7f_render(true);
  }

  q7f_test::GameDataCopy data_;
  std::unique_ptr<APP_INSTANCE> app_ = std::make_unique<APP_INSTANCE>();
};

TEST_F(Window, TwentySwitchesInARowKeepTheGameAndItsSettingsWhole) {
  ASSERT_TRUE(start("force_window=true\n"));
  for (int i = 1; i <= 20; i++) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(mrb_toggle_fullscreen(app_.get()));
    ASSERT_NE(q7f_display, nullptr);
    // The game starts in a window, so odd switches end in fullscreen: i = 1 is fullscreen and i =
    // 2 is a window again.
    bool fullscreen = i % 2 == 1;
    EXPECT_EQ((q7f_flags & Q7F_USE_FULLSCREEN) != 0, fullscreen);
    expect_saved_mode(fullscreen);
  }
  settle_and_draw();
  // Twenty is an even number of switches, so the window is back at its window size of 945 by 910.
  EXPECT_EQ(al_get_display_width(q7f_display), 945);
  EXPECT_EQ(al_get_display_height(q7f_display), 910);
  // What is bound to the display is still there to draw with.
  ASSERT_NE(app_->bitmap[MRB_IMAGE_LOGO], nullptr);
  EXPECT_NE(app_->bitmap[MRB_IMAGE_LOGO]->bitmap, nullptr);
  EXPECT_FALSE(q7f_quit);
}

TEST_F(Window, ABurstOfSwitchesLeavesTheViewsLaidOutForTheRealSize) {
  struct Case {
    int switches;
    bool fullscreen;
  };
  // The cases run one after another on the same game: starting in a window, 2 switches leave a
  // window, 3 more give fullscreen, and 5 more give a window.
  constexpr Case cases[] = {{2, false}, {3, true}, {5, false}};
  ASSERT_TRUE(start("force_window=true\n"));
  ALLEGRO_MONITOR_INFO monitor;
  ASSERT_TRUE(al_get_monitor_info(0, &monitor));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.switches);
    for (int i = 0; i < c.switches; i++) ASSERT_TRUE(mrb_toggle_fullscreen(app_.get()));
    settle_and_draw();
    ASSERT_EQ((q7f_flags & Q7F_USE_FULLSCREEN) != 0, c.fullscreen);
    // The window manager answers a burst late: a resize it sent for a mode
    // already left arrives after the switch back.
    ALLEGRO_EVENT stale{};
    stale.type = ALLEGRO_EVENT_DISPLAY_RESIZE;
    stale.display.source = q7f_display;
    // The stale size is the one for the mode just left: the window size when now fullscreen, the
    // monitor size when now in a window.
    stale.display.width = c.fullscreen ? 945 : monitor.x2 - monitor.x1;
    stale.display.height = c.fullscreen ? 910 : monitor.y2 - monitor.y1;
    mrb_event_handler(&stale, app_.get());
    // The views as laid out after the stale event are copied, then laid out again from the
    // display's real size; the two must match field by field.
    const Q7F_VIEW shown_base = *q7f_default_view, shown_field = *app_->main_view;
    _mrb_update_views(app_.get(), al_get_display_width(q7f_display), al_get_display_height(q7f_display));
    for (auto [shown, right] : {std::pair{&shown_base, q7f_default_view}, std::pair{&shown_field, app_->main_view}}) {
      EXPECT_EQ(shown->left, right->left);
      EXPECT_EQ(shown->right, right->right);
      EXPECT_EQ(shown->top, right->top);
      EXPECT_EQ(shown->bottom, right->bottom);
      EXPECT_EQ(shown->scale_x, right->scale_x);
      EXPECT_EQ(shown->translate_x, right->translate_x);
      EXPECT_EQ(shown->translate_y, right->translate_y);
    }
  }
}

// Only force_window=true gives a window in these cases; yes, tru and an empty value all end in
// fullscreen, while bad sizes and positions alongside true still give a window.
TEST_F(Window, MangledDisplaySettingsStillGiveAWindowOrFullscreen) {
  struct Case {
    const char *settings;
    bool fullscreen;
  };
  constexpr Case cases[] = {
      {"force_window=yes\nforce_fullscreen=maybe\n", true},
      {"force_window=true\ndisplay_width=wide\ndisplay_height=-40\n", false},
      {"force_window=true\ndisplay_width=99999999999\ndisplay_height=0\n", false},
      {"force_window=\nforce_fullscreen=\ndisplay_width=\n", true},
      {"force_window=tru\nwindow_pos_x=-99999\nwindow_pos_y=x\nsave_window_pos=true\n", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.settings);
    ASSERT_TRUE(start(c.settings));
    ASSERT_NE(q7f_display, nullptr);
    EXPECT_EQ((q7f_flags & Q7F_USE_FULLSCREEN) != 0, c.fullscreen);
    // Whatever mode a mangled file gave, switching must still work and must save the opposite
    // mode.
    ASSERT_TRUE(mrb_toggle_fullscreen(app_.get()));
    EXPECT_EQ((q7f_flags & Q7F_USE_FULLSCREEN) != 0, !c.fullscreen);
    expect_saved_mode(!c.fullscreen);
    // Each case shuts down and starts again from new settings; TearDown ends the last one.
    app_exit(app_.get());
    q7f_test::stop_framework();
    app_ = std::make_unique<APP_INSTANCE>();
  }
}

TEST_F(Window, LosingTheFocusPausesAGameAsEscapeDoesAndRegainingItDoesNotResume) {
  struct Case {
    const char *setting;  // "pause_on_focus_loss", null when absent
    int game_state;
    bool pauses;
  };
  constexpr Case cases[] = {
      {nullptr, MRB_GAME_PLAYING, true},
      {nullptr, MRB_GAME_WAITING, true},
      {"junk", MRB_GAME_PLAYING, true},
      {"false", MRB_GAME_PLAYING, false},
  };
  ASSERT_TRUE(start("force_window=true\n"));
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.setting ? c.setting : "absent") + ", state " + std::to_string(c.game_state));
    // The section is cleared so that the absent case really has no key and the value from the
    // previous case does not carry over.
    al_remove_config_section(q7f_config, "App Config");
    if (c.setting) al_set_config_value(q7f_config, "App Config", "pause_on_focus_loss", c.setting);
    // A new game for each case, so a pause left by the previous case does not count.
    mrb_game_initialize(app_.get(), false, MRB_MODE_EASY);
    app_->state = MRB_STATE_GAME;
    app_->game.game_state = c.game_state;
    ALLEGRO_EVENT lost{};
    lost.type = ALLEGRO_EVENT_DISPLAY_SWITCH_OUT;
    mrb_event_handler(&lost, app_.get());
    // One tick after the focus loss is enough for the pause to take effect.
    app_logic(app_.get());
    EXPECT_EQ(app_->game.game_state == MRB_GAME_PAUSED, c.pauses);
    ALLEGRO_EVENT back{};
    back.type = ALLEGRO_EVENT_DISPLAY_SWITCH_IN;
    mrb_event_handler(&back, app_.get());
    // Five ticks after the focus comes back, a paused game must still be paused.
    for (int tick = 0; tick < 5; tick++) app_logic(app_.get());
    EXPECT_EQ(app_->game.game_state == MRB_GAME_PAUSED, c.pauses) << "regaining the focus resumed";
  }
  // The menus keep running.
  app_->state = MRB_STATE_MENUS;
  // In the menus the same focus loss must not act as Escape, which would quit.
  ALLEGRO_EVENT lost{};
  lost.type = ALLEGRO_EVENT_DISPLAY_SWITCH_OUT;
  mrb_event_handler(&lost, app_.get());
  app_logic(app_.get());
  EXPECT_FALSE(q7f_quit) << "the menus took the focus loss for Escape";
}

}  // namespace
