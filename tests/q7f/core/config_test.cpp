// Reading configuration values: one rule for booleans and numbers, the
// caller's default for missing keys and junk, and the size bound on sidecars.
#include "q7f/core/config.h"

#include <gtest/gtest.h>

#include <string>

#include "support/framework.h"

namespace {

// Both parsers see every text. Whole numbers that fit in an int pass as ints, and any finite
// number passes as a float. Junk, empty text, NaN, infinity and overflow fail both where they
// apply.
TEST(ConfigValues, NumbersAreWholeAndFiniteOrTheDefault) {
  struct Case {
    const char *text;
    bool is_int;
    int int_value;
    bool is_float;
    float float_value;
  };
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
    // The -1 starting values show that a rejected text writes nothing to the output.
    int i = -1;
    float f = -1;
    EXPECT_EQ(q7f_parse_int(c.text, &i), c.is_int);
    EXPECT_EQ(i, c.is_int ? c.int_value : -1) << "junk leaves the value alone";
    EXPECT_EQ(q7f_parse_float(c.text, &f), c.is_float);
    EXPECT_FLOAT_EQ(f, c.is_float ? c.float_value : -1.0f);
  }
}

// Only the words true and false, in any letter case, match. Every other value, and an absent key,
// match neither.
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
    // Clearing the key first keeps each case from seeing the value the previous one set.
    al_remove_config_key(config, "S", "k");
    if (c.text) al_set_config_value(config, "S", "k", c.text);
    EXPECT_EQ(q7f_config_is(config, "S", "k", true), c.is_true);
    EXPECT_EQ(q7f_config_is(config, "S", "k", false), c.is_false);
  }
  al_set_config_value(config, "S", "n", "junk");
  EXPECT_EQ(q7f_get_config_int(config, "S", "n", 5), 5);
  EXPECT_FLOAT_EQ(q7f_get_config_float(config, "S", "missing", 0.15f), 0.15f);
  // A null config falls back to the default instead of being read.
  EXPECT_EQ(q7f_get_config_int(nullptr, "S", "n", 3), 3);
  al_destroy_config(config);
}

// Allegro's system is installed first because the loads below go through Allegro file and config
// calls.
TEST(SidecarFiles, EmptyFilesHaveNoKeysAndOversizedOnesAreRefused) {
  ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
  q7f_test::TempDir folder;
  struct Case {
    const char *what;
    std::string text;
    bool loads;
    const char *key;  // a key the loaded file holds, or null
  };
  // One key whose value fills the file up to the size given.
  auto sized = [](size_t size) { return "k = " + std::string(size - 4, 'v'); };
  // The last two cases bracket Q7F_MAX_SIDECAR_SIZE. A file of exactly that many bytes loads, and
  // one byte more gives null.
  const Case cases[] = {
      {"empty", "", true, nullptr},
      {"one key", "filename = a.png\n", true, "filename"},
      {"at the limit", sized(Q7F_MAX_SIDECAR_SIZE), true, "k"},
      {"one byte past the limit", sized(Q7F_MAX_SIDECAR_SIZE + 1), false, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The same path is rewritten for every case, so each load sees only that case's text.
    const std::string path = folder.file("sidecar.ini");
    ASSERT_TRUE(q7f_test::write_file(path, c.text));
    ALLEGRO_CONFIG *config = q7f_load_sidecar_config(path.c_str());
    EXPECT_EQ(config != nullptr, c.loads);
    if (config && c.key) {
      // A sidecar's keys sit outside any section, so they are looked up with a null section.
      EXPECT_NE(al_get_config_value(config, nullptr, c.key), nullptr);
    }
    if (config) al_destroy_config(config);
  }
  // A file that does not exist and a null path both give null, not an empty config.
  EXPECT_EQ(q7f_load_sidecar_config(folder.file("missing.ini").c_str()), nullptr);
  EXPECT_EQ(q7f_load_sidecar_config(nullptr), nullptr);
}

TEST(ConfigFiles, NamesWithBrokenUtf8AreRepairedSoThatReadingEnds) {
  ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
  q7f_test::TempDir folder;
  const std::string path = folder.file("settings.ini");
  // A name twice, with a sequence past U+10FFFF: Allegro's own reader never
  // finished comparing the two. Valid text around it stays as it was.
  ASSERT_TRUE(q7f_test::write_file(path, "[S\xf4\x9a]\nk\xf4\x9a\x8b\x8f=1\nk\xf4\x9a\x8b\x8f=2\n"
                                         "[S\xf4\x9a]\nname=J\xc3\xbcrgen \xe2\x82\xac\n"));
  ALLEGRO_CONFIG *config = q7f_load_config_file(path.c_str());
  ASSERT_NE(config, nullptr);
  // The broken bytes in section and key names come back as '?', so the names are looked up in that
  // form. The key given twice keeps its later value, 2.
  EXPECT_STREQ(al_get_config_value(config, "S??", "k????"), "2");
  // Valid multibyte text in a value is passed through unchanged.
  EXPECT_STREQ(al_get_config_value(config, "S??", "name"), "J\xc3\xbcrgen \xe2\x82\xac");
  al_destroy_config(config);
  // A missing settings file gives null.
  EXPECT_EQ(q7f_load_config_file(folder.file("missing.ini").c_str()), nullptr);

  struct Case {
    const char *what, *text, *repaired;
  };
  const Case cases[] = {
      {"valid two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x99\x82", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x99\x82"},
      {"a lone continuation byte", "a\x80" "b", "a?b"},
      {"a sequence cut short", "\xe2\x82", "??"},
      {"an overlong form", "\xc0\xaf", "??"},
      {"a surrogate", "\xed\xa0\x80", "???"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "????"},
      {"a byte no sequence starts with", "\xff\xfe", "??"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = c.text;
    q7f_repair_utf8(&text);
    EXPECT_EQ(text, c.repaired);
  }
}

}  // namespace
