// The debug log: diagnostic text goes to an optional log file, otherwise to
// standard output. There are no log levels.
#pragma once

#include <cstdio>

extern FILE *q7f_debug_file;

bool q7f_open_debug_log(const char *path);
void q7f_close_debug_log();
// Formats at most 1023 characters and writes them to the log or stdout.
void q7f_debug_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
