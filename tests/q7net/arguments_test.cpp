// Request arguments: escaping every byte that is not unreserved, and the
// list's refusals (empty or null texts, a full list).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "q7net/q7net.h"

namespace {

// Turns the result of q7net_escape into a std::string and frees it. A null result becomes the text
// "(null)", which is how the table below shows that empty and null input give no escaped text.
std::string escaped(const char *text) {
  char *result = q7net_escape(text);
  std::string copy = result ? result : "(null)";
  std::free(result);
  return copy;
}

TEST(Escape, KeepsUnreservedCharactersAndEncodesEveryOtherByte) {
  struct Case {
    const char *text, *expected;
  };
  // Every byte outside letters, digits and "-._~" becomes "%" plus two uppercase hex digits, so
  // "\x7f" gives "%7F". A multi-byte sequence is escaped one byte at a time.
  const Case cases[] = {
      {"a b&c=d/\xc3\xbc", "a%20b%26c%3Dd%2F%C3%BC"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"line\nbreak", "line%0Abreak"},
      {"\x01\x7f\xff", "%01%7F%FF"},
      {"+%?#", "%2B%25%3F%23"},
      {"", "(null)"},
      {nullptr, "(null)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "null");
    EXPECT_EQ(escaped(c.text), c.expected);
  }
}

TEST(Arguments, AppendsEscapedPairsInOrderAndRefusesEmptyOrNullTexts) {
  Q7NET_ARGUMENTS *args = q7net_create_arguments();
  ASSERT_NE(args, nullptr);
  EXPECT_TRUE(q7net_add_argument(args, "user name", "A&B"));
  EXPECT_FALSE(q7net_add_argument(args, "extra", ""));
  EXPECT_FALSE(q7net_add_argument(args, "extra", nullptr));
  EXPECT_FALSE(q7net_add_argument(args, "", "x"));
  EXPECT_FALSE(q7net_add_argument(nullptr, "a", "b"));
  // Only the first pair was stored, because every refused call leaves the list unchanged. Key and
  // value are stored already escaped.
  ASSERT_EQ(args->count, 1);
  EXPECT_STREQ(args->key[0], "user%20name");
  EXPECT_STREQ(args->val[0], "A%26B");
  q7net_destroy_arguments(args);
  q7net_destroy_arguments(nullptr);
}

TEST(Arguments, RefusesThePairAfterTheLast) {
  Q7NET_ARGUMENTS *args = q7net_create_arguments();
  ASSERT_NE(args, nullptr);
  for (int i = 0; i < Q7NET_MAX_ARGUMENTS; i++) ASSERT_TRUE(q7net_add_argument(args, "k", "v")) << i;
  // The list holds exactly Q7NET_MAX_ARGUMENTS pairs. One more is refused, and count stays at the
  // maximum.
  EXPECT_FALSE(q7net_add_argument(args, "k", "v"));
  EXPECT_EQ(args->count, Q7NET_MAX_ARGUMENTS);
  q7net_destroy_arguments(args);
}

}  // namespace
