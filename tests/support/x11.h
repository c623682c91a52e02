// X11 helpers for tests: a private virtual screen with a window manager, for
// tests that need fullscreen windows, and a window's close button.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace q7f_test {

// Starts a private Xvfb (1920 x 1080) with openbox on it and points DISPLAY
// at it; both are stopped when the process exits. Call before the library
// opens its connection to the X server.
bool start_private_screen_with_window_manager();

// The id of a shown window with this title, 0 when there is none.
unsigned long find_window(const std::string &title);
// Asks the window to close, as its close button does.
bool close_window(unsigned long window);

// Another application's window, shown and given the focus while it lives,
// as when a player switches to another program.
class OtherWindow {
 public:
  OtherWindow();
  ~OtherWindow();
  OtherWindow(const OtherWindow &) = delete;
  OtherWindow &operator=(const OtherWindow &) = delete;
  bool shown() const { return window_ != 0; }

 private:
  void *display_ = nullptr;
  unsigned long window_ = 0;
};

// What a window shows, as 0xRRGGBB pixels row by row.
struct WindowImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
// Reads the window's contents from the screen; an empty image when it cannot.
WindowImage capture_window(unsigned long window);
// The share of pixels (0 to 1) whose red, green or blue differs by more than
// `tolerance` levels; 1 when the sizes differ.
double share_of_differing_pixels(const WindowImage &a, const WindowImage &b, int tolerance);

}  // namespace q7f_test
