/*
 * Runs the real program as a child process and drives it through X. The child gets its own process
 * group, an environment without the leak check, and optionally one output file for both stdout and
 * stderr; window() then polls for its window, and title_window waits for it to draw. Other helpers
 * map the 540 x 520 virtual box to window pixels with the same letterboxing, send keys and clicks
 * through xdotool, wait for pictures and sizes to settle, read ini lines and poll files. A spawn
 * failure leaves pid_ at 0, which window, exit_status and the destructor each treat as no game.
 */
#include "support/game_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include "support/framework.h"

// Last: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>

// The test's environment, passed on to the children.
extern char **environ;

namespace q7f_test {

namespace {

using Clock = std::chrono::steady_clock;

// The test's own environment, but under the sanitizers the program skips the
// leak check at exit: its audio and OpenGL drivers leave records behind that
// only a full stack walk, far too slow for a whole game, tells apart from
// ours. The unit tests leak-check the same code.
std::vector<char *> program_environment(bool with_display) {
  // Static, so the pointer given to the child stays valid after this returns; the other entries
  // are borrowed from environ. Any ASAN_OPTIONS of the test is dropped, so this one is the only
  // setting.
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

void pause_for(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace

std::string binary_dir() {
  const char *folder = std::getenv("MARBLO_BINARY_DIR");
  return folder ? folder : ".";
}

// posix_spawnp searches PATH. The result is true only for a normal exit with status 0: a failed
// spawn or death by a signal gives false.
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

// An empty program means binary_dir()/marblo. With an output file, it is truncated and opened as
// stdout, and stderr is duplicated onto it. Process group 0 makes the child lead a group of its
// own, which the destructor kills as a whole.
Game::Game(std::vector<std::string> arguments, bool with_display, const std::string &output,
           const std::string &program) {
  std::string path = program.empty() ? binary_dir() + "/marblo" : program;
  std::vector<char *> argv{path.data()};
  for (std::string &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  if (posix_spawn(&pid_, path.c_str(), &actions, &attributes, argv.data(), program_environment(with_display).data()) !=
      0) {
    pid_ = 0;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

// With a zero limit exit_status checks once. A game still running is killed with its whole group,
// then reaped.
Game::~Game() {
  if (pid_ > 0 && exit_status(std::chrono::seconds(0)) < 0) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// Polls every 50 ms for up to 30 seconds for a window titled "Marblo"; 0 when there is no process
// or time runs out.
unsigned long Game::window() {
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while (pid_ > 0 && Clock::now() < deadline) {
    if (unsigned long window = find_window("Marblo")) return window;
    pause_for(50);
  }
  return 0;
}

// A picture counts as drawn once it has more than 16 distinct pixel values.
unsigned long Game::title_window() {
  unsigned long shown = window();
  if (!shown) return 0;
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline) {
    if (drawn(capture_window(shown))) {
      // The title fades in from the load screen; let it settle.
      pause_for(1500);
      return shown;
    }
    pause_for(200);
  }
  return 0;
}

// Checks at least once, even with a zero limit. Once the child is reaped pid_ becomes 0, so later
// calls give -1; death by a signal gives 128.
int Game::exit_status(std::chrono::seconds limit) {
  auto deadline = Clock::now() + limit;
  do {
    int status = 0;
    if (pid_ <= 0) return -1;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    pause_for(20);
  } while (Clock::now() < deadline);
  return -1;
}

// Up to ten close requests, waiting two seconds after each for the exit.
int Game::close() {
  unsigned long shown = window();
  for (int i = 0; i < 10 && shown; i++) {
    close_window(shown);
    if (int status = exit_status(std::chrono::seconds(2)); status >= 0) return status;
  }
  return -1;
}

// The same size read several times in a row.
bool window_size(unsigned long window, int *width, int *height) {
  // A reading counts as steady only when it equals the last values in width and height, so the
  // caller's starting values act as a first reading: from 0 x 0 at least six reads, 50 ms apart,
  // are needed. The last reading is stored even when it never settles.
  Display *display = XOpenDisplay(nullptr);
  if (!display) return false;
  int steady = 0;
  for (int i = 0; i < 100 && steady < 5; i++) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) break;
    steady = attributes.width == *width && attributes.height == *height ? steady + 1 : 0;
    *width = attributes.width;
    *height = attributes.height;
    pause_for(50);
  }
  XCloseDisplay(display);
  return steady >= 5;
}

// On a busy machine the game may show its first size for a moment before it
// sizes the window to the monitor.
bool final_window_size(unsigned long window, int expected_width, int expected_height, int *width, int *height) {
  // Retries for about 15 seconds; after that, true only if the last read was steady, whatever size
  // it found.
  auto deadline = Clock::now() + std::chrono::seconds(15);
  bool steady = false;
  do {
    steady = window_size(window, width, height);
    if (steady && *width == expected_width && *height == expected_height) return true;
  } while (Clock::now() < deadline);
  return steady;
}

// Focus is given synchronously, so the keys reach this window.
bool press(unsigned long window, const char *keys) {
  std::string id = std::to_string(window);
  return run_command({"xdotool", "windowfocus", "--sync", id}) && run_command({"xdotool", "key", keys});
}

// The virtual box is scaled to fit and centred. For a 1280 x 720 window the scale is 720/520 ≈
// 1.385 and the left margin (1280 − 747.7)/2 ≈ 266.2, so (100, 100) maps to (404, 138).
WindowPoint virtual_to_window(int width, int height, float x, float y) {
  float scale = std::min(width / 540.0f, height / 520.0f);
  return {static_cast<int>((width - 540 * scale) / 2 + x * scale), static_cast<int>((height - 520 * scale) / 2 + y * scale)};
}

void point_at_virtual(unsigned long window, float x, float y, bool click) {
  int width = 0, height = 0;
  window_size(window, &width, &height);
  WindowPoint point = virtual_to_window(width, height, x, y);
  run_command({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(point.x), std::to_string(point.y)});
  if (!click) return;
  pause_for(150);
  run_command({"xdotool", "click", "1"});
  pause_for(400);
}

// Counts distinct 32-bit pixel values; 16 or fewer reads as blank.
bool drawn(const WindowImage &image) { return std::set<uint32_t>(image.pixels.begin(), image.pixels.end()).size() > 16; }

// Up to 60 captures, 300 ms apart; stops at two identical drawn captures, otherwise returns the
// last one.
WindowImage steady_picture(unsigned long window) {
  WindowImage last = capture_window(window);
  for (int i = 0; i < 60; i++) {
    pause_for(300);
    WindowImage next = capture_window(window);
    bool still = drawn(next) && share_of_differing_pixels(last, next, 0) == 0.0;
    last = std::move(next);
    if (still) break;
  }
  return last;
}

// The same fit as virtual_to_window. Pixels outside the image are skipped, and each pixel's
// channels are read from bits 16, 8 and 0.
int count_in_virtual_box(const WindowImage &image, int left, int top, int right, int bottom,
                         const std::function<bool(int, int, int)> &test) {
  float scale = std::min(image.width / 540.0f, image.height / 520.0f);
  float x0 = (image.width - 540 * scale) / 2, y0 = (image.height - 520 * scale) / 2;
  int count = 0;
  for (int y = static_cast<int>(y0 + top * scale); y < static_cast<int>(y0 + bottom * scale); y++) {
    for (int x = static_cast<int>(x0 + left * scale); x < static_cast<int>(x0 + right * scale); x++) {
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      uint32_t pixel = image.pixels[static_cast<size_t>(y) * image.width + x];
      if (test((pixel >> 16) & 255, (pixel >> 8) & 255, pixel & 255)) count++;
    }
  }
  return count;
}

// The leading newline lets a key on the first line match, and "\n" + key + "=" matches only a
// whole key at a line's start. For "a=1\nb=2" and key "b" the match starts at 4, no newline
// follows, so "b=2" is returned: the whole first matching line, key included.
std::string setting_line(const std::string &text, const std::string &key) {
  std::string wrapped = "\n" + text;
  size_t start = wrapped.find("\n" + key + "=");
  if (start == std::string::npos) return "";
  size_t end = wrapped.find('\n', start + 1);
  return wrapped.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

// Reads at least once even with a zero limit, then every 100 ms; a file that cannot be read counts
// as empty.
bool wait_for_text(const std::string &file, const std::string &text, std::chrono::seconds limit) {
  auto deadline = Clock::now() + limit;
  do {
    if (read_file(file).find(text) != std::string::npos) return true;
    pause_for(100);
  } while (Clock::now() < deadline);
  return false;
}

}  // namespace q7f_test
