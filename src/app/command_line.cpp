// The command line before start-up: help, version and unknown switches.
// The switches themselves are carried out later by start-up ("--mobile")
// and by the demo module; this only knows their names and values.
#include "src/app/command_line.h"

#include <cstring>

#ifndef MARBLO_VERSION
#define MARBLO_VERSION "unknown"
#endif

const char *const mrb_version = MARBLO_VERSION;

namespace {

struct Switch {
  const char *name;
  const char *value;  // the name of its value, or null when it takes none
  const char *help;  // null for a switch only the program itself gives
};

constexpr Switch SWITCHES[] = {
    {"--mobile", nullptr, "the tall layout, a 540 x 960 window; in fullscreen the screen's shape decides"},
    {"--record_demo", "FILE", "record a demo of what you play into FILE"},
    {"--play_demo", "FILE", "play back a recorded demo"},
    {"--capture_demo", "FILE", "turn a recorded demo into the video myvideo.mp4, then quit"},
    {"--capture_output", "PATH", "with --capture_demo, write the video to PATH, which must not exist yet"},
    {"--frame_log", "FILE", "write the frames drawn and ticks run into FILE once a second"},
    // A capture starts a copy of the program with it to record the sound.
    {"--capture_sound_into", "FOLDER", nullptr},
    {"--reset-steam-stats", nullptr, "reset the store's statistics and achievements"},
    {"--help", nullptr, "show this help and quit"},
    {"--version", nullptr, "show the version and quit"},
};

constexpr int HELP_COLUMN = 22;

const Switch *find_switch(const char *argument) {
  for (const Switch &known : SWITCHES) {
    if (std::strcmp(argument, known.name) == 0) return &known;
  }
  return nullptr;
}

void print_help(std::FILE *out) {
  std::fprintf(out,
               "Usage: marblo [SWITCH...]\n"
               "Marblo, a fast arcade game: collect the balls of your colour, dodge the rest.\n\n");
  for (const Switch &known : SWITCHES) {
    if (!known.help) continue;
    char left[64];
    std::snprintf(left, sizeof left, "%s%s%s", known.name, known.value ? " " : "", known.value ? known.value : "");
    std::fprintf(out, "  %-*s %s\n", HELP_COLUMN, left, known.help);
  }
  std::fprintf(out,
               "\nThe game starts fullscreen; F11 or Alt+Enter switches to a window and back.\n"
               "Print Screen or ` saves a screenshot into your pictures folder, under Marblo.\n");
}

}  // namespace

bool mrb_check_command_line(int argc, char **argv, std::FILE *out, std::FILE *errors) {
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--help") == 0) {
      print_help(out);
      return false;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fprintf(out, "Marblo %s\n", mrb_version);
      return false;
    }
    const Switch *known = find_switch(argv[i]);
    if (known) {
      // A demo file's name is a value, never a switch, whatever it looks like.
      if (known->value && i + 1 < argc) i++;
      continue;
    }
    if (std::strncmp(argv[i], "--", 2) == 0 && argv[i][2] != '\0') {
      std::fprintf(errors, "marblo: unknown switch \"%s\" ignored; see marblo --help\n", argv[i]);
    }
  }
  return true;
}
