// The score encoding: known scores to known stored values and back, the
// edges of the 32-bit range, and values that fail the check.
#include <gtest/gtest.h>

#include "common/score_encoding.h"

namespace {

// The largest score whose stored value still fits in 32 bits.
constexpr int LARGEST_SCORE = 116079949;
constexpr unsigned LARGEST_STORED = 4294967270u;

TEST(ScoreEncoding, RoundTripsAndPassesTheCheck) {
  for (int score : {0, 1, 10, 12345, 999999, 50000000, LARGEST_SCORE}) {
    unsigned value = mrb_leaderboard_obfuscate_score(score);
    EXPECT_EQ(mrb_leaderboard_unobfuscate_score(value), score) << score;
    EXPECT_TRUE(mrb_verify_leaderboard_score(value)) << score;
  }
}

TEST(ScoreEncoding, TheStoredFormIsNotThePlainScore) {
  EXPECT_NE(mrb_leaderboard_obfuscate_score(100), 100u);
  EXPECT_EQ(mrb_leaderboard_obfuscate_score(0), MRB_SCORE_OFFSET);
}

TEST(ScoreEncoding, EditedValuesFailTheCheck) {
  unsigned value = mrb_leaderboard_obfuscate_score(4321);
  // Neighbours of real values, the plain score, 0 (which wraps below the
  // offset) and the top of the range: none is a value the encoding makes.
  // 11 and its like wrap below the offset onto a multiple of the factor.
  for (unsigned edited : {value + 1, value - 1, value + MRB_SCORE_FACTOR - 1, 4321u, 0u, MRB_SCORE_OFFSET - 1,
                          MRB_SCORE_OFFSET + 1, LARGEST_STORED + 1, 0xFFFFFFFFu, 11u, MRB_SCORE_OFFSET - MRB_SCORE_FACTOR}) {
    EXPECT_FALSE(mrb_verify_leaderboard_score(edited)) << edited;
  }
}

TEST(ScoreEncoding, IsPinnedByKnownValues) {
  struct Case {
    int score;
    unsigned stored;
  };
  // Stored files and the server hold these values; they must never change.
  constexpr Case cases[] = {{0, 9157u},      {1, 9194u},           {100, 12857u},
                            {4200, 164557u}, {1000000, 37009157u}, {LARGEST_SCORE, LARGEST_STORED}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.score);
    EXPECT_EQ(mrb_leaderboard_obfuscate_score(c.score), c.stored);
    EXPECT_EQ(mrb_leaderboard_unobfuscate_score(c.stored), c.score);
    EXPECT_TRUE(mrb_verify_leaderboard_score(c.stored));
  }
}

// A downloaded row shows its real score however large, and nothing at all
// for a missing, negative or junk value.
TEST(ScoreEncoding, RowScoresShowOnlyRealScores) {
  struct Case {
    int stored;
    bool shown;
    unsigned score;
  };
  constexpr Case cases[] = {
      {static_cast<int>(MRB_SCORE_OFFSET), true, 0},
      {static_cast<int>(LARGEST_STORED), true, LARGEST_SCORE},
      {-1, false, 0},
      {0, false, 0},
      {11, false, 0},
      {static_cast<int>(MRB_SCORE_OFFSET) + 1, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    unsigned score = 12345;
    EXPECT_EQ(mrb_leaderboard_row_score(c.stored, &score), c.shown);
    if (c.shown) {
      EXPECT_EQ(score, c.score);
    }
  }
}

}  // namespace
