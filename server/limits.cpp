// Argument bounds and the per-address rate limit.
#include "server/limits.h"

#include <algorithm>
#include <charconv>

namespace {

// Past this many tracked addresses, full buckets are dropped: an address
// whose bucket has refilled is no different from a new one.
constexpr std::size_t MAX_TRACKED_ADDRESSES = 100000;
constexpr double SECONDS_PER_MINUTE = 60.0;
constexpr std::size_t MAX_NUMBER_DIGITS = 10;

// The length of the UTF-8 sequence led by `lead`, 0 when it cannot lead one.
int sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes one character at `i`; false for a malformed sequence.
bool next_character(std::string_view text, std::size_t *i, char32_t *c) {
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  int length = sequence_length(byte(*i));
  if (length == 0 || *i + length > text.size()) return false;
  char32_t value = length == 1 ? byte(*i) : byte(*i) & (0x7F >> length);
  for (int k = 1; k < length; k++) {
    unsigned char next = byte(*i + k);
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *i += length;
  *c = value;
  return true;
}

bool is_printable(char32_t c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F); }

// Counts the characters of printable UTF-8; false when it is not.
bool count_printable(std::string_view text, std::size_t *characters) {
  *characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c;
    if (!next_character(text, &i, &c) || !is_printable(c)) return false;
    ++*characters;
  }
  return true;
}

// Characters a reader cannot see: zero-width ones, bidirectional controls
// (which reorder what follows, so one name can pose as another) and the
// byte order mark.
bool is_invisible(char32_t c) {
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

bool is_space(char32_t c) { return c == 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x3000; }

bool parse_number(std::string_view text, std::uint64_t *value) {
  if (text.empty() || text.size() > MAX_NUMBER_DIGITS) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool is_printable_utf8(std::string_view text) {
  std::size_t characters;
  return count_printable(text, &characters);
}

bool is_valid_name(std::string_view text) {
  std::size_t characters;
  if (!count_printable(text, &characters) || characters < 1 || characters > MAX_NAME_CHARACTERS) return false;
  bool seen = false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c;
    next_character(text, &i, &c);
    if (is_invisible(c)) return false;
    seen = seen || !is_space(c);
  }
  return seen;
}

bool is_valid_text(std::string_view text) {
  return !text.empty() && text.size() <= MAX_TEXT_BYTES && is_printable_utf8(text);
}

bool parse_score(std::string_view text, std::uint32_t *score) {
  std::uint64_t value;
  if (!parse_number(text, &value) || value > UINT32_MAX) return false;
  *score = static_cast<std::uint32_t>(value);
  return true;
}

bool parse_limit(std::string_view text, int *limit) {
  std::uint64_t value;
  if (!parse_number(text, &value)) return false;
  *limit = static_cast<int>(std::clamp<std::uint64_t>(value, MIN_LIMIT, MAX_LIMIT));
  return true;
}

bool RateLimiter::allow(const std::string &address, Clock::time_point now) {
  if (per_minute_ <= 0) return true;
  std::lock_guard lock(mutex_);
  if (buckets_.size() >= MAX_TRACKED_ADDRESSES) forget_idle(now);
  auto [it, added] = buckets_.try_emplace(address, Bucket{static_cast<double>(per_minute_), now});
  Bucket &bucket = it->second;
  if (!added) {
    double seconds = std::chrono::duration<double>(now - bucket.last).count();
    bucket.tokens = std::min<double>(per_minute_, bucket.tokens + seconds * per_minute_ / SECONDS_PER_MINUTE);
    bucket.last = now;
  }
  if (bucket.tokens < 1.0) return false;
  bucket.tokens -= 1.0;
  return true;
}

void RateLimiter::forget_idle(Clock::time_point now) {
  std::erase_if(buckets_, [&](const auto &item) {
    double seconds = std::chrono::duration<double>(now - item.second.last).count();
    return item.second.tokens + seconds * per_minute_ / SECONDS_PER_MINUTE >= per_minute_;
  });
}
