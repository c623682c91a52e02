// The score encoding's arithmetic, on unsigned 32-bit values.
#include "common/score_encoding.h"

unsigned mrb_leaderboard_obfuscate_score(int score) {
  return static_cast<unsigned>(score) * MRB_SCORE_FACTOR + MRB_SCORE_OFFSET;
}

int mrb_leaderboard_unobfuscate_score(unsigned value) {
  return static_cast<int>((value - MRB_SCORE_OFFSET) / MRB_SCORE_FACTOR);
}

// Values below the offset would pass the remainder test through the unsigned
// wrap (11 reads as score 116,079,950), so they are refused first.
bool mrb_verify_leaderboard_score(unsigned value) {
  return value >= MRB_SCORE_OFFSET && (value - MRB_SCORE_OFFSET) % MRB_SCORE_FACTOR == 0;
}

bool mrb_leaderboard_row_score(int stored, unsigned *score) {
  unsigned value = static_cast<unsigned>(stored);
  if (!mrb_verify_leaderboard_score(value)) return false;
  *score = static_cast<unsigned>(mrb_leaderboard_unobfuscate_score(value));
  return true;
}
