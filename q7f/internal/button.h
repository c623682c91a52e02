// What the keyboard, mouse and touch modules share about button flags.
#pragma once

// Reads a pressed or released flag and clears it: one press, one action.
inline bool _q7f_use_flag(bool *flag) {
  bool was_set = *flag;
  *flag = false;
  return was_set;
}
