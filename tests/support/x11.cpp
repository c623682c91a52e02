// X11 helpers for tests.
#include "support/x11.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

extern char **environ;

namespace q7f_test {

namespace {

pid_t xvfb_pid = 0;
pid_t wm_pid = 0;

// A game's window can be gone by the time a helper asks about it or sends it
// an event (the game has just ended, and the next one may even get the same
// window id). Xlib's own handler would end the whole test program on that
// error; ignored, the helper's call fails and the test goes on to say what
// it saw.
int ignore_x_error(Display *, XErrorEvent *) { return 0; }
const bool x_errors_ignored = [] {
  XSetErrorHandler(ignore_x_error);
  return true;
}();

void stop_private_screen() {
  for (pid_t pid : {wm_pid, xvfb_pid}) {
    if (pid <= 0) continue;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  wm_pid = xvfb_pid = 0;
}

pid_t spawn(char *const argv[], posix_spawn_file_actions_t *actions = nullptr) {
  pid_t pid = 0;
  return posix_spawnp(&pid, argv[0], actions, nullptr, argv, environ) == 0 ? pid : 0;
}

// Xvfb writes its display number to the descriptor once it accepts clients.
std::string start_xvfb() {
  int fds[2];
  if (pipe(fds) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char *argv[] = {const_cast<char *>("Xvfb"), const_cast<char *>("-displayfd"), const_cast<char *>("3"),
                  const_cast<char *>("-screen"), const_cast<char *>("0"), const_cast<char *>("1920x1080x24"),
                  const_cast<char *>("-nolisten"), const_cast<char *>("tcp"), const_cast<char *>("-ardelay"),
                  const_cast<char *>("60000"), nullptr};
  xvfb_pid = spawn(argv, &actions);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number;
}

bool window_manager_running(Display *display) {
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char *data = nullptr;
  bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                  &format, &count, &after, &data) == Success &&
               count == 1;
  if (data) XFree(data);
  return found;
}

unsigned long search(Display *display, Window window, const std::string &title) {
  // The library writes the title as UTF-8, which XFetchName does not read.
  XTextProperty name{};
  if (XGetWMName(display, window, &name) && name.value) {
    bool match = title == std::string(reinterpret_cast<char *>(name.value), name.nitems);
    XFree(name.value);
    XWindowAttributes attributes;
    if (match && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
      return window;
    }
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  unsigned long found = 0;
  for (unsigned i = 0; i < count && !found; i++) found = search(display, children[i], title);
  if (children) XFree(children);
  return found;
}

}  // namespace

bool start_private_screen_with_window_manager() {
  std::string number = start_xvfb();
  if (number.empty()) return false;
  std::atexit(stop_private_screen);
  std::string name = ":" + number;
  setenv("DISPLAY", name.c_str(), 1);

  // A configuration without key bindings: the stock one takes Print Screen,
  // which the game's screenshots need.
  static char config[] = "/tmp/marblo-openbox.XXXXXX";
  int fd = mkstemp(config);
  if (fd < 0) return false;
  static const char rc[] =
      "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">"
      "<keyboard></keyboard><mouse></mouse></openbox_config>\n";
  bool written = write(fd, rc, sizeof rc - 1) == static_cast<ssize_t>(sizeof rc - 1);
  close(fd);
  if (!written) return false;
  std::atexit([] { unlink(config); });
  char *argv[] = {const_cast<char *>("openbox"), const_cast<char *>("--config-file"), config, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  wm_pid = spawn(argv, &actions);
  posix_spawn_file_actions_destroy(&actions);

  Display *display = XOpenDisplay(name.c_str());
  if (!display) return false;
  bool ready = false;
  for (int i = 0; i < 200 && !ready; i++) {
    ready = window_manager_running(display);
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  XCloseDisplay(display);
  return ready;
}

unsigned long find_window(const std::string &title) {
  Display *display = XOpenDisplay(nullptr);
  if (!display) return 0;
  unsigned long window = search(display, DefaultRootWindow(display), title);
  XCloseDisplay(display);
  return window;
}

bool close_window(unsigned long window) {
  Display *display = XOpenDisplay(nullptr);
  if (!display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  XFlush(display);
  XCloseDisplay(display);
  return sent;
}

namespace {

// The bit of a mask's lowest set bit.
unsigned lowest_bit(unsigned long mask) {
  unsigned shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    shift++;
  }
  return shift;
}

// The image's pixels as 0xRRGGBB. Test code is built without optimisation,
// and a large window is read many times a test: the masks are worked out
// once, and 32-bit images are read straight from their rows.
void convert_pixels(XImage *shot, WindowImage *image) {
  const unsigned red = lowest_bit(shot->red_mask), green = lowest_bit(shot->green_mask),
                 blue = lowest_bit(shot->blue_mask);
  const size_t width = static_cast<size_t>(image->width);
  image->pixels.resize(width * static_cast<size_t>(image->height));
  uint32_t *out = image->pixels.data();
  const bool direct = shot->bits_per_pixel == 32 && shot->byte_order == LSBFirst;
  for (int y = 0; y < image->height; y++) {
    const auto *row = reinterpret_cast<const uint32_t *>(shot->data + static_cast<ptrdiff_t>(y) * shot->bytes_per_line);
    for (size_t x = 0; x < width; x++) {
      unsigned long pixel = direct ? row[x] : XGetPixel(shot, static_cast<int>(x), y);
      *out++ = static_cast<uint32_t>((pixel >> red & 0xff) << 16 | (pixel >> green & 0xff) << 8 | (pixel >> blue & 0xff));
    }
  }
}

}  // namespace

WindowImage capture_window(unsigned long window) {
  WindowImage image;
  Display *display = XOpenDisplay(nullptr);
  if (!display) return image;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes)) {
    XImage *shot = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (shot) {
      image.width = attributes.width;
      image.height = attributes.height;
      convert_pixels(shot, &image);
      XDestroyImage(shot);
    }
  }
  XCloseDisplay(display);
  return image;
}

double share_of_differing_pixels(const WindowImage &a, const WindowImage &b, int tolerance) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 1.0;
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size(); i++) {
    if (a.pixels[i] == b.pixels[i]) continue;
    for (int shift : {16, 8, 0}) {
      int difference = static_cast<int>((a.pixels[i] >> shift) & 0xff) - static_cast<int>((b.pixels[i] >> shift) & 0xff);
      if (difference > tolerance || difference < -tolerance) {
        differing++;
        break;
      }
    }
  }
  return static_cast<double>(differing) / a.pixels.size();
}

OtherWindow::OtherWindow() {
  Display *display = XOpenDisplay(nullptr);
  if (!display) return;
  display_ = display;
  // A corner the game's centred window does not reach, so it never hides it.
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 1560, 20, 300, 200, 0, 0, 0xFFFFFF);
  XStoreName(display, window, "Another program");
  XSelectInput(display, window, StructureNotifyMask);
  XMapRaised(display, window);
  // Focus can be given only once the window manager has mapped it.
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == MapNotify && event.xmap.window == window) break;
  }
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  window_ = window;
}

OtherWindow::~OtherWindow() {
  Display *display = static_cast<Display *>(display_);
  if (!display) return;
  if (window_) XDestroyWindow(display, window_);
  XCloseDisplay(display);
}

}  // namespace q7f_test
