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

  char *argv[] = {const_cast<char *>("openbox"), nullptr};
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

}  // namespace q7f_test
