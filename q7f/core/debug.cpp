// The debug log: an optional text file, else standard output; and the
// timing marks a benchmark reads to see where start-up goes.
#include "q7f/core/debug.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

FILE *q7f_debug_file = nullptr;

bool q7f_open_debug_log(const char *path) {
  q7f_close_debug_log();
  q7f_debug_file = std::fopen(path, "w");
  return q7f_debug_file != nullptr;
}

void q7f_close_debug_log() {
  if (q7f_debug_file) std::fclose(q7f_debug_file);
  q7f_debug_file = nullptr;
}

void q7f_debug_message(const char *format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Flushed at once so that the log is complete when the program dies.
  FILE *out = q7f_debug_file ? q7f_debug_file : stdout;
  std::fputs(text, out);
  std::fflush(out);
}

void q7f_debug_mark(const char *what) {
  // Read once: the marks sit on paths that run every frame.
  static const bool enabled = [] {
    const char *value = std::getenv(Q7F_TIMING_VARIABLE);
    return value && *value && std::strcmp(value, "0") != 0;
  }();
  if (!enabled || !what) return;
  // The calling thread's processor time beside the wall clock: on a busy
  // machine the wall clock mostly measures the other programs, and the
  // threads that start-up leaves working (music, sound) do not hold it up.
  timespec now{}, used{};
  clock_gettime(CLOCK_REALTIME, &now);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  q7f_debug_message("timing %lld.%06ld %lld.%06ld %s\n", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000,
                    static_cast<long long>(used.tv_sec), used.tv_nsec / 1000, what);
}
