// Tests of glyph-sheet generation: cell sizes and outline rounds, the sheet
// growing when the cells do not fit, grey-to-alpha conversion, the export
// and sources that cannot be read.
#include "q7f/text/font_generator.h"

#include <gtest/gtest.h>

#include <allegro5/allegro_ttf.h>

#include "support/font_fixtures.h"
#include "support/images.h"
#include "support/framework.h"

namespace {

using q7f_test::Pixels;
using q7f_test::TempDir;

// Each test gets a fresh temporary directory in `dir`, so files written by one test, such as
// grid.png, never reach another.
class FontGenerator : public q7f_test::FrameworkTest {
 protected:
  // Writes a grid bitmap font with the given cell size to grid.png and returns its path. A failed
  // write is only recorded, so the caller's `ASSERT_NE(font, nullptr)` is what stops the test.
  std::string bitmap_font(int cell_w, int cell_h) {
    std::string path = dir.file("grid.png");
    EXPECT_TRUE(q7f_test::write_bitmap_font(path, cell_w, cell_h));
    return path;
  }
  TempDir dir;
};

// Outline colour passed to every `generate_font` call in this file; OUTLINE_RED is the packed
// pixel that colour should produce in a cell.
const ALLEGRO_COLOR RED = al_map_rgb(255, 0, 0);

constexpr uint32_t OUTLINE_RED = q7f_test::rgba(255, 0, 0, 255);
constexpr uint32_t OPAQUE_WHITE = q7f_test::rgba(255, 255, 255, 255);

// Solid 8 x 16 block characters make every pixel of a cell predictable.
TEST_F(FontGenerator, CellsLeaveRoomForTheOutlineAndDrawTheCharacterInsideIt) {
  // `outline` and `multiplier` go to `generate_font`. `rect_w` and `rect_h` are the expected cell
  // size. `kept_outline` is the value the font stores in `outline`.
  struct Case {
    float outline, multiplier;
    int rect_w, rect_h;
    int outline_px;  // outline columns left of the character; -1: not checked
    float kept_outline;
  };
  // Cell side = character side + margin - 1, where margin is 4 plus twice the outline thickness in
  // sheet pixels (outline x multiplier, a fraction counting as a whole round). For example, 1.5 x
  // 2 gives 3 pixels and margin 4 + 6 = 10, so the cell is 8 + 10 - 1 = 17 wide and 16 + 10 - 1 =
  // 25 high.
  constexpr Case cases[] = {
      {0.0f, 1.0f, 11, 19, 0, 0.0f},   // margin 4
      {1.5f, 2.0f, 17, 25, 3, 1.5f},   // t = 3: three whole rounds, margin 10
      {1.0f, 1.0f, 13, 21, 1, 1.0f},   // one round, margin 6
      {0.5f, 1.0f, 13, 21, -1, 0.5f},  // one fractional round, character at 1.5
      {1e9f, 2.0f, 43, 51, 16, 8.0f},  // drawn 16 sheet pixels thick, margin 36
  };
  // One 8 x 16 grid font serves every case; only the outline and multiplier change.
  const std::string path = bitmap_font(8, 16);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "outline " << c.outline << " x " << c.multiplier);
    Q7F_GENERATED_FONT *font = generate_font(path.c_str(), 16, c.multiplier, c.outline, RED);
    ASSERT_NE(font, nullptr);
    // Glyphs are indexed by character code; 'A' is one of the solid blocks.
    const Q7F_FONT_GLYPH &a = font->glyph['A'];
    EXPECT_EQ(a.width, c.rect_w);
    EXPECT_EQ(a.height, c.rect_h);
    EXPECT_EQ(al_get_bitmap_width(a.bitmap), c.rect_w);
    // The sheet is drawn `multiplier` times larger and shrunk back by `scale` when drawn, so 2.0
    // gives 0.5.
    EXPECT_FLOAT_EQ(font->scale, 1.0f / c.multiplier);
    EXPECT_FLOAT_EQ(font->outline, c.kept_outline);
    // The character starts `outline_px` pixels in, so row `outline_px + 8` crosses the middle of
    // its 16 rows. Along that row: `outline_px` red columns, 8 white ones, `outline_px` red again,
    // then clear up to `rect_w`. For outline 3 that is x 0-2 red, 3-10 white, 11-13 red and 14-16
    // clear.
    if (c.outline_px >= 0) {
      const Pixels p = q7f_test::pixels_of(a.bitmap);
      const int row = c.outline_px + 8;
      for (int x = 0; x < c.outline_px; x++) EXPECT_EQ(p.at(x, row), OUTLINE_RED) << "x " << x;
      for (int x = c.outline_px; x < c.outline_px + 8; x++)
        EXPECT_EQ(p.at(x, row), OPAQUE_WHITE) << "x " << x;
      for (int x = c.outline_px + 8; x < c.outline_px * 2 + 8; x++)
        EXPECT_EQ(p.at(x, row), OUTLINE_RED) << "x " << x;
      for (int x = c.outline_px * 2 + 8; x < c.rect_w; x++) EXPECT_EQ(p.alpha(x, row), 0) << "x " << x;
    }
    // Each case frees its font before the next one generates another.
    destroy_font_old(font);
  }
}

