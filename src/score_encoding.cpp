// The score encoding's arithmetic, on unsigned 32-bit values.
#include "src/score_encoding.h"

// Unsigned arithmetic wraps instead of overflowing; score 3 gives 3 * 37 + 9157 = 9268.
unsigned mrb_leaderboard_obfuscate_score(int score) {
  return static_cast<unsigned>(score) * MRB_SCORE_FACTOR + MRB_SCORE_OFFSET;
}

int mrb_leaderboard_unobfuscate_score(unsigned value) {
  return static_cast<int>((value - MRB_SCORE_OFFSET) / MRB_SCORE_FACTOR);
}

// 9268 passes, since (9268 - 9157) % 37 == 0.
bool mrb_verify_leaderboard_score(unsigned value) { return (value - MRB_SCORE_OFFSET) % MRB_SCORE_FACTOR == 0; }
