// The score encoding: round trips, and hand-made values fail the check.
#include <gtest/gtest.h>

#include "src/score_encoding.h"

TEST(ScoreEncoding, RoundTripsAndPassesTheCheck) {
  // The scores run from zero to fifty million; each one must decode to itself and pass the check.
  for (int score : {0, 1, 10, 12345, 999999, 50000000}) {
    unsigned value = mrb_leaderboard_obfuscate_score(score);
    EXPECT_EQ(mrb_leaderboard_unobfuscate_score(value), score) << score;
    EXPECT_TRUE(mrb_verify_leaderboard_score(value)) << score;
  }
}

TEST(ScoreEncoding, TheStoredFormIsNotThePlainScore) {
  EXPECT_NE(mrb_leaderboard_obfuscate_score(100), 100u);
  // A score of zero is stored as MRB_SCORE_OFFSET itself.
  EXPECT_EQ(mrb_leaderboard_obfuscate_score(0), MRB_SCORE_OFFSET);
}

TEST(ScoreEncoding, EditedValuesFailTheCheck) {
  unsigned value = mrb_leaderboard_obfuscate_score(4321);
  // A value one above or below a real one, the plain score and zero must each fail the check.
  for (unsigned edited : {value + 1, value - 1, 4321u, 0u}) {
    EXPECT_FALSE(mrb_verify_leaderboard_score(edited)) << edited;
  }
}

TEST(ScoreEncoding, IsPinnedByKnownValues) {
  struct Case {
    int score;
    unsigned stored;
  };
  // Stored files and the server hold these values; they must never change.
  constexpr Case cases[] = {{0, 9157u}, {1, 9194u}, {100, 12857u}, {4200, 164557u}, {1000000, 37009157u}};
  // Each pinned pair is checked in both directions: encoding the score and decoding the stored
  // value.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.score);
    EXPECT_EQ(mrb_leaderboard_obfuscate_score(c.score), c.stored);
    EXPECT_EQ(mrb_leaderboard_unobfuscate_score(c.stored), c.score);
  }
}
