// The marblo program as a player starts it, on a screen with a window
// manager: its window sizes, the close button, screenshots and the user data
// written at the first start.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/framework.h"
#include "support/x11.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

const bool screen_ready = q7f_test::start_private_screen_with_window_manager();

using Clock = std::chrono::steady_clock;

std::string binary_dir() {
  const char *folder = std::getenv("MARBLO_BINARY_DIR");
  return folder ? folder : ".";
}

// The test's own environment, but under the sanitizers the program skips the
// leak check at exit: its audio and OpenGL drivers leave records behind that
// only a full stack walk, far too slow for a whole game, tells apart from
// ours. The unit tests leak-check the same code.
// Without a display the variable naming the X display is left out.
std::vector<char *> program_environment(bool with_display) {
  static std::string no_leak_check = "ASAN_OPTIONS=detect_leaks=0";
  std::vector<char *> variables;
  for (char **variable = environ; *variable; ++variable) {
    if (std::strncmp(*variable, "ASAN_OPTIONS=", 13) == 0) continue;
    if (!with_display && std::strncmp(*variable, "DISPLAY=", 8) == 0) continue;
    variables.push_back(*variable);
  }
  variables.push_back(no_leak_check.data());
  variables.push_back(nullptr);
  return variables;
}

bool run_command(std::vector<std::string> words) {
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The game running in its own process until it ends or the test does.
class Game {
 public:
  explicit Game(std::vector<std::string> arguments, bool with_display = true) {
    std::string path = binary_dir() + "/marblo";
    std::vector<char *> argv{path.data()};
    for (std::string &argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv.data(), program_environment(with_display).data()) != 0) pid_ = 0;
  }
  ~Game() {
    if (pid_ > 0 && exit_status(std::chrono::seconds(0)) < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Game(const Game &) = delete;
  Game &operator=(const Game &) = delete;

  // The game's window once it is shown, 0 when it never is.
  unsigned long window() {
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (pid_ > 0 && Clock::now() < deadline) {
      if (unsigned long window = q7f_test::find_window("Marblo")) return window;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }

  // The exit status, or -1 while the game still runs after the time.
  int exit_status(std::chrono::seconds limit) {
    auto deadline = Clock::now() + limit;
    do {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < deadline);
    return -1;
  }

  // Clicks the close button until the game ends, as a player would when a
  // click lands while the window is still settling.
  int close() {
    unsigned long shown = window();
    for (int i = 0; i < 10 && shown; i++) {
      q7f_test::close_window(shown);
      if (int status = exit_status(std::chrono::seconds(2)); status >= 0) return status;
    }
    return -1;
  }

 private:
  pid_t pid_ = 0;
};

// The size of the game's window once the window manager has settled it:
// the same size read several times in a row.
bool window_size(unsigned long window, int *width, int *height) {
  Display *display = XOpenDisplay(nullptr);
  if (!display) return false;
  int steady = 0;
  for (int i = 0; i < 100 && steady < 5; i++) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) break;
    steady = attributes.width == *width && attributes.height == *height ? steady + 1 : 0;
    *width = attributes.width;
    *height = attributes.height;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  XCloseDisplay(display);
  return steady >= 5;
}

// The window's size once it has become the expected one, or the last steady
// size when it does not within a while: on a busy machine the game may show
// its first size for a moment before it sizes the window to the monitor.
bool final_window_size(unsigned long window, int expected_width, int expected_height, int *width, int *height) {
  auto deadline = Clock::now() + std::chrono::seconds(15);
  bool steady = false;
  do {
    steady = window_size(window, width, height);
    if (steady && *width == expected_width && *height == expected_height) return true;
  } while (Clock::now() < deadline);
  return steady;
}

class Program : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screen_ready);
    settings_ = q7f_test::settings_file();
    user_data_ = q7f_test::user_data_file();
    fs::remove(settings_);
    fs::remove(user_data_);
  }
  std::string settings_, user_data_;
};

