// Tests of text measuring, drawing and wrapping. A grid bitmap font whose
// characters are all 8 pixels wide makes every width in these tests exact.
#include "q7f/text/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/font_fixtures.h"
#include "support/framework.h"

namespace {

using q7f_test::Canvas;
using q7f_test::Pixels;

// Draw colour for every text call in this file.
const ALLEGRO_COLOR WHITE = al_map_rgb(255, 255, 255);

// `font` loads grid.png directly and `sheet_font` loads it through grid.ini, so the drawing tests
// cover both engines. `store` is reused by every `wrap` call.
class Text : public q7f_test::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    ASSERT_TRUE(q7f_test::write_bitmap_font(dir.file("grid.png"), 8, 16));
    ASSERT_TRUE(q7f_test::write_file(dir.file("grid.ini"), "filename = grid.png\n"));
    font = q7f_load_font(dir.file("grid.png").c_str(), Q7F_FONT_TYPE_AUTO, 16, 0, false);
    sheet_font = q7f_load_font(dir.file("grid.ini").c_str(), Q7F_FONT_TYPE_AUTO, 16, 0, false);
    ASSERT_NE(font->data, nullptr);
    ASSERT_NE(sheet_font->data, nullptr);
  }
  void TearDown() override {
    q7f_destroy_font(font);
    q7f_destroy_font(sheet_font);
    FrameworkTest::TearDown();
  }
  // Fills `store` for font `f` and returns its lines as strings, each cut at its terminator.
  std::vector<std::string> wrap(Q7F_FONT *f, float width, float tab, const std::string &text) {
    q7f_create_text_line_data(&store, f, width, tab, text.c_str());
    return {&store.line[0], &store.line[0] + store.lines};
  }
  q7f_test::TempDir dir;
  Q7F_FONT *font = nullptr;
  Q7F_FONT *sheet_font = nullptr;
  Q7F_TEXT_LINE_DATA store{};
};

using Lines = std::vector<std::string>;

