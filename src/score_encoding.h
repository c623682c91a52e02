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
