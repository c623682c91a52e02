// The debug log: an optional text file, else standard output.
#include "q7f/debug.h"

#include <cstdarg>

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
