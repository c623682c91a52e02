// The title screen's menus in the real program, driven with the keys as a
// player without a mouse would: the first-run setup, the privacy notice and
// back, and "Exit to OS".
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/framework.h"
#include "support/game_program.h"

namespace fs = std::filesystem;
using namespace q7f_test;

namespace {

const bool screen_ready = start_private_screen_with_window_manager();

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

TEST(IntroProgram, TheKeysRunTheSetupVisitThePrivacyNoticeAndExit) {
  ASSERT_TRUE(screen_ready);
  std::string user_data = user_data_file();
  fs::remove(user_data);
  ASSERT_TRUE(write_file(settings_file(), "[Q7F]\nforce_window=true\n"));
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
  // notice fills the screen until "Back".
  WindowImage main_page = steady_picture(window);
  key(window, "Up");
  key(window, "Return");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  WindowImage notice = capture_window(window);
  EXPECT_GT(share_of_differing_pixels(main_page, notice, 48), 0.05) << "the privacy notice is shown";
  key(window, "Return");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  WindowImage back = capture_window(window);
  EXPECT_GT(share_of_differing_pixels(notice, back, 48), 0.05) << "back on the title";
  EXPECT_EQ(game.exit_status(std::chrono::seconds(0)), -1) << "still running";

  // "Privacy" is still selected; "Exit to OS" is three steps further up.
  for (const char *name : {"Up", "Up", "Up", "Return"}) key(window, name);
  EXPECT_EQ(game.exit_status(std::chrono::seconds(10)), 0);
}

}  // namespace
