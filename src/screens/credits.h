// The credits that run on the idle title screen: eight entries that slide in,
// hold for two seconds a line plus two, and slide out, over a panel of
// bouncing balls.
#pragma once

struct APP_INSTANCE;

inline constexpr int MRB_CREDITS_MAX_ENTRIES = 32;
inline constexpr int MRB_CREDITS_MAX_LINES = 8;
inline constexpr int MRB_CREDITS_TEXT_SIZE = 32;

// States of the credits run.
inline constexpr int MRB_CREDITS_STOPPED = 0;
inline constexpr int MRB_CREDITS_SLIDING_IN = 1;
inline constexpr int MRB_CREDITS_HOLDING = 2;
inline constexpr int MRB_CREDITS_SLIDING_OUT = 3;

struct MRB_CREDITS_ENTRY {
  char title[MRB_CREDITS_TEXT_SIZE];
  char line[MRB_CREDITS_MAX_LINES][MRB_CREDITS_TEXT_SIZE];
  int lines;
};

struct MRB_CREDITS {
  MRB_CREDITS_ENTRY entry[MRB_CREDITS_MAX_ENTRIES];
  int entries;
  int current;  // the entry being shown
  int state;
  int ticks;  // spent holding the current entry
  float x;    // offset of the entry's text
};

// Zeroes the record and fills in the entries.
void mrb_setup_credits(MRB_CREDITS *credits);
// One tick of the run.
void mrb_credits_logic(MRB_CREDITS *credits);
// The panel shifted by x: the balls, and the current entry while running.
void mrb_credits_render(APP_INSTANCE *app, float x);
