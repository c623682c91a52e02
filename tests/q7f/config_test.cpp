// Reading configuration values: one rule for booleans and numbers, and the
// caller's default for missing keys and junk.
#include "q7f/config.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every case goes through both parsers. An int must be whole and fit in an int, a float must be
// finite, and spaces around the number are accepted, as " -7 " shows.
TEST(ConfigValues, NumbersAreWholeAndFiniteOrTheDefault) {
  struct Case {
    const char *text;
    bool is_int;
    int int_value;
    bool is_float;
    float float_value;
  };
  // "99999999999" is too large for an int but is a finite float, so only the float parser accepts
  // it. "1e999" overflows float as well, so neither parser accepts it.
  constexpr Case cases[] = {
      {"42", true, 42, true, 42.0f},          {" -7 ", true, -7, true, -7.0f},
      {"0.25", false, 0, true, 0.25f},        {"12abc", false, 0, false, 0},
      {"banana", false, 0, false, 0},         {"", false, 0, false, 0},
      {"99999999999", false, 0, true, 99999999999.0f},
      {"nan", false, 0, false, 0},            {"inf", false, 0, false, 0},
      {"1e999", false, 0, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // Both outputs start at -1, so a failed parse can be seen to leave them untouched.
    int i = -1;
    float f = -1;
    EXPECT_EQ(q7f_parse_int(c.text, &i), c.is_int);
    EXPECT_EQ(i, c.is_int ? c.int_value : -1) << "junk leaves the value alone";
    EXPECT_EQ(q7f_parse_float(c.text, &f), c.is_float);
    EXPECT_FLOAT_EQ(f, c.is_float ? c.float_value : -1.0f);
  }
}

// A value counts as true or false in any letter case. "yes" and "1" match neither, and neither
// does a missing key.
TEST(ConfigValues, BooleansAreTrueOrFalseInAnyCase) {
  ALLEGRO_CONFIG *config = al_create_config();
  struct Case {
    const char *text;  // null: the key is missing
    bool is_true, is_false;
  };
  constexpr Case cases[] = {
      {"true", true, false}, {"True", true, false}, {"TRUE", true, false}, {"false", false, true},
      {"False", false, true}, {"yes", false, false}, {"1", false, false},  {nullptr, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "missing");
    // The key is removed before each case so the null case tests a missing key, not the value left
    // by the case before it.
    al_remove_config_key(config, "S", "k");
    if (c.text) al_set_config_value(config, "S", "k", c.text);
    EXPECT_EQ(q7f_config_is(config, "S", "k", true), c.is_true);
    EXPECT_EQ(q7f_config_is(config, "S", "k", false), c.is_false);
  }
  al_set_config_value(config, "S", "n", "junk");
  EXPECT_EQ(q7f_get_config_int(config, "S", "n", 5), 5);
  EXPECT_FLOAT_EQ(q7f_get_config_float(config, "S", "missing", 0.15f), 0.15f);
  // A null config gives the caller's default, just like a missing key or junk.
  EXPECT_EQ(q7f_get_config_int(nullptr, "S", "n", 3), 3);
  al_destroy_config(config);
}

}  // namespace
