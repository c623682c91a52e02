// A whole game in the real program, played with the mouse as a player would:
// "Play" opens level 1, a click on the field starts a life, the pointer
// steers, Escape pauses and resumes, and the last lost life ends the game
// with the new best score stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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

// Hue in degrees, saturation and value of a pixel.
struct Hsv {
  float h, s, v;
};

Hsv to_hsv(int r, int g, int b) {
  int high = std::max({r, g, b}), low = std::min({r, g, b});
  float range = static_cast<float>(high - low);
  Hsv hsv{0, high ? range / high : 0, high / 255.0f};
  if (range <= 0) return hsv;
  if (high == r) hsv.h = 60 * std::fmod((g - b) / range + 6, 6.0f);
  else if (high == g) hsv.h = 60 * ((b - r) / range + 2);
  else hsv.h = 60 * ((r - g) / range + 4);
  return hsv;
}

float hue_distance(float a, float b) {
  float d = std::fabs(a - b);
  return std::min(d, 360 - d);
}

bool vivid(const Hsv &hsv) { return hsv.s > 0.55f && hsv.v > 0.4f; }

// The pixels of the virtual box as hue, saturation and value, with their
// virtual positions.
template <typename Visit>
void visit_virtual_box(const WindowImage &image, int left, int top, int right, int bottom, Visit visit) {
  float scale = std::min(image.width / 540.0f, image.height / 520.0f);
  float x0 = (image.width - 540 * scale) / 2, y0 = (image.height - 520 * scale) / 2;
  for (int y = static_cast<int>(y0 + top * scale); y < static_cast<int>(y0 + bottom * scale); y++) {
    for (int x = static_cast<int>(x0 + left * scale); x < static_cast<int>(x0 + right * scale); x++) {
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      uint32_t pixel = image.pixels[static_cast<size_t>(y) * image.width + x];
      visit(to_hsv((pixel >> 16) & 255, (pixel >> 8) & 255, pixel & 255), (x - x0) / scale, (y - y0) / scale);
    }
  }
}

// The player's colour as the face in the bar wears it; -1 when unclear.
float player_hue(const WindowImage &image) {
  std::vector<float> hues;
  visit_virtual_box(image, 250, 455, 290, 500, [&](const Hsv &hsv, float, float) {
    if (vivid(hsv)) hues.push_back(hsv.h);
  });
  if (hues.size() < 50) return -1;
  std::nth_element(hues.begin(), hues.begin() + hues.size() / 2, hues.end());
  return hues[hues.size() / 2];
}

// The middle of the field's largest patch of the player's colour away from
// the player itself, which sits at the pointer; false when there is none or
// the colour is too close to the field's own to tell apart.
bool own_colour_ball(const WindowImage &image, float hue, float player_x, float player_y, float *x, float *y) {
  constexpr int CELL = 20, COLUMNS = 540 / CELL, ROWS = 440 / CELL;
  std::vector<int> matches(COLUMNS * ROWS, 0);
  int field = 0, total = 0;
  visit_virtual_box(image, 0, 0, 540, 440, [&](const Hsv &hsv, float vx, float vy) {
    total++;
    if (hue_distance(hsv.h, 205) < 25 && hsv.s > 0.3f) field++;
    if (!vivid(hsv) || hue_distance(hsv.h, hue) > 12) return;
    if (std::hypot(vx - player_x, vy - player_y) < 40) return;
    int column = std::clamp(static_cast<int>(vx) / CELL, 0, COLUMNS - 1), row = std::clamp(static_cast<int>(vy) / CELL, 0, ROWS - 1);
    matches[row * COLUMNS + column]++;
  });
  // Level 1's field is blue: a blue player cannot be told from it.
  if (hue_distance(hue, 205) < 25 && field > total / 4) return false;
  auto best = std::max_element(matches.begin(), matches.end());
  if (*best < 150) return false;
  int cell = static_cast<int>(best - matches.begin());
  *x = (cell % COLUMNS) * CELL + CELL / 2.0f;
  *y = (cell / COLUMNS) * CELL + CELL / 2.0f;
  return true;
}

// "Click Here" in the middle of the field: a life waits to be started.
bool life_waiting(const WindowImage &image) {
  return count_in_virtual_box(image, 200, 195, 340, 250, [](int r, int g, int) { return r > 200 && g > 200; }) > 200;
}

// Plays as a player would until the game stores its result: starts each life
// and resumes a pause with a click at the start point, then steers onto the
// balls of the player's colour, sweeping the field when none can be seen;
// false when the game does not end within the time.
bool play_until_the_end(unsigned long window, const std::string &user_data, std::chrono::seconds limit) {
  int width = 0, height = 0;
  window_size(window, &width, &height);
  std::string id = std::to_string(window);
  auto move_to = [&](float x, float y) {
    WindowPoint point = virtual_to_window(width, height, x, y);
    run_command({"xdotool", "mousemove", "--window", id, std::to_string(point.x), std::to_string(point.y)});
  };
  float pointer_x = START_X, pointer_y = START_Y;
  int sweep = 0;
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (!stored_value(read_file(user_data), "High Score Level").empty()) return true;
    WindowImage image = capture_window(window);
    float x = 0, y = 0;
    if (!bar_is_lit(image) || life_waiting(image)) {
      x = START_X;
      y = START_Y;
      move_to(x, y);
      run_command({"xdotool", "click", "1"});
    } else if (float hue = player_hue(image); hue < 0 || !own_colour_ball(image, hue, pointer_x, pointer_y, &x, &y)) {
      sweep = (sweep + 1) % 36;
      x = 20.0f + (sweep % 6) * 100;
      y = 40.0f + (sweep / 6) * 76;
      move_to(x, y);
    } else {
      move_to(x, y);
    }
    pointer_x = x;
    pointer_y = y;
    pause_for(120);
  }
  return false;
}

// Starts the game from a fresh title: the main page, "Play", and a click that
// starts the first life; the game's window, or 0.
unsigned long start_playing(Game &game) {
  unsigned long window = game.title_window();
  if (!window) return 0;
  click_virtual(window, 270, 300);
  click_virtual(window, 270, 348);
  pause_for(1000);
  click_virtual(window, START_X, START_Y);
  return window;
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

TEST(PlayProgram, LosingTheFocusPausesTheGameAndRegainingItDoesNotResume) {
  ASSERT_TRUE(screen_ready);
  ASSERT_TRUE(write_file(settings_file(), "[Q7F]\nforce_window=true\n"));
  ASSERT_TRUE(write_file(user_data_file(),
                         "[Game Data]\nSetup Done=true\nUpload Scores=false\nMusic Enabled=false\nGame Mode=0\n"));
  Game game({});
  unsigned long window = start_playing(game);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(bar_is_lit(capture_window(window))) << "playing";
  {
    OtherWindow other;
    ASSERT_TRUE(other.shown());
    pause_for(800);
    EXPECT_FALSE(bar_is_lit(capture_window(window))) << "paused while another program has the focus";
  }
  ASSERT_TRUE(run_command({"xdotool", "windowfocus", "--sync", std::to_string(window)}));
  pause_for(800);
  EXPECT_FALSE(bar_is_lit(capture_window(window))) << "still paused with the focus back";
  EXPECT_EQ(game.close(), 0);
}

}  // namespace
