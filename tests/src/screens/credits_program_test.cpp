// The idle title screen in the real program: after fifteen seconds without
// input the logo slides away and the credits come in.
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

using Clock = std::chrono::steady_clock;

// The logo's red "M" at the left of the middle band; the credits draw only
// yellow and white text there, and their balls run above and below it.
bool logo_shown(const WindowImage &image) {
  return count_in_virtual_box(image, 40, 150, 140, 280, [](int r, int g, int b) { return r > 180 && g < 90 && b < 90; }) > 500;
}

// A credits heading: yellow text in the middle of the band.
bool credits_shown(const WindowImage &image) {
  return !logo_shown(image) &&
         count_in_virtual_box(image, 140, 150, 400, 280, [](int r, int g, int b) { return r > 200 && g > 200 && b < 80; }) > 100;
}

// Waits until the window shows what the test looks for.
bool wait_for(unsigned long window, std::chrono::seconds limit, bool (*shown)(const WindowImage &)) {
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (shown(capture_window(window))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return false;
}

TEST(CreditsProgram, TheIdleTitleRunsTheCredits) {
  ASSERT_TRUE(screen_ready);
  ASSERT_TRUE(write_file(settings_file(), "[Q7F]\nforce_window=true\n"));
  ASSERT_TRUE(write_file(user_data_file(), "[Game Data]\nSetup Done=true\nUpload Scores=false\nMusic Enabled=false\n"));
  Game game({});
  unsigned long window = game.title_window();
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(wait_for(window, std::chrono::seconds(10), logo_shown)) << "the title shows its logo";
  // Fifteen idle seconds, and the slide. The whole run and the logo's return
  // take another minute of real time; Intro.AfterFifteenIdleSecondsTheCredits-
  // RunAndTheLogoReturns follows them tick by tick.
  EXPECT_TRUE(wait_for(window, std::chrono::seconds(60), credits_shown)) << "the credits come in";
  EXPECT_EQ(game.close(), 0);
}

}  // namespace
