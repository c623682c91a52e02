// The marblo program as a player runs it: started in its own process on the
// private screen, its window found, clicked and typed into with xdotool, and
// closed with its close button.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/x11.h"

namespace q7f_test {

// The build folder that holds the programs, from MARBLO_BINARY_DIR.
std::string binary_dir();
// Runs a program with an argument vector; true when it exits with 0.
bool run_command(std::vector<std::string> words);

// The game running in its own process until it ends or the test does.
class Game {
 public:
  // Standard output and error go to `output` when one is named. Without a
  // display the variable naming the X display is left out. `program` is the
  // built game unless another is named (such as the source tree's run.sh);
  // it runs in a process group of its own, all of which the end of the test
  // stops.
  explicit Game(std::vector<std::string> arguments, bool with_display = true, const std::string &output = "",
                const std::string &program = "");
  ~Game();
  Game(const Game &) = delete;
  Game &operator=(const Game &) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The game's window once it is shown, 0 when it never is.
  unsigned long window();
  // The window once it shows a title screen that has stopped moving in from
  // the load screen, 0 when it never does.
  unsigned long title_window();
  // The exit status, or -1 while the game still runs after the time.
  int exit_status(std::chrono::seconds limit);
  // Clicks the close button until the game ends, as a player would when a
  // click lands while the window is still settling.
  int close();

 private:
  pid_t pid_ = 0;
};

// The size of the window once the window manager has settled it.
bool window_size(unsigned long window, int *width, int *height);
// The window's size once it has become the expected one, or the last steady
// size when it does not within a while.
bool final_window_size(unsigned long window, int expected_width, int expected_height, int *width, int *height);

// Presses a key combination in the window, as xdotool names it.
bool press(unsigned long window, const char *keys);
// A point of the game's 540 x 520 virtual display in a window of this size,
// which shows the display letterboxed.
struct WindowPoint {
  int x, y;
};
WindowPoint virtual_to_window(int width, int height, float x, float y);
// Moves the pointer to a point of the game's 540 x 520 virtual display, as
// the window shows it letterboxed, and clicks there when asked.
void point_at_virtual(unsigned long window, float x, float y, bool click);
inline void click_virtual(unsigned long window, float x, float y) { point_at_virtual(window, x, y, true); }

// What the window shows once the picture holds still, or the last picture
// after a while when it keeps moving.
WindowImage steady_picture(unsigned long window);
// Whether the picture has more than a handful of colours (something drawn).
bool drawn(const WindowImage &image);

// The pixels of a box of the 540 x 520 virtual display, as the window shows
// it letterboxed, whose red, green and blue levels pass the test.
int count_in_virtual_box(const WindowImage &image, int left, int top, int right, int bottom,
                         const std::function<bool(int, int, int)> &test);

// The "key=value" line of an ini text, empty when the key is not there.
std::string setting_line(const std::string &text, const std::string &key);
// Waits until the file holds the text; false when it never does.
bool wait_for_text(const std::string &file, const std::string &text, std::chrono::seconds limit);

}  // namespace q7f_test