TEST_F(Text, WrapsAtSpacesAndNewlines) {
  struct Case {
    const char *text;
    float width, tab;
    Lines lines;
  };
  // Each character is 8 wide, so "hello world" is 88 and fits in 88 but not in 87. With tab 16 the
  // later lines get 48 - 16 = 32, too little for "bbb cc" (48) but enough for "bbb". In "one two
  // three four" at 60 with tab 10, "one two" (56) fits the first line, while later lines get 50
  // and take one word each. A newline stays at the end of its line.
  const Case cases[] = {
      {"hello world", 88, 0, {"hello world"}},  // exactly the limit: not broken
      {"hello world", 87, 0, {"hello", "world"}},
      {"ab cd", 24, 0, {"ab", "cd"}},  // "ab " fits, "ab c" does not: the space goes
      {"aaaaa bbb cc", 48, 0, {"aaaaa", "bbb cc"}},
      {"aaaaa bbb cc", 48, 16, {"aaaaa", "bbb", "cc"}},  // later lines have 16 less
      {"ab\ncd", 100, 0, {"ab\n", "cd"}},
      {"ab\n", 100, 0, {"ab\n", ""}},  // a final newline leaves an empty last line
      {"ab\n\ncd", 100, 0, {"ab\n", "\n", "cd"}},
      {"one two three four", 60, 10, {"one two", "three", "four"}},
      {"", 100, 0, {}},
      {"a verylongword b", 40, 0, {"a", "verylongword", "b"}},  // too long: a line of its own
      {"verylongword", 40, 0, {"verylongword"}},
      {"x  y", 8, 0, {"x", "", "y"}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(wrap(font, c.width, c.tab, c.text), c.lines) << '"' << c.text << "\" width " << c.width;
    // The store records the font and tab it was made with, whatever the text.
    EXPECT_EQ(store.font, font);
    EXPECT_EQ(store.tab, c.tab);
  }
}

// A 300-byte word is cut after 255 bytes, and 45 remain. Text after the 64th line is dropped, so
// 100 numbered lines keep "0\n" to "63\n".
TEST_F(Text, StoreLimitsCutLongWordsAndDropLinesBeyondSixtyFour) {
  const std::string word(300, 'x');
  EXPECT_EQ(wrap(font, 40, 0, word), (Lines{std::string(255, 'x'), std::string(45, 'x')}));
  EXPECT_EQ(wrap(font, 1e9f, 0, "a " + word), (Lines{"a", std::string(255, 'x'), std::string(45, 'x')}));
  // A cut never splits a character: 255 bytes would end inside the 128th "é".
  std::string accents, first, rest;
  for (int i = 0; i < 200; i++) accents += "\xc3\xa9";
  // Two bytes per "é": 254 bytes is 127 whole characters, the longest cut that fits.
  first = accents.substr(0, 254);
  rest = accents.substr(254);
  EXPECT_EQ(wrap(font, 1e9f, 0, accents), (Lines{first, rest}));
  std::string many;
  for (int i = 0; i < 100; i++) many += std::to_string(i) + "\n";
  const Lines lines = wrap(font, 100, 0, many);
  ASSERT_EQ(lines.size(), 64u);
  EXPECT_EQ(lines.front(), "0\n");
  EXPECT_EQ(lines.back(), "63\n");
}

// Random texts of words, spaces and newlines at awkward widths: the walk ends,
// the store holds, and no character other than a breaking space is lost.
TEST_F(Text, LayoutNeverOverrunsTheStoreNorLosesText) {
  // The canary bytes follow the store, so any write past its end changes them.
  struct Guarded {
    Q7F_TEXT_LINE_DATA store;
    unsigned char canary[64];
  };
  // A fixed seed makes every round repeatable.
  std::mt19937 random(1234);
  // `sizeof alphabet - 1` leaves out the terminator, so only the listed characters are picked.
  const char alphabet[] = "abcdefgh   \n\t";
  // The widths include negative and zero limits as well as one no text reaches.
  const float widths[] = {-10, 0, 1, 8, 17, 40, 100, 1e9f};
  for (int round = 0; round < 300; round++) {
    std::string text;
    const int length = static_cast<int>(random() % 900);
    for (int i = 0; i < length; i++) text += alphabet[random() % (sizeof alphabet - 1)];
    const float width = widths[random() % std::size(widths)];
    Guarded guarded;
    std::memset(guarded.canary, 0xA5, sizeof guarded.canary);
    q7f_create_text_line_data(&guarded.store, font, width, static_cast<float>(random() % 30), text.c_str());
    for (unsigned char byte : guarded.canary) ASSERT_EQ(byte, 0xA5);
    ASSERT_LE(guarded.store.lines, Q7F_TEXT_MAX_LINES);
    std::string kept, expected;
    for (int i = 0; i < guarded.store.lines; i++) {
      // Each line must end within its Q7F_TEXT_LINE_SIZE bytes.
      ASSERT_LT(strnlen(guarded.store.line[i], Q7F_TEXT_LINE_SIZE), static_cast<size_t>(Q7F_TEXT_LINE_SIZE));
      kept += guarded.store.line[i];
    }
    // Once the 64-line limit is reached the rest of the text is dropped, so the comparison would
    // fail without anything being wrong.
    if (guarded.store.lines == Q7F_TEXT_MAX_LINES) continue;
    // Breaking may drop spaces, so spaces are removed from both sides before comparing.
    for (char c : text) {
      if (c != ' ') expected += c;
    }
    kept.erase(std::remove(kept.begin(), kept.end(), ' '), kept.end());
    EXPECT_EQ(kept, expected) << "width " << width << " text \"" << text << '"';
  }
}

// A threaded load is not taken without an update, so while its engine is NONE every measure must
// be 0. A null font must also measure 0 and draw nothing.
TEST_F(Text, LoadingOrMissingFontMeasuresNothing) {
  Q7F_FONT *loading = q7f_load_font(dir.file("grid.ini").c_str(), Q7F_FONT_TYPE_AUTO, 16, 0, true);
  ASSERT_NE(loading, nullptr);
  if (loading->engine == &font_engine[Q7F_FONT_TYPE_NONE]) {
    EXPECT_EQ(q7f_get_text_width(loading, "Hello"), 0.0f);
    EXPECT_EQ(q7f_get_font_line_height(loading), 0.0f);
    EXPECT_EQ(q7f_get_glyph_advance(loading, 'a', 'b'), 0);
  }
  q7f_destroy_font(loading);
  EXPECT_EQ(q7f_get_text_width(nullptr, "Hello"), 0.0f);
  q7f_draw_text(nullptr, WHITE, 0, 0, 0, 0, "Hello");
}

// For each state of the caller's hold, neither call may change it. After the hold is released,
// "ab" must show its 2 x 8 x 16 pixels.
TEST_F(Text, EmptyTextLeavesDeferredDrawingAlone) {
  for (bool held : {false, true}) {
    Canvas canvas(64, 32);
    al_hold_bitmap_drawing(held);
    q7f_draw_text(font, WHITE, 0, 0, 0, 0, "");
    EXPECT_EQ(al_is_bitmap_drawing_held(), held);
    q7f_draw_text(font, WHITE, 0, 0, 0, 0, "ab");
    EXPECT_EQ(al_is_bitmap_drawing_held(), held) << "a caller's hold is kept, ours is released";
    al_hold_bitmap_drawing(false);
    EXPECT_EQ(q7f_test::visible_pixels(canvas.pixels()), 2 * 8 * 16);
  }
}

// With a wrap width of 24, "ab cd" breaks into two lines. The scale of 3 and right alignment are
// ignored, so "ab" starts at x 40 in rows 4-20. "cd" starts 10 further right, at 50, in rows
// 20-36, and four characters show 4 x 128 pixels. The formatted call must draw the same pixels.
TEST_F(Text, WrappedTextIgnoresScaleAndAlignmentAndIndentsLaterLines) {
  for (Q7F_FONT *f : {font, sheet_font}) {
    Canvas canvas(256, 128);
    q7f_draw_scaled_multiline_text(f, WHITE, 40, 4, 0, 3.0f, 24, 10, Q7F_FONT_ALIGN_RIGHT, "ab cd");
    const Pixels wrapped = canvas.pixels();
    EXPECT_EQ(q7f_test::leftmost_visible(wrapped, 4, 20), 40);
    EXPECT_EQ(q7f_test::leftmost_visible(wrapped, 20, 36), 50);
    EXPECT_EQ(q7f_test::visible_pixels(wrapped), 4 * 8 * 16);
    canvas.clear();
    q7f_draw_multiline_textf(f, WHITE, 40, 4, 0, 24, 10, 0, "%s %s", "ab", "cd");
    EXPECT_TRUE(canvas.pixels() == wrapped);
  }
}

// A wrap width of 0 or below leaves the text on one line and keeps scale and alignment.
// Right-aligned, "ab" (16 wide) starts at 100 - 16 = 84. At scale 2 it is 32 wide, so centred it
// also starts at 84.
TEST_F(Text, UnwrappedTextHonoursScaleAndAlignment) {
  struct Case {
    float scale;
    int flags;
    int left, visible;
  };
  constexpr Case cases[] = {
      {1, 0, 100, 2 * 8 * 16},
      {1, Q7F_FONT_ALIGN_RIGHT, 84, 2 * 8 * 16},
      {2, Q7F_FONT_ALIGN_CENTER, 84, -1},  // filtered edges: count not exact
  };
  for (const Case &c : cases) {
    for (float width : {0.0f, -5.0f}) {
      Canvas canvas(256, 128);
      q7f_draw_scaled_multiline_text(sheet_font, WHITE, 100, 4, 0, c.scale, width, 0, c.flags, "ab");
      const Pixels p = canvas.pixels();
      EXPECT_EQ(q7f_test::leftmost_visible(p, 0, 128), c.left) << c.scale << " " << c.flags;
      if (c.visible >= 0) {
        EXPECT_EQ(q7f_test::visible_pixels(p), c.visible) << c.scale << " " << c.flags;
      }
    }
  }
}

// The formatted text must draw exactly like the same text passed already formatted. A
// 5000-character argument must be cut at the buffer without the call failing.
TEST_F(Text, FormattedTextIsCutAtTheBufferAndDrawnLikePlainText) {
  Canvas canvas(256, 64);
  q7f_draw_textf(font, WHITE, 0, 0, 0, 0, "%d-%s", 42, "x");
  const Pixels formatted = canvas.pixels();
  canvas.clear();
  q7f_draw_text(font, WHITE, 0, 0, 0, 0, "42-x");
  EXPECT_TRUE(canvas.pixels() == formatted);
  const std::string huge(5000, 'w');
  q7f_draw_textf(font, WHITE, 0, 0, 0, 0, "%s", huge.c_str());
}

}  // namespace
