// Reply parsing: entries and their slots, the header, replies that do not
// count, the "Error" and "ack" replies, and the line and file helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "q7net/q7net.h"
#include "support/framework.h"

namespace {

// One expected field, with its name and value compared as strings.
struct Field {
  const char *name, *value;
};

struct Case {
  const char *what;
  const char *text;
  bool parses;
  const char *header;
  // One inner vector per counted entry, fields in slot order. The parser must make exactly these
  // slots and no empty ones.
  std::vector<std::vector<Field>> entries;  // the slots of each entry, every one filled
};

// A reply is a header line and an empty line, then entries of field lines, each entry ended by an
// empty line. The first character of a field line is skipped whatever it is ("x", "y" or a space
// here). The name runs to the first colon, and the value is what follows the colon and its space.
// "Error" and "ack" replies parse with no empty line, taking the whole text as the header. With a
// lone CR, " a: 1" can't be read as a line, so its entry never closes.
const Case cases[] = {
    {"one entry of two fields", "hdr\r\n\r\nxname: 1\r\nyscore: 5\r\n\r\n", true, "hdr",
     {{{"name", "1"}, {"score", "5"}}}},
    {"an entry without its closing empty line is not counted", "hdr\r\n\r\nxname: 1\r\nyscore: 5\r\n", true, "hdr",
     {}},
    {"header only, ended by an empty line", "hdr\r\n\r\n", true, "hdr", {}},
    {"no empty line at all", "hdr\r\nxname: 1\r\n", false, nullptr, {}},
    {"plain garbage", "<html>Not found</html>", false, nullptr, {}},
    {"empty text", "", false, nullptr, {}},
    {"two entries, the second shorter", "h\r\n\r\n a: 1\r\n b: 2\r\n\r\n a: 3\r\n\r\n", true, "h",
     {{{"a", "1"}, {"b", "2"}}, {{"a", "3"}}}},
    {"lines after the last counted entry are ignored", "h\r\n\r\n a: 1\r\n\r\n a: 2\r\n b: 3\r\n c: 4\r\n", true, "h",
     {{{"a", "1"}}}},
    {"k empty lines give k - 1 entries", "h\r\n\r\n\r\n\r\n\r\n", true, "h", {{}, {}, {}}},
    {"lines without a colon after the lead, or ending in it, use no slot",
     "h\r\n\r\n:abc\r\n name:\r\n nocolon\r\n v: ok\r\n\r\n", true, "h", {{{"v", "ok"}}}},
    {"value keeps its colons and spaces", "h\r\n\r\n url: http://x:1/ a b\r\n\r\n", true, "h",
     {{{"url", "http://x:1/ a b"}}}},
    {"empty value", "h\r\n\r\n name: \r\n\r\n", true, "h", {{{"name", ""}}}},
    {"lines in the header's block are ignored", "h\r\nstray: x\r\n\r\n a: 1\r\n\r\n", true, "h", {{{"a", "1"}}}},
    {"a lone CR ends the reply", "h\r\n\r\n a: 1\rjunk\r\n\r\n", true, "h", {}},
    {"Error reply", "Error: bad key", true, "Error: bad key", {}},
    {"ack reply", "ack", true, "ack", {}},
    {"Err is too short to be an error reply", "Err", false, nullptr, {}},
};

TEST(ReplyParser, ReadsEntriesAndTheirSlotsAndNeverPastTheCountedOnes) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Q7NET_DATA *data = q7net_get_data_from_string(c.text);
    // A reply that does not parse gives null, and the remaining checks apply only to parsed ones.
    ASSERT_EQ(data != nullptr, c.parses);
    if (!data) continue;
    EXPECT_STREQ(data->header, c.header);
    // Only entries closed by an empty line are counted. Unclosed lines after the last one are
    // dropped.
    ASSERT_EQ(data->entries, static_cast<int>(c.entries.size()));
    for (int i = 0; i < data->entries; i++) {
      const auto &fields = c.entries[i];
      ASSERT_EQ(data->entry[i]->fields, static_cast<int>(fields.size()));
      for (int s = 0; s < data->entry[i]->fields; s++) {
        EXPECT_STREQ(data->entry[i]->field[s]->name, fields[s].name);
        EXPECT_STREQ(data->entry[i]->field[s]->value, fields[s].value);
      }
    }
    q7net_destroy_data(data);
  }
  // A null text gives null, and destroying null is allowed.
  EXPECT_EQ(q7net_get_data_from_string(nullptr), nullptr);
  q7net_destroy_data(nullptr);
}

// One entry of many field lines followed by many empty entries: a parser
// that gave every entry as many slots as the longest one would make a
// million here, and billions from a reply within the client's 1 MiB cap.
TEST(ReplyParser, GivesEachEntryOnlyTheSlotsItFills) {
  // The first of the 1000 empty lines closes the tall entry, and each of the other 999 closes an
  // empty entry. That makes 1000 entries, whose 1000 slots all belong to entry 0.
  constexpr int tall = 1000, empties = 1000;
  std::string text = "h\r\n\r\n";
  for (int i = 0; i < tall; i++) text += " a: 1\r\n";
  for (int i = 0; i < empties; i++) text += "\r\n";
  Q7NET_DATA *data = q7net_get_data_from_string(text.c_str());
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->entries, empties);
  long slots = 0;
  for (int i = 0; i < data->entries; i++) slots += data->entry[i]->fields;
  EXPECT_EQ(slots, tall);
  EXPECT_EQ(data->entry[0]->fields, tall);
  q7net_destroy_data(data);
}

