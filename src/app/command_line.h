// The command line as seen before start-up: "--help" and "--version" are
// answered without opening a window (they work with no display at all), and
// a switch the game does not know is pointed out instead of passing silently.
#pragma once

#include <cstdio>

// The version printed by "--version".
extern const char *const mrb_version;

// Answers "--help" or "--version" on `out`, whichever comes first, and
// returns false: the game is not to start. Otherwise prints one line on
// `errors` for each unknown switch beginning with "--" and returns true.
bool mrb_check_command_line(int argc, char **argv, std::FILE *out, std::FILE *errors);
