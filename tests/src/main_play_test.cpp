// A whole game in the real program, played with the mouse as a player would:
// "Play" opens level 1, a click on the field starts a life, the pointer
// steers, Escape pauses and resumes, and the last lost life ends the game
// with the new best score stored; and a pause by focus loss left with Space.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/score_encoding.h"
#include "support/framework.h"
#include "support/game_play.h"
#include "support/game_program.h"

using namespace q7f_test;

namespace {

const bool screen_ready = start_private_screen_with_window_manager();

void pause_for(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Starts the game from a fresh title: the main page, "Play", and a click that
// starts the first life; the game's window, or 0.
unsigned long start_playing(Game &game) {
  unsigned long window = game.title_window();
  return window && start_first_life(window) ? window : 0;
}

TEST(PlayProgram, AGameIsPlayedWithTheMousePausedAndEndsWithTheBestScoreStored) {
  ASSERT_TRUE(screen_ready);
  std::string user_data = user_data_file();
  ASSERT_TRUE(write_file(settings_file(), "[Q7F]\nforce_window=true\n"));
  ASSERT_TRUE(write_file(user_data,
                         "[Game Data]\nSetup Done=true\nUpload Scores=false\nMusic Enabled=false\nGame Mode=0\n"));
  Game game({});
  unsigned long window = game.title_window();
  ASSERT_NE(window, 0u);
  WindowImage title = capture_window(window);

  // The first click shows the main page; "Play" is its last item.
  click_virtual(window, 270, 300);
  click_virtual(window, 270, 380);
  pause_for(1000);
  WindowImage waiting = capture_window(window);
  EXPECT_GT(share_of_differing_pixels(title, waiting, 48), 0.3) << "the game screen replaces the title";
  EXPECT_TRUE(bar_is_lit(waiting)) << "the bar shows lives and score";
  EXPECT_TRUE(life_waiting(waiting)) << "the first life waits in the start area";

  // A click starts a life, Escape pauses under the veil, Escape resumes.
  click_virtual(window, START_X, START_Y);
  ASSERT_TRUE(press(window, "Escape"));
  pause_for(600);
  EXPECT_FALSE(bar_is_lit(capture_window(window))) << "paused";
  ASSERT_TRUE(press(window, "Escape"));
  pause_for(600);
  EXPECT_TRUE(bar_is_lit(capture_window(window))) << "running again";

  ASSERT_TRUE(play_until_the_end(window, user_data, std::chrono::seconds(200))) << read_file(user_data);
  std::string text = read_file(user_data);
  std::string score = stored_value(text, "High Score");
  ASSERT_FALSE(score.empty()) << text;
  unsigned encoded = static_cast<unsigned>(std::strtoul(score.c_str(), nullptr, 10));
  EXPECT_TRUE(mrb_verify_leaderboard_score(encoded)) << score;
  EXPECT_GT(mrb_leaderboard_unobfuscate_score(encoded), 0) << "own-colour balls were collected";
  EXPECT_GE(std::atoi(stored_value(text, "High Score Level").c_str()), 1) << text;
  EXPECT_EQ(game.close(), 0);
}

TEST(PlayProgram, LosingTheFocusPausesTheGameAndRegainingItDoesNotResume) {
  ASSERT_TRUE(screen_ready);
  ASSERT_TRUE(write_file(settings_file(), "[Q7F]\nforce_window=true\n"));
  ASSERT_TRUE(write_file(user_data_file(),
                         "[Game Data]\nSetup Done=true\nUpload Scores=false\nMusic Enabled=false\nGame Mode=0\n"));
  Game game({});
  unsigned long window = start_playing(game);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(bar_is_lit(capture_window(window))) << "playing";
  // The pointer is off where the pause page's items will be before the page
  // comes: passing over "Resume" would select it.
  point_at_virtual(window, 8, 8, false);
  pause_for(300);
  {
    OtherWindow other;
    ASSERT_TRUE(other.shown());
    pause_for(800);
    EXPECT_FALSE(bar_is_lit(capture_window(window))) << "paused while another program has the focus";
  }
  ASSERT_TRUE(run_command({"xdotool", "windowfocus", "--sync", std::to_string(window)}));
  pause_for(800);
  EXPECT_FALSE(bar_is_lit(capture_window(window))) << "still paused with the focus back";
  // Back in the window, the player presses Space with the pointer off the
  // page's items: the first press only selects "Resume", the second resumes,
  // and the game goes on.
  ASSERT_TRUE(press(window, "space"));
  pause_for(800);
  EXPECT_FALSE(bar_is_lit(capture_window(window))) << "the first Space only selects";
  ASSERT_TRUE(press(window, "space"));
  pause_for(800);
  EXPECT_TRUE(bar_is_lit(capture_window(window))) << "the second Space resumes";
  EXPECT_EQ(game.exit_status(std::chrono::seconds(0)), -1) << "the game is not ended";
  EXPECT_EQ(game.close(), 0);
}

}  // namespace