// Lookup matches the exact, case-sensitive name and returns the first match within the given
// entry. An entry index out of range, or null data, gives null.
TEST(ReplyParser, FindsFieldsByExactNameWithinTheEntries) {
  Q7NET_DATA *data = q7net_get_data_from_string("h\r\n\r\n name: a\r\n name: b\r\n score: 1\r\n\r\n");
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(q7net_get_data_entry_field(data, 0, "name"), "a");
  EXPECT_STREQ(q7net_get_data_entry_field(data, 0, "score"), "1");
  EXPECT_EQ(q7net_get_data_entry_field(data, 0, "Name"), nullptr);
  EXPECT_EQ(q7net_get_data_entry_field(data, 1, "name"), nullptr);
  EXPECT_EQ(q7net_get_data_entry_field(data, -1, "name"), nullptr);
  EXPECT_EQ(q7net_get_data_entry_field(nullptr, 0, "name"), nullptr);
  q7net_destroy_data(data);
}

// q7net_get_error gives the text after "Error: ". A bare "Error" gives null but still counts as a
// refusal; other replies give null and false.
TEST(ReplyParser, GivesTheMessageOfAnErrorReply) {
  struct ErrorCase {
    const char *text;
    const char *message;
    bool refusal;
  };
  const ErrorCase cases[] = {
      {"Error: bad key", "bad key", true},
      {"Error", nullptr, true},
      {"ack", nullptr, false},
      {"h\r\n\r\n", nullptr, false},
  };
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.text);
    Q7NET_DATA *data = q7net_get_data_from_string(c.text);
    ASSERT_NE(data, nullptr);
    if (c.message) {
      EXPECT_STREQ(q7net_get_error(data), c.message);
    } else {
      EXPECT_EQ(q7net_get_error(data), nullptr);
    }
    EXPECT_EQ(q7net_is_error_reply(data), c.refusal);
    q7net_destroy_data(data);
  }
}

TEST(ReplyLines, ReadsCrLfLinesAndStopsAtAnUnendedOne) {
  // "one" and "" are read. "three\rx" has a CR with no LF after it, so q7net_get_line stops,
  // leaving pos at 7, the start of "three" (3 + 2 + 2).
  const char text[] = "one\r\n\r\nthree\rx\r\nfour";
  const int size = sizeof text - 1;
  unsigned pos = 0;
  std::vector<std::string> lines;
  while (char *line = q7net_get_line(text, size, &pos)) {
    lines.push_back(line);
    std::free(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"one", ""}));
  EXPECT_EQ(pos, 7u);

  char small[4];
  unsigned at = 0;
  // The third argument is the text length and the fourth the buffer size. A 4-byte buffer holds 3
  // characters plus the terminator, so "abcdef" fills it and returns false, while "abc\r\n" fits
  // and moves at past the CRLF to 5. With length 3, "ab\r\n" ends before its LF and returns false.
  EXPECT_FALSE(q7net_read_line("abcdef\r\n", small, 8, sizeof small, &at)) << "stops when full";
  EXPECT_STREQ(small, "abc");
  at = 0;
  EXPECT_TRUE(q7net_read_line("abc\r\nx", small, 6, sizeof small, &at));
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(at, 5u);
  at = 0;
  EXPECT_FALSE(q7net_read_line("ab\r\n", small, 3, sizeof small, &at)) << "never reads at len";
}

TEST(ReplyFiles, LoadsAndDeletesAFileAndLeavesAMissingOneAlone) {
  q7f_test::TempDir folder;
  std::string path = folder.file("reply");
  ASSERT_TRUE(q7f_test::write_file(path, "hdr\r\n\r\n"));
  // After loading, the file reads back as empty, and a second load gives null, just as a null path
  // does.
  char *text = q7net_load_file(path.c_str());
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "hdr\r\n\r\n");
  std::free(text);
  EXPECT_EQ(q7f_test::read_file(path), "");
  EXPECT_EQ(q7net_load_file(path.c_str()), nullptr);
  EXPECT_EQ(q7net_load_file(nullptr), nullptr);
}

TEST(ReplyText, CopiesWithinTheBufferAndAlwaysTerminates) {
  char buffer[5] = "xxxx";
  // At most size - 1 bytes are copied and the result is always terminated, so a 5-byte buffer gets
  // "abcd". A null source gives an empty string.
  q7net_strcpy(buffer, "abcdefgh", sizeof buffer);
  EXPECT_STREQ(buffer, "abcd");
  q7net_strcpy(buffer, "ab", sizeof buffer);
  EXPECT_STREQ(buffer, "ab");
  q7net_strcpy(buffer, nullptr, sizeof buffer);
  EXPECT_STREQ(buffer, "");
}

}  // namespace
