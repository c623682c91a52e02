// Online play in the real program, started as a player starts it with
// ./run.sh from a fresh home: the run script starts the leaderboard server,
// the setup's "Yes" to uploads fetches a user key, a finished game's score
// goes to the server, and the board after the game, the "Leaderboard" item
// and the server's web page all show it; a game under custom rules never
// reaches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/score_encoding.h"
#include "support/framework.h"
#include "support/game_play.h"
#include "support/game_program.h"
#include "support/process.h"

using namespace q7f_test;

namespace {

const bool screen_ready = start_private_screen_with_window_manager();

void pause_for(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::string run_script() {
  const char *source = std::getenv("MARBLO_SOURCE_DIR");
  return std::string(source ? source : "..") + "/run.sh";
}

// The player's own row on a board blinks between yellow and white, five
// times a second: the count of yellow pixels changes from picture to
// picture. The board may take a moment to come, so this looks for a while.
testing::AssertionResult own_row_blinks(unsigned long window) {
  int fewest = -1, most = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    int yellow = count_in_virtual_box(capture_window(window), 0, 0, 540, 440,
                                      [](int r, int g, int b) { return r > 200 && g > 200 && b < 80; });
    fewest = fewest < 0 ? yellow : std::min(fewest, yellow);
    most = std::max(most, yellow);
    if (most - fewest > 150) return testing::AssertionSuccess();
    // An interval that does not divide the blink's period, so that the
    // pictures never all fall on the same phase.
    pause_for(37);
  }
  return testing::AssertionFailure() << "yellow pixels between " << fewest << " and " << most;
}

TEST(OnlineProgram, AFinishedGamesScoreReachesTheBoardsAndTheServersPage) {
  ASSERT_TRUE(screen_ready);
  std::string user_data = user_data_file();
  ASSERT_TRUE(write_file(settings_file(), "[Q7F]\nforce_window=true\n"));
  TempDir folder;
  Game game({}, true, folder.file("output.txt"), run_script());
  unsigned long window = game.title_window();
  ASSERT_NE(window, 0u) << read_file(folder.file("output.txt"));

  // The first press shows "Upload Scores?": "Yes" fetches a key and asks for
  // a name ("Okay" keeps "Anonymous"); then music "No", "Normal" and the
  // sensitivity page's "Okay".
  click_virtual(window, 270, 300);
  click_virtual(window, 270, 220);
  ASSERT_TRUE(wait_for_text(user_data, "User Key=", std::chrono::seconds(15))) << read_file(user_data);
  for (float y : {284.0f, 284.0f, 284.0f, 332.0f}) click_virtual(window, 270, y);
  ASSERT_TRUE(wait_for_text(user_data, "Setup Done=true", std::chrono::seconds(10))) << read_file(user_data);
  EXPECT_NE(read_file(user_data).find("Upload Scores=true"), std::string::npos);

  click_virtual(window, 270, 380);
  pause_for(1000);
  ASSERT_TRUE(play_until_the_end(window, user_data, std::chrono::seconds(240))) << read_file(user_data);
  std::string score = stored_value(read_file(user_data), "High Score");
  int points = mrb_leaderboard_unobfuscate_score(static_cast<unsigned>(std::strtoul(score.c_str(), nullptr, 10)));

  // The board after the game, with the own row blinking, until a press.
  EXPECT_TRUE(own_row_blinks(window)) << "the board after the game";
  // A sent score loses its pending mark.
  EXPECT_EQ(read_file(user_data).find("Score Uploaded=false"), std::string::npos) << read_file(user_data);

  // The server's public page lists the name and the score.
  std::string page = folder.file("page.html");
  ASSERT_EQ(run_program({"curl", "-s", "--max-time", "10", "http://127.0.0.1:8765/"}, page), 0);
  std::string html = read_file(page);
  EXPECT_NE(html.find("Anonymous"), std::string::npos) << html;
  EXPECT_NE(html.find(std::to_string(points)), std::string::npos) << points << "\n" << html;

  // A press leaves the board for "Play Again?"; "No" goes to the main page,
  // whose "Leaderboard" shows the board again.
  click_virtual(window, 270, 300);
  click_virtual(window, 270, 284);
  click_virtual(window, 270, 124);
  EXPECT_TRUE(own_row_blinks(window)) << "the Leaderboard item";
  EXPECT_EQ(game.close(), 0);
}

// A game under custom rules, here slowed to 0.3 times its speed, keeps its
// best locally under keys of its own: it is never marked for upload, and
// neither the end of the game nor the "Leaderboard" item later sends it.
TEST(OnlineProgram, AGameUnderCustomRulesKeepsItsBestOffTheBoard) {
  ASSERT_TRUE(screen_ready);
  std::string user_data = user_data_file();
  ASSERT_TRUE(write_file(settings_file(), "[Q7F]\nforce_window=true\n"));
  ASSERT_TRUE(write_file(user_data,
                         "[Game Data]\nSetup Done=true\nUpload Scores=true\nMusic Enabled=false\nGame Mode=0\n"
                         "User Name=Slowcoach\nspeed_multiplier=0.3\n"));
  TempDir folder;
  Game game({}, true, folder.file("output.txt"), run_script());
  unsigned long window = game.title_window();
  ASSERT_NE(window, 0u) << read_file(folder.file("output.txt"));
  ASSERT_TRUE(start_first_life(window));
  // A click pauses the running game; the pause page's "Quit" ends it.
  click_virtual(window, START_X, START_Y);
  pause_for(500);
  click_virtual(window, START_X, START_Y + 64);
  ASSERT_TRUE(wait_for_text(user_data, "Custom Rules High Score Level", std::chrono::seconds(15)))
      << read_file(user_data);
  EXPECT_EQ(stored_value(read_file(user_data), "High Score"), "") << read_file(user_data);
  EXPECT_EQ(stored_value(read_file(user_data), "Score Uploaded"), "") << read_file(user_data);

  // "No" on "Play Again?", then "Leaderboard" on the main page.
  click_virtual(window, 270, 284);
  click_virtual(window, 270, 124);
  pause_for(3000);
  EXPECT_EQ(stored_value(read_file(user_data), "Score Uploaded"), "") << read_file(user_data);
  EXPECT_NE(stored_value(read_file(user_data), "Custom Rules High Score"), "") << read_file(user_data);
  std::string page = folder.file("page.html");
  ASSERT_EQ(run_program({"curl", "-s", "--max-time", "10", "http://127.0.0.1:8765/"}, page), 0);
  EXPECT_EQ(read_file(page).find("Slowcoach"), std::string::npos) << read_file(page);
  EXPECT_EQ(game.close(), 0);
}

}  // namespace
