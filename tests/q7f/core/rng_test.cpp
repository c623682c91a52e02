// Random numbers: the known sequence from seed 0 and independence of states.
#include <gtest/gtest.h>

#include "q7f/core/rng.h"

// These three values fix the exact output from seed 0. Any change to seeding or to the step
// changes them.
TEST(Rng, SeedZeroGivesTheKnownSequence) {
  uint32_t state;
  q7f_srand(&state, 0);
  EXPECT_EQ(q7f_rand(&state), 38);
  EXPECT_EQ(q7f_rand(&state), 7719);
  EXPECT_EQ(q7f_rand(&state), 54006);
}

// One q7f_rand step reduced modulo the bound. 38 is below 60, so it stays 38; then 7719 % 60 = 39.
TEST(Rng, RandomTakesTheRemainderOfOneStep) {
  uint32_t state;
  q7f_srand(&state, 0);
  EXPECT_EQ(q7f_random(&state, 60), 38);
  EXPECT_EQ(q7f_random(&state, 60), 7719 % 60);
}

// Three steps are combined with the newest as the largest part: 54006 / 65536, plus 7719 and 38
// scaled down by further factors of 65536. The state must then equal three plain steps.
TEST(Rng, DrandCombinesThreeStepsAndAdvancesLikeThem) {
  uint32_t state, reference;
  q7f_srand(&state, 0);
  q7f_srand(&reference, 0);
  double expected = 54006 / 65536.0 + 7719 / (65536.0 * 65536.0) + 38 / (65536.0 * 65536.0 * 65536.0);
  EXPECT_DOUBLE_EQ(q7f_drand(&state), expected);
  for (int i = 0; i < 3; i++) q7f_rand(&reference);
  EXPECT_EQ(state, reference);
  // q7f_drandom is a q7f_drand draw multiplied by its bound.
  EXPECT_NEAR(q7f_drandom(&state, 10.0), 10.0 * q7f_drand(&reference), 1e-12);
}

TEST(Rng, StatesSeededAlikeStayAlikeWhateverElseDraws) {
  uint32_t a, b, other;
  q7f_srand(&a, 12345);
  q7f_srand(&b, 12345);
  q7f_srand(&other, 99);
  for (int i = 0; i < 1000; i++) {
    q7f_rand(&other);
    ASSERT_EQ(q7f_rand(&a), q7f_rand(&b));
  }
}

// Starting from seed 0xFFFFFFFF, 10000 rounds keep q7f_random(7) in [0, 7) and q7f_drand in [0,
// 1).
TEST(Rng, ResultsStayInRange) {
  uint32_t state;
  q7f_srand(&state, 0xFFFFFFFFu);
  for (int i = 0; i < 10000; i++) {
    int r = q7f_random(&state, 7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
    double d = q7f_drand(&state);
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
}

// A bound of zero or less gives 0 rather than a remainder, and so never divides by that bound.
TEST(Rng, ABoundOfZeroOrLessGivesZero) {
  for (int bound : {0, -1, -60}) {
    SCOPED_TRACE(bound);
    uint32_t state = 12345;
    EXPECT_EQ(q7f_random(&state, bound), 0);
  }
}