// For sources with no outline, the test expects a square sheet of exactly 256, 512 or 1024 pixels
// as the cell size doubles. It also checks that every glyph is a sub-bitmap of that sheet lying
// wholly inside it.
TEST_F(FontGenerator, SheetGrowsUntilEveryCellFitsAndCellsStayOnIt) {
  struct Case {
    int cell_w, cell_h;
    float outline;
    int sheet;
  };
  constexpr Case cases[] = {
      {8, 16, 0.0f, 256},
      {16, 32, 0.0f, 512},
      {32, 64, 0.0f, 1024},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.cell_w << " x " << c.cell_h << " outline " << c.outline);
    // Each case rewrites grid.png at its own cell size, replacing the previous case's file.
    const std::string path = bitmap_font(c.cell_w, c.cell_h);
    Q7F_GENERATED_FONT *font = generate_font(path.c_str(), 16, 1.0f, c.outline, RED);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(al_get_bitmap_width(font->sheet), c.sheet);
    EXPECT_EQ(al_get_bitmap_height(font->sheet), c.sheet);
    // Every code from 0 to Q7F_FONT_GLYPHS - 1 must have a cell, not just the printable ones.
    for (int code = 0; code < Q7F_FONT_GLYPHS; code++) {
      const Q7F_FONT_GLYPH &g = font->glyph[code];
      ASSERT_NE(g.bitmap, nullptr) << code;
      EXPECT_EQ(al_get_parent_bitmap(g.bitmap), font->sheet) << code;
      // No cell may start on the sheet's top row or left column.
      EXPECT_GE(g.x, 1);
      EXPECT_GE(g.y, 1);
      // The right and bottom edges may reach the sheet edge but not pass it.
      EXPECT_LE(g.x + g.width, c.sheet) << code;
      EXPECT_LE(g.y + g.height, c.sheet) << code;
    }
    destroy_font_old(font);
  }
}

// The capitalised extension checks that a TrueType source is recognised whatever the case of its
// extension. The reference font is loaded at 16 x 2 = 32, the size the generator should render at.
TEST_F(FontGenerator, TrueTypeSourceIsRenderedAtSizeTimesMultiplier) {
  ASSERT_TRUE(q7f_test::link_system_ttf(dir.file("dot.TTF")));
  ALLEGRO_FONT *reference = al_load_ttf_font(q7f_test::SYSTEM_TTF, 32, 0);
  ASSERT_NE(reference, nullptr);
  Q7F_GENERATED_FONT *font = generate_font(dir.file("dot.TTF").c_str(), 16, 2.0f, 0.0f, RED);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(al_get_font_line_height(font->font), al_get_font_line_height(reference));
  // With no outline the margin is 4, so the cell is the reference width plus 3, as in the 8 + 4 -
  // 1 = 11 of the bitmap case.
  EXPECT_EQ(font->glyph['M'].width, al_get_text_width(reference, "M") + 4 - 1);
  EXPECT_EQ(font->glyph['M'].height, al_get_font_line_height(reference) + 4 - 1);
  EXPECT_GT(q7f_test::visible_pixels(q7f_test::pixels_of(font->glyph['M'].bitmap)), 0);
  EXPECT_FLOAT_EQ(font->scale, 0.5f);
  EXPECT_FLOAT_EQ(font->size_multiplier, 2.0f);
  destroy_font_old(font);
  al_destroy_font(reference);
}

