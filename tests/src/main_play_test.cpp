// A whole game in the real program, played with the mouse as a player would:
// "Play" opens level 1, a click on the field starts a life, the pointer
// steers, Escape pauses and resumes, and the last lost life ends the game
// with the new best score stored.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "src/score_encoding.h"
#include "support/framework.h"
#include "support/game_program.h"

namespace fs = std::filesystem;
using namespace q7f_test;

namespace {

const bool screen_ready = start_private_screen_with_window_manager();

using Clock = std::chrono::steady_clock;

// Where the game's "Click Here" box and the pause page's "Resume" overlap:
// a click there starts a life when one is waiting, resumes a paused game,
// and pauses a running one (the next click resumes it).
constexpr float START_X = 270, START_Y = 186;

void pause_for(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// The bottom bar's "Lives" and "Score" are white while the game runs and
// dimmed under the pause veil.
bool bar_is_lit(const WindowImage &image) {
  return count_in_virtual_box(image, 0, 445, 540, 520, [](int r, int g, int b) { return r > 235 && g > 235 && b > 235; }) >
         300;
}

// The value of a key of the "Game Data" section, empty when it is missing.
std::string stored_value(const std::string &text, const std::string &key) {
  std::string line = setting_line(text, key);
  return line.empty() ? "" : line.substr(key.size() + 1);
}

// Sweeps the pointer across the field row by row, clicking at the start
// point before each sweep, until the game stores its result; false when it
// does not within the time.
bool play_until_the_end(unsigned long window, const std::string &user_data, std::chrono::seconds limit) {
  int width = 0, height = 0;
  window_size(window, &width, &height);
  std::string id = std::to_string(window);
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    WindowPoint start = virtual_to_window(width, height, START_X, START_Y);
    run_command({"xdotool", "mousemove", "--window", id, std::to_string(start.x), std::to_string(start.y)});
    run_command({"xdotool", "click", "1"});
    for (int row = 0; row < 6; row++) {
      for (int column = 0; column < 6; column++) {
        int x = row % 2 ? 520 - column * 100 : 20 + column * 100;
        WindowPoint point = virtual_to_window(width, height, static_cast<float>(x), 40.0f + row * 76);
        run_command({"xdotool", "mousemove", "--window", id, std::to_string(point.x), std::to_string(point.y)});
        pause_for(40);
      }
    }
    if (!stored_value(read_file(user_data), "High Score Level").empty()) return true;
  }
  return false;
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
  click_virtual(window, 270, 348);
  pause_for(1000);
  WindowImage waiting = capture_window(window);
  EXPECT_GT(share_of_differing_pixels(title, waiting, 48), 0.3) << "the game screen replaces the title";
  EXPECT_TRUE(bar_is_lit(waiting)) << "the bar shows lives and score";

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

}  // namespace
