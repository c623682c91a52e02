// The title screen's menus in the real program, driven with the keys as a
// player without a mouse would: the first-run setup, the privacy notice and
// back, "Exit to OS", and every switch of the options page, kept over a
// restart, with the sound effects switched off heard to be silent; the
// window and screenshot keys while a name is typed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/audio.h"
#include "support/framework.h"
#include "support/game_program.h"

namespace fs = std::filesystem;
using namespace q7f_test;

namespace {

const bool screen_ready = start_private_screen_with_window_manager();
// The game's sound goes into a file that the test listens to.
const auto *const capture_environment = testing::AddGlobalTestEnvironment(new AudioCaptureEnvironment);

// Presses one key and gives the game a few frames to act on it.
void key(unsigned long window, const char *name) {
  ASSERT_TRUE(press(window, name)) << name;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// Presses Return until the user data holds the text.
bool press_until_saved(unsigned long window, const std::string &user_data, const char *text) {
  for (int attempt = 0; attempt < 5; attempt++) {
    if (!press(window, "Return")) return false;
    if (wait_for_text(user_data, text, std::chrono::seconds(2))) return true;
  }
  return false;
}

// Presses a switch's key once and waits for its choice to be saved; only a
// press that never arrived is repeated, since a second one switches back.
bool press_once_until_saved(unsigned long window, const char *name, const std::string &file, const char *text) {
  for (int attempt = 0; attempt < 2; attempt++) {
    if (!press(window, name)) return false;
    if (wait_for_text(file, text, std::chrono::seconds(4))) return true;
  }
  return false;
}

// One start runs the setup, every switch of the options page and a visit
// to the privacy notice; a second start finds the choices kept.
// The window's picture once it differs from the one before, or the last
// picture after a while (a busy machine can take seconds for one frame).
WindowImage picture_after_change(unsigned long window, const WindowImage &before) {
  WindowImage now = capture_window(window);
  for (int i = 0; i < 40 && share_of_differing_pixels(before, now, 48) <= 0.05; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    now = capture_window(window);
  }
  return now;
}

TEST(IntroProgram, TheKeysRunTheSetupTheOptionsAndThePrivacyNoticeAndTheChoicesOutliveARestart) {
  ASSERT_TRUE(screen_ready);
  // Shots go to a pictures folder of this test's own, under a HOME of its
  // own, set before the game's files are looked up.
  TempDir home;
  ASSERT_EQ(setenv("HOME", home.path().c_str(), 1), 0);
  std::string user_data = user_data_file(), settings = settings_file();
  fs::remove(user_data);
  ASSERT_TRUE(write_file(settings, "[Q7F]\nforce_window=true\n"));
  {
    Game game({});
    unsigned long window = game.title_window();
    ASSERT_NE(window, 0u);

    // The first press shows "Upload Scores?"; the keys find each page's
    // default item selected: the first answer, "Yes", one step from "No";
    // then "Easy", one step from "Normal", and the sensitivity page's "<",
    // from which one step up wraps to "Okay". A press can be lost while the
    // game is busy, so the Returns that are safe to repeat are repeated until
    // their answer is saved.
    key(window, "Return");
    key(window, "Down");
    ASSERT_TRUE(press_until_saved(window, user_data, "Upload Scores=false"));
    key(window, "Down");
    key(window, "Return");
    key(window, "Down");
    ASSERT_TRUE(press_until_saved(window, user_data, "Game Mode=0"));
    key(window, "Up");
    ASSERT_TRUE(press_until_saved(window, user_data, "Setup Done=true"));
    std::string answers = read_file(user_data);
    for (const char *line : {"Upload Scores=false", "Music Enabled=false", "Game Mode=0"}) {
      EXPECT_NE(answers.find(line), std::string::npos) << line << "\n" << answers;
    }

    // The setup leaves the keys on "Play"; one step up is "Privacy", whose
    // notice fills the screen until "Back". The main page's title never
    // holds still, so its picture is taken once the last answer has been
    // saved and the page has had a few frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    WindowImage main_page = capture_window(window);
    key(window, "Up");
    key(window, "Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    WindowImage notice = capture_window(window);
    EXPECT_GT(share_of_differing_pixels(main_page, notice, 48), 0.05) << "the privacy notice is shown";
    key(window, "Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    WindowImage back = capture_window(window);
    EXPECT_GT(share_of_differing_pixels(notice, back, 48), 0.05) << "back on the title";

    // "Privacy" is still selected; one step up is "Options", whose first
    // switch keys find selected. Each switch is saved at once; fullscreen
    // comes last, so that the pictures above stay small.
    key(window, "Up");
    key(window, "Return");
    struct Switch {
      std::vector<const char *> keys;  // the last one switches
      const std::string *file;
      const char *saved;
    };
    const Switch switches[] = {
        {{"Return"}, &user_data, "Music Enabled=true"},
        {{"Return"}, &user_data, "Music Enabled=false"},
        {{"Down", "Return"}, &user_data, "Sound Effects=false"},
        {{"Down", "Down", "Right"}, &settings, "Mouse Sensitivity=0.05"},
        {{"Down", "Return"}, &user_data, "Game Mode=1"},
        {{"Down", "Down", "Return"}, &user_data, "Upload Scores=true"},
        // The name page opens with the name selected; typed, it leads back.
        // While the name is typed, the screenshot key takes a shot and
        // Alt+Enter switches the mode, both ways; neither reaches the name,
        // and the editor stays open. A key typed in the tick that starts the
        // editor is not taken, so a busy game may keep only the second "Z".
        {{"Up", "Return", "Return", "grave", "alt+Return"}, &settings, "force_fullscreen=true"},
        {{"alt+Return"}, &settings, "force_fullscreen=false"},
        {{"Z", "Z", "Return"}, &user_data, "User Name=AnonymousZ"},
        {{"Down", "Down", "Return"}, &settings, "force_fullscreen=true"},
    };
    for (const Switch &s : switches) {
      SCOPED_TRACE(s.saved);
      for (size_t i = 0; i + 1 < s.keys.size(); i++) key(window, s.keys[i]);
      EXPECT_TRUE(press_once_until_saved(window, s.keys.back(), *s.file, s.saved));
    }
    EXPECT_EQ(game.exit_status(std::chrono::seconds(0)), -1) << "still running";
    EXPECT_TRUE(fs::exists(fs::path(home.path()) / "Pictures" / "Marblo" / "screen_0.png")) << "the shot";

    // Escape leads back to the main page, "Options" still selected; "Exit
    // to OS" is three steps further up.
    for (const char *name : {"Escape", "Up", "Up", "Up", "Return"}) key(window, name);
    EXPECT_EQ(game.exit_status(std::chrono::seconds(10)), 0);
  }

  // Started again: fullscreen, and a game starts without a sound.
  Game game({});
  unsigned long window = game.title_window();
  ASSERT_NE(window, 0u);
  int width = 0, height = 0;
  ASSERT_TRUE(window_size(window, &width, &height));
  EXPECT_EQ(width, 1920) << "fullscreen on the private 1920 x 1080 screen";
  size_t mark = audio_capture()->mark();
  // The first press shows the main page with "Play" selected, the second
  // starts a game.
  WindowImage title = capture_window(window);
  key(window, "Return");
  WindowImage main_page = picture_after_change(window, title);
  key(window, "Return");
  EXPECT_GT(share_of_differing_pixels(main_page, picture_after_change(window, main_page), 48), 0.05)
      << "a game has started";
  EXPECT_FALSE(audio_capture()->wait_for_sound(mark, 1.0)) << "effects and music are off";
  EXPECT_EQ(game.close(), 0);
  std::string kept = read_file(user_data) + read_file(settings);
  for (const char *line : {"Music Enabled=false", "Sound Effects=false", "Game Mode=1", "Upload Scores=true",
                           "User Name=AnonymousZ", "Mouse Sensitivity=0.05", "force_fullscreen=true"}) {
    EXPECT_NE(kept.find(line), std::string::npos) << line << "\n" << kept;
  }
}

}  // namespace
