// Platform shims for desktop systems. Opening an address starts the
// desktop's opener with an argument vector, never through a shell.
#include "q7f/core/platform.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

extern char **environ;

char *q7f_windows_text_to_utf8(const char *text, char *buffer, int size) {
  if (!buffer || size <= 0) return buffer;
  int out = 0;
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); c && *c; ++c) {
    int need = *c < 0x80 ? 1 : 2;
    if (out + need > size - 1) break;
    if (need == 1) {
      buffer[out++] = static_cast<char>(*c);
    } else {
      buffer[out++] = static_cast<char>(0xC0 | (*c >> 6));
      buffer[out++] = static_cast<char>(0x80 | (*c & 0x3F));
    }
  }
  buffer[out] = '\0';
  return buffer;
}

bool q7f_open_url(const char *url) {
  if (!url || !url[0]) return false;
  // The opener runs detached from the game; its result is not waited for.
  char opener[] = "xdg-open";
  char *argv[] = {opener, const_cast<char *>(url), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return false;
  // The opener may run as long as the browser it starts; a thread of its
  // own waits for it, so that it never stays behind as a zombie.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

int q7f_run_url() { return 0; }

void q7f_android_support_helper() {}

void q7f_open_edit_box() {}

void q7f_show_soft_keyboard() {}

void _q7f_reset_android_bg_color() {}

bool q7f_enable_internal_png_handler() { return true; }
