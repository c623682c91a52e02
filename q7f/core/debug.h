// The debug log: diagnostic text goes to an optional log file, otherwise to
// standard output. There are no log levels.
#pragma once

#include <cstdio>

extern FILE *q7f_debug_file;

bool q7f_open_debug_log(const char *path);
void q7f_close_debug_log();
// Formats at most 1023 characters and writes them to the log or stdout.
void q7f_debug_message(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The environment variable that turns on the timing marks.
inline constexpr const char *Q7F_TIMING_VARIABLE = "Q7F_TIMING";
// With Q7F_TIMING set to anything but "" or "0", writes "timing WALL CPU
// WHAT" to the log: WALL the wall clock in seconds since the epoch, so that
// a script can set the marks against the moment it started the program, and
// CPU the processor seconds the calling thread has used; otherwise does
// nothing.
void q7f_debug_mark(const char *what);