TEST_F(Program, TheCloseButtonEndsItAndTheSettingsAreWritten) {
  Game game({});
  EXPECT_EQ(game.close(), 0);
  std::string text = q7f_test::read_file(settings_);
  EXPECT_NE(text.find("window_pos_x"), std::string::npos) << text;
  EXPECT_NE(text.find("window_pos_y"), std::string::npos) << text;
}

TEST_F(Program, WithoutADisplayItEndsWithAFailureInsteadOfACrash) {
  Game game({}, false);
  int status = game.exit_status(std::chrono::seconds(60));
  EXPECT_NE(status, 0) << "launchers must see the failed start";
  EXPECT_NE(status, 128) << "a signal ended it";
  EXPECT_NE(status, -1) << "it never ended";
}

TEST_F(Program, AnImpossibleSavedDisplaySizeIsIgnoredAndForgotten) {
  for (const char *size : {"display_width=-5\ndisplay_height=-5\n", "display_width=0\ndisplay_height=600\n",
                           "display_width=100000\ndisplay_height=100000\n"}) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(q7f_test::write_file(settings_, std::string("[Q7F]\nforce_window=true\n") + size));
    Game game({});
    unsigned long window = game.window();
    ASSERT_NE(window, 0u) << "the game starts";
    int width = 0, height = 0;
    ASSERT_TRUE(final_window_size(window, 945, 910, &width, &height));
    EXPECT_EQ(width, 945);
    EXPECT_EQ(height, 910);
    EXPECT_EQ(game.close(), 0);
    // What is written back is the size the window really had.
    std::string text = q7f_test::read_file(settings_);
    EXPECT_NE(text.find("display_width=945\n"), std::string::npos) << text;
  }
}

TEST_F(Program, TheFirstStartWritesTheLeaderboardAddresses) {
  Game game({});
  EXPECT_EQ(game.close(), 0);
  std::string text = q7f_test::read_file(user_data_);
  for (const char *key : {"leaderboard_get_user_key_url", "leaderboard_set_user_name_url", "leaderboard_submit_url",
                          "leaderboard_retrieve_url"}) {
    EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
  }
}

TEST_F(Program, AWindowedStartSizesTheWindowToTheMonitor) {
  struct Case {
    std::vector<std::string> arguments;
    int width, height;
  };
  const Case cases[] = {{{}, 945, 910}, {{"--mobile"}, 540, 960}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.height);
    ASSERT_TRUE(q7f_test::write_file(settings_, "[Q7F]\nforce_window=true\n"));
    Game game(c.arguments);
    unsigned long window = game.window();
    ASSERT_NE(window, 0u);
    int width = 0, height = 0;
    ASSERT_TRUE(final_window_size(window, c.width, c.height, &width, &height));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(game.close(), 0);
  }
}

TEST_F(Program, PrintScreenSavesNumberedScreenshots) {
  // The game changes into the folder that holds its data.
  fs::path folder = binary_dir();
  fs::remove(folder / "screen_0.png");
  fs::remove(folder / "screen_1.png");
  Game game({});
  unsigned long window = game.window();
  ASSERT_NE(window, 0u);
  std::string id = std::to_string(window);
  // Keys typed while the game still loads may be lost, so press again until
  // the file appears, as a player would.
  for (int shot = 0; shot < 2; shot++) {
    fs::path file = folder / ("screen_" + std::to_string(shot) + ".png");
    for (int press = 0; press < 20 && !fs::exists(file); press++) {
      ASSERT_TRUE(run_command({"xdotool", "windowfocus", "--sync", id}));
      ASSERT_TRUE(run_command({"xdotool", "key", "Print"}));
      for (int i = 0; i < 20 && !fs::exists(file); i++) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(fs::exists(file)) << file;
  }
  EXPECT_EQ(game.close(), 0);
  fs::remove(folder / "screen_0.png");
  fs::remove(folder / "screen_1.png");
}

}  // namespace