// Text draws only each cell's ink box: a box that cut off a visible pixel
// would clip the character or its outline.
TEST_F(FontGenerator, TheInkBoxHoldsEveryVisiblePixelOfTheCell) {
  // An outline of 1 widens each cell, so the ink box must also take in the outline pixels around
  // the character.
  ASSERT_TRUE(q7f_test::link_system_ttf(dir.file("dot.ttf")));
  Q7F_GENERATED_FONT *font = generate_font(dir.file("dot.ttf").c_str(), 16, 1.0f, 1.0f, RED);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->glyph[' '].ink_width, 0) << "a blank draws nothing";
  // Every printable ASCII character after the space must have an ink box lying inside its cell. No
  // pixel with nonzero alpha may lie outside that box.
  for (int c = '!'; c <= '~'; c++) {
    SCOPED_TRACE(static_cast<char>(c));
    const Q7F_FONT_GLYPH &g = font->glyph[c];
    ASSERT_GT(g.ink_width, 0);
    EXPECT_GE(g.ink_x, 0);
    EXPECT_GE(g.ink_y, 0);
    EXPECT_LE(g.ink_x + g.ink_width, g.width);
    EXPECT_LE(g.ink_y + g.ink_height, g.height);
    const q7f_test::Pixels p = q7f_test::pixels_of(g.bitmap);
    int outside = 0;
    for (int y = 0; y < p.height; y++) {
      for (int x = 0; x < p.width; x++) {
        bool inside = x >= g.ink_x && x < g.ink_x + g.ink_width && y >= g.ink_y && y < g.ink_y + g.ink_height;
        if (!inside && p.alpha(x, y) != 0) outside++;
      }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_LT(g.ink_width * g.ink_height, g.width * g.height) << "the margins are left out";
  }
  destroy_font_old(font);
}

// Each source below must give null: missing files, files whose contents are not a font or image,
// and a readable TrueType file with a multiplier of zero or below.
TEST_F(FontGenerator, UnreadableSourcesAndBadMultipliersGiveNull) {
  ASSERT_TRUE(q7f_test::write_file(dir.file("corrupt.ttf"), "not a font at all"));
  ASSERT_TRUE(q7f_test::write_file(dir.file("corrupt.png"), "not an image"));
  ASSERT_TRUE(q7f_test::link_system_ttf(dir.file("dot.ttf")));
  struct Case {
    const char *name;
    float multiplier;
  };
  const Case cases[] = {
      {"missing.ttf", 1.0f}, {"missing.png", 1.0f}, {"corrupt.ttf", 1.0f},
      {"corrupt.png", 1.0f}, {"dot.ttf", 0.0f},     {"dot.ttf", -2.0f},
  };
  for (const Case &c : cases) {
    // The outline is 0 in every call, so only the source or the multiplier can cause the failure.
    EXPECT_EQ(generate_font(dir.file(c.name).c_str(), 16, c.multiplier, 0.0f, RED), nullptr) << c.name;
  }
  EXPECT_EQ(generate_font(nullptr, 16, 1.0f, 0.0f, RED), nullptr);
}

