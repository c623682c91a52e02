// Argument bounds (names, texts, numbers) and the per-address rate limit.
#include <gtest/gtest.h>

#include "server/limits.h"

namespace {

// One row of the table: a text, what is_valid_name should return for it (`name`) and what
// is_valid_text should return (`other`).
struct TextCase {
  const char *what;
  std::string text;
  bool name, other;
};

// These cases set names apart from other texts: a name stops at 32 characters where a text still
// takes 33 (65 bytes fails both), and a name made only of spaces, or carrying zero-width,
// direction or byte-order marks, is refused while the same text passes.
const TextCase text_cases[] = {
    {"plain name", "Alice", true, true},
    {"empty", "", false, false},
    {"32 characters", std::string(32, 'x'), true, true},
    {"33 characters", std::string(33, 'x'), false, true},
    {"32 two-byte characters (64 bytes)", [] { std::string s; for (int i = 0; i < 32; i++) s += "\xc3\xbc"; return s; }(), true, true},
    {"65 bytes", std::string(65, 'x'), false, false},
    {"emoji", "\xf0\x9f\x8e\xb1 8-ball", true, true},
    {"newline", "a\nb", false, false},
    {"carriage return", "a\rb", false, false},
    {"tab", "a\tb", false, false},
    {"delete", "a\x7f", false, false},
    {"C1 control", "a\xc2\x85", false, false},
    {"lone continuation byte", "a\x80", false, false},
    {"invalid byte", "\xff", false, false},
    {"overlong slash", "\xc0\xaf", false, false},
    {"surrogate", "\xed\xa0\x80", false, false},
    {"beyond U+10FFFF", "\xf4\x90\x80\x80", false, false},
    {"cut-off sequence", "ab\xe2\x82", false, false},
    {"quotes and SQL", "'; DROP TABLE users;--", true, true},
    {"inner spaces", "Ann Lee", true, true},
    {"only spaces", "   ", false, true},
    {"only no-break and ideographic spaces", "\xc2\xa0\xe3\x80\x80", false, true},
    {"zero-width space", "An\xe2\x80\x8bn", false, true},
    {"zero-width joiner alone", "\xe2\x80\x8d", false, true},
    {"right-to-left override", "\xe2\x80\xae" "Ann", false, true},
    {"right-to-left isolate", "Ann\xe2\x81\xa7", false, true},
    {"byte order mark", "\xef\xbb\xbf" "Ann", false, true},
};

TEST(ArgumentBounds, NamesAndTextsArePrintableUtf8WithinTheirLength) {
  for (const TextCase &c : text_cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(is_valid_name(c.text), c.name);
    EXPECT_EQ(is_valid_text(c.text), c.other);
  }
}

TEST(ArgumentBounds, ScoresAreUnsigned32BitDecimals) {
  struct Case {
    const char *text;
    bool valid;
    std::uint32_t value;
  };
  // Only plain decimal digits that fit in 32 unsigned bits pass: 4294967295 is the largest, one
  // more fails, and a sign, exponent, leading space or trailing text fails the whole string.
  const Case cases[] = {{"0", true, 0},           {"12857", true, 12857},     {"4294967295", true, 4294967295u},
                        {"4294967296", false, 0}, {"-1", false, 0},           {"+1", false, 0},
                        {"1e3", false, 0},        {" 1", false, 0},           {"", false, 0},
                        {"12; DROP", false, 0},   {"99999999999", false, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::uint32_t value = 0;
    EXPECT_EQ(parse_score(c.text, &value), c.valid);
    // The value is checked only on success, since a failed parse promises nothing about what it
    // left there.
    if (c.valid) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(ArgumentBounds, LimitsAreClampedToOneToAHundred) {
  struct Case {
    const char *text;
    bool valid;
    int limit;
  };
  // Out-of-range numbers are clamped rather than refused, so 0 gives 1 while 101 and 4000000000
  // give 100; only a sign or non-digits fail.
  const Case cases[] = {{"10", true, 10}, {"0", true, 1}, {"1", true, 1}, {"100", true, 100},
                        {"101", true, 100}, {"4000000000", true, 100}, {"-3", false, 0}, {"ten", false, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    int limit = 0;
    EXPECT_EQ(parse_limit(c.text, &limit), c.valid);
    if (c.valid) {
      EXPECT_EQ(limit, c.limit);
    }
  }
}

TEST(RateLimiter, AllowsABurstThenRefillsOverTime) {
  // Sixty a minute is a bucket of 60 that refills at one a second.
  RateLimiter limiter(60);  // one a second
  auto start = RateLimiter::Clock::time_point{};
  for (int i = 0; i < 60; i++) ASSERT_TRUE(limiter.allow("10.0.0.1", start)) << i;
  EXPECT_FALSE(limiter.allow("10.0.0.1", start));
  EXPECT_TRUE(limiter.allow("10.0.0.2", start)) << "addresses have their own buckets";
  // With all 60 spent at start, 500 ms refills only half a token; by 1600 ms 1.6 have come back
  // and one is spent, leaving 0.6, so at 1700 ms 0.7 is still short of one.
  EXPECT_FALSE(limiter.allow("10.0.0.1", start + std::chrono::milliseconds(500)));
  EXPECT_TRUE(limiter.allow("10.0.0.1", start + std::chrono::milliseconds(1600)));
  EXPECT_FALSE(limiter.allow("10.0.0.1", start + std::chrono::milliseconds(1700)));
}

TEST(RateLimiter, ZeroTurnsTheLimitOff) {
  RateLimiter limiter(0);
  // The one-argument allow takes no time from the test; with a limit of zero, 1000 back-to-back
  // calls from one address all pass.
  for (int i = 0; i < 1000; i++) ASSERT_TRUE(limiter.allow("10.0.0.1"));
}

}  // namespace
