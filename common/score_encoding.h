// The score encoding: best scores are stored and sent as score * K + C, so
// that a hand-edited or mistyped value shows. Pure arithmetic, shared by the
// game and the leaderboard server, which checks every submitted score.
#pragma once

// The factor and offset are fixed for good: every stored and submitted
// score uses them.
inline constexpr unsigned MRB_SCORE_FACTOR = 37;
inline constexpr unsigned MRB_SCORE_OFFSET = 9157;

unsigned mrb_leaderboard_obfuscate_score(int score);
int mrb_leaderboard_unobfuscate_score(unsigned value);
// True when the value is one that the encoding can produce.
bool mrb_verify_leaderboard_score(unsigned value);
// The score of a downloaded board row, whose 32-bit stored value arrives
// in an int (past INT_MAX as a negative number, -1 when the reply had none);
// false for a missing or junk value, which shows as nothing.
bool mrb_leaderboard_row_score(int stored, unsigned *score);