// Each case is one input pixel and the pixel expected after conversion. Magenta in any alpha
// becomes fully clear, and alpha-0 pixels and yellow stay as they are. Any other pixel becomes its
// red value in all four channels; for example, (200, 50, 7) gives 200 everywhere and black gives
// 0.
TEST_F(FontGenerator, GreyToAlphaKeepsBordersAndTurnsGreyIntoWhiteOpacity) {
  struct Case {
    unsigned char in[4];
    unsigned char out[4];
  };
  constexpr Case cases[] = {
      {{255, 0, 255, 255}, {0, 0, 0, 0}},        // magenta background
      {{255, 0, 255, 100}, {0, 0, 0, 0}},        // magenta whatever its alpha
      {{10, 20, 30, 0}, {10, 20, 30, 0}},        // transparent stays
      {{255, 255, 0, 255}, {255, 255, 0, 255}},  // yellow cell border stays
      {{128, 128, 128, 255}, {128, 128, 128, 128}},
      {{200, 50, 7, 255}, {200, 200, 200, 200}},  // red decides
      {{255, 255, 255, 255}, {255, 255, 255, 255}},
      {{0, 0, 0, 255}, {0, 0, 0, 0}},
  };
  // Each case fills one column of a bitmap two rows high, so column `i` holds case `i`.
  const int count = static_cast<int>(std::size(cases));
  // The conversion runs on a memory bitmap and on a video bitmap, since the two are locked and
  // stored differently.
  for (int flags : {ALLEGRO_MEMORY_BITMAP, ALLEGRO_VIDEO_BITMAP}) {
    SCOPED_TRACE(flags == ALLEGRO_MEMORY_BITMAP ? "memory" : "video");
    ALLEGRO_STATE state;
    // Saves the new-bitmap parameters and the target, so the flags and format set here do not
    // carry over to bitmaps created later in the test.
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS | ALLEGRO_STATE_TARGET_BITMAP);
    al_set_new_bitmap_flags(flags);
    // A fixed 8-bit-per-channel format makes the stored bytes equal the case values exactly.
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888);
    ALLEGRO_BITMAP *bitmap = al_create_bitmap(count, 2);
    ASSERT_NE(bitmap, nullptr);
    al_set_target_bitmap(bitmap);
    al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_WRITEONLY);
    for (int i = 0; i < count; i++)
      for (int y = 0; y < 2; y++)
        al_put_pixel(i, y, al_map_rgba(cases[i].in[0], cases[i].in[1], cases[i].in[2], cases[i].in[3]));
    al_unlock_bitmap(bitmap);
    al_restore_state(&state);
    // The target as it stands before the conversion, to check below that the conversion puts it
    // back.
    ALLEGRO_BITMAP *target = al_get_target_bitmap();

    convert_grey_to_alpha(bitmap);
    const Pixels p = q7f_test::pixels_of(bitmap);
    for (int i = 0; i < count; i++) {
      for (int y = 0; y < 2; y++) {
        const unsigned char *o = cases[i].out;
        EXPECT_EQ(p.at(i, y), q7f_test::rgba(o[0], o[1], o[2], o[3])) << "case " << i;
      }
    }
    EXPECT_EQ(al_get_target_bitmap(), target) << "the target is restored";
    al_destroy_bitmap(bitmap);
  }
  // A null bitmap must simply return.
  convert_grey_to_alpha(nullptr);
}

// Saving writes export.png and a table named export.ini beside it. The table holds the scale under
// [Settings] and one "glyph N" section per character with the cell's position and size.
TEST_F(FontGenerator, SaveWritesTheSheetAndTheGlyphTableBesideIt) {
  Q7F_GENERATED_FONT *font = generate_font(bitmap_font(8, 16).c_str(), 16, 2.0f, 0.0f, RED);
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(q7f_save_font(font, dir.file("export.png").c_str()));
  ALLEGRO_BITMAP *sheet = al_load_bitmap(dir.file("export.png").c_str());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(al_get_bitmap_width(sheet), al_get_bitmap_width(font->sheet));
  al_destroy_bitmap(sheet);
  ALLEGRO_CONFIG *table = al_load_config_file(dir.file("export.ini").c_str());
  ASSERT_NE(table, nullptr);
  // The scale is written with six decimals, so multiplier 2 gives "0.500000".
  EXPECT_STREQ(al_get_config_value(table, "Settings", "scale"), "0.500000");
  // Samples the lowest code, a letter and code 255 rather than every section.
  for (int code : {0, int{'A'}, 255}) {
    char section[32];
    std::snprintf(section, sizeof section, "glyph %d", code);
    const Q7F_FONT_GLYPH &g = font->glyph[code];
    EXPECT_EQ(std::to_string(g.x), al_get_config_value(table, section, "x"));
    EXPECT_EQ(std::to_string(g.y), al_get_config_value(table, section, "y"));
    EXPECT_EQ(std::to_string(g.width), al_get_config_value(table, section, "width"));
    EXPECT_EQ(std::to_string(g.height), al_get_config_value(table, section, "height"));
  }
  al_destroy_config(table);
  destroy_font_old(font);
  // A null font writes nothing and reports failure.
  EXPECT_FALSE(q7f_save_font(nullptr, dir.file("none.png").c_str()));
}

}  // namespace
