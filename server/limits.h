// Bounds on what clients may send and how often: the checks every argument
// passes before it is used, and the per-address request rate limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/name_limit.h"

inline constexpr std::size_t MAX_NAME_CHARACTERS = MRB_MAX_USER_NAME_CHARACTERS;
inline constexpr std::size_t MAX_TEXT_BYTES = 64;
inline constexpr int MIN_LIMIT = 1;
inline constexpr int MAX_LIMIT = 100;
inline constexpr int DEFAULT_LIMIT = 10;

// Valid UTF-8 of printable characters only (no control characters, C0 or
// C1, no surrogates or overlong forms).
bool is_printable_utf8(std::string_view text);
// A display name: 1 to 32 printable characters, not all of them spaces,
// none of them invisible (zero-width, bidirectional controls, U+FEFF).
bool is_valid_name(std::string_view text);
// Any other text: 1 to 64 bytes of printable UTF-8.
bool is_valid_text(std::string_view text);
// A score: decimal digits only, within 32 bits.
bool parse_score(std::string_view text, std::uint32_t *score);
// A row limit: a decimal number, clamped to 1 .. 100.
bool parse_limit(std::string_view text, int *limit);

// A token bucket per client address: `per_minute` requests a minute, with
// bursts of as many. Zero turns the limit off.
class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RateLimiter(int per_minute) : per_minute_(per_minute) {}
  // True when the address may make one more request now.
  bool allow(const std::string &address, Clock::time_point now = Clock::now());

 private:
  struct Bucket {
    double tokens;
    Clock::time_point last;
  };
  void forget_idle(Clock::time_point now);

  int per_minute_;
  std::mutex mutex_;  // guards buckets_
  std::unordered_map<std::string, Bucket> buckets_;
};
