// Tests of font handles and engines: definition files and their sections,
// engine choice, failed and threaded loads, the framework engine's drawing,
// and fonts surviving the loss of the display.
#include "q7f/text/font.h"

#include <gtest/gtest.h>

#include <allegro5/allegro_ttf.h>

#include "q7f/graphics/resource.h"
#include "q7f/text/text.h"
#include "q7f/core/view.h"
#include "support/font_fixtures.h"
#include "support/images.h"
#include "support/framework.h"

namespace {

using q7f_test::Canvas;
using q7f_test::Pixels;

// Draw colour for every text call in this file.
const ALLEGRO_COLOR WHITE = al_map_rgb(255, 255, 255);

// Before each test, dot.ttf is linked to the system TrueType font and an 8 x 16 grid.png is
// written. Definitions written into the same directory can then name either file by its bare name.
class Font : public q7f_test::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    ASSERT_TRUE(q7f_test::link_system_ttf(dir.file("dot.ttf")));
    ASSERT_TRUE(q7f_test::write_bitmap_font(dir.file("grid.png"), 8, 16));
  }
  // Writes `text` under `name` in the test directory and returns the full path; writing the same
  // name again replaces the contents.
  std::string definition(const std::string &name, const std::string &text) {
    EXPECT_TRUE(q7f_test::write_file(dir.file(name), text));
    return dir.file(name);
  }
  q7f_test::TempDir dir;
};

// Valid only for fonts whose engine is the Q7F one; the tests call it only on fonts loaded from a
// definition.
Q7F_GENERATED_FONT *generated(Q7F_FONT *font) { return static_cast<Q7F_GENERATED_FONT *>(font->data); }

// Draws "Hi" at (4, 4) on a fresh 128 x 64 canvas; true if any pixel is visible.
bool draws_something(Q7F_FONT *font) {
  Canvas canvas(128, 64);
  q7f_draw_text(font, WHITE, 4, 4, 0, 0, "Hi");
  return q7f_test::visible_pixels(canvas.pixels()) > 0;
}

// Without a suffix, keys come from the file's top, before any section, and [Font] fills what is
// missing there; in the third case the top-level outline 2 beats [Font]'s 5. A "#Big" suffix makes
// [Big] come first, and text after a second '#' is ignored. Scale defaults to 1 / multiplier, so
// multiplier 2 gives 0.5 unless a scale is given.
TEST_F(Font, DefinitionKeysComeFromTheNamedSectionThenFromFont) {
  struct Case {
    const char *text;
    const char *suffix;
    float outline, multiplier, scale;
  };
  const Case cases[] = {
      {"filename = dot.ttf\n", "", 0.0f, 1.0f, 1.0f},
      {"filename = dot.TTF\n", "", 0.0f, 1.0f, 1.0f},
      {"outline = 2\n[Font]\nfilename = dot.ttf\noutline = 5\n", "", 2.0f, 1.0f, 1.0f},
      {"[Big]\nsize_multiplier = 2\n[Font]\nfilename = dot.ttf\noutline = 1\n", "#Big", 1.0f, 2.0f, 0.5f},
      {"[Big]\nsize_multiplier = 2\n[Font]\nfilename = dot.ttf\n", "#Big#ignored", 0.0f, 2.0f, 0.5f},
      {"[Font]\nfilename = dot.ttf\nsize_multiplier = 3\nscale = 0.25\n", "", 0.0f, 3.0f, 0.25f},
      // Values that make no sense fall back to the defaults.
      {"filename = dot.ttf\nsize_multiplier = -1\noutline = -3\nscale = 0\n", "", 0.0f, 1.0f, 1.0f},
      {"filename = dot.ttf\nsize_multiplier = many\noutline = thick\n", "", 0.0f, 1.0f, 1.0f},
  };
  // The capitalised extension needs its own link.
  ASSERT_TRUE(q7f_test::link_system_ttf(dir.file("dot.TTF")));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // The suffix follows the file name; font.ini itself is rewritten by each case.
    const std::string path = definition("font.ini", c.text) + c.suffix;
    Q7F_FONT *font = q7f_load_font(path.c_str(), Q7F_FONT_TYPE_AUTO, 12, 0, false);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->data, nullptr);
    // A definition file gives the Q7F engine even with Q7F_FONT_TYPE_AUTO.
    EXPECT_EQ(font->type, Q7F_FONT_TYPE_Q7F);
    EXPECT_EQ(font->engine, &font_engine[Q7F_FONT_TYPE_Q7F]);
    EXPECT_FLOAT_EQ(generated(font)->outline, c.outline);
    EXPECT_FLOAT_EQ(generated(font)->size_multiplier, c.multiplier);
    EXPECT_FLOAT_EQ(generated(font)->scale, c.scale);
    q7f_destroy_font(font);
  }
}

// With outline 1 at multiplier 1, column 0 of the cell is the single outline column, and row 8
// lies within the character's rows.
TEST_F(Font, OutlineColourIsReadAsHtml) {
  const std::string path = definition("red.ini", "filename = grid.png\noutline = 1\noutline_color = #ff0000\n");
  Q7F_FONT *font = q7f_load_font(path.c_str(), Q7F_FONT_TYPE_AUTO, 12, 0, false);
  ASSERT_NE(font->data, nullptr);
  const Pixels p = q7f_test::pixels_of(generated(font)->glyph['A'].bitmap);
  EXPECT_EQ(p.at(0, 8), q7f_test::rgba(255, 0, 0, 255));
  q7f_destroy_font(font);
}

// A definition without a filename, with a missing or corrupt source, or left empty must still give
// a handle, as must absent or unreadable direct paths. Each is loaded both directly and on a
// thread, and each handle must be left with no data, the NONE engine, zero measures and a draw
// that does nothing.
TEST_F(Font, BadDefinitionsAndSourcesLeaveAFailedFont) {
  ASSERT_TRUE(q7f_test::write_file(dir.file("corrupt.ttf"), "garbage, not a TrueType font"));
  const std::string paths[] = {
      definition("no_filename.ini", "outline = 1\n[Font]\nsize_multiplier = 2\n"),
      definition("missing.ini", "filename = nowhere.ttf\n"),
      definition("corrupt.ini", "filename = corrupt.ttf\n"),
      definition("empty.ini", ""),
      dir.file("absent.ini"),
      dir.file("absent.ttf"),
      dir.file("corrupt.ttf"),
      dir.file("no_font_at_all.png"),
  };
  for (const std::string &path : paths) {
    for (bool threaded : {false, true}) {
      SCOPED_TRACE(path + (threaded ? " threaded" : ""));
      Q7F_FONT *font = q7f_load_font(path.c_str(), Q7F_FONT_TYPE_AUTO, 12, 0, threaded);
      ASSERT_NE(font, nullptr);
      // Waits until the loader is ready or reports it is no longer loading, whichever comes first.
      q7f_object_loading(font->loader);
      while (!q7f_object_ready(font->loader) && q7f_object_loading(font->loader)) al_rest(0.001);
      // A failed load stays failed: a second update must also return false.
      EXPECT_FALSE(q7f_update_font(font));
      EXPECT_FALSE(q7f_update_font(font));
      EXPECT_EQ(font->engine, &font_engine[Q7F_FONT_TYPE_NONE]);
      EXPECT_EQ(font->data, nullptr);
      EXPECT_EQ(q7f_get_text_width(font, "Hello"), 0.0f);
      EXPECT_EQ(q7f_get_font_line_height(font), 0.0f);
      // Drawing with a failed font must return without drawing.
      q7f_draw_text(font, WHITE, 0, 0, 0, 0, "Hello");
      q7f_destroy_font(font);
    }
  }
  // The data loaders reject a null path, an unknown font type (7) and a null stream.
  EXPECT_EQ(q7f_load_font_data(nullptr, Q7F_FONT_TYPE_AUTO, 12, 0), nullptr);
  EXPECT_EQ(q7f_load_font_data(dir.file("dot.ttf").c_str(), 7, 12, 0), nullptr);
  EXPECT_EQ(q7f_load_font_data_f(dir.file("dot.ttf").c_str(), nullptr, 0, 12, 0), nullptr);
}

// Asking for the Q7F type does not help a direct .ttf or .png path: both get the ALLEGRO engine,
// and only a definition gives Q7F.
TEST_F(Font, PathChoosesTheEngine) {
  Q7F_FONT *ttf = q7f_load_font(dir.file("dot.ttf").c_str(), Q7F_FONT_TYPE_Q7F, 16, 0, false);
  Q7F_FONT *grid = q7f_load_font(dir.file("grid.png").c_str(), Q7F_FONT_TYPE_Q7F, 16, 0, false);
  ASSERT_NE(ttf->data, nullptr);
  ASSERT_NE(grid->data, nullptr);
  EXPECT_EQ(ttf->engine, &font_engine[Q7F_FONT_TYPE_ALLEGRO]);
  EXPECT_EQ(grid->engine, &font_engine[Q7F_FONT_TYPE_ALLEGRO]);
  // Five 8-pixel grid characters: 5 x 8 = 40.
  EXPECT_EQ(q7f_get_text_width(grid, "Hello"), 40.0f);
  EXPECT_EQ(q7f_get_font_line_height(grid), 16.0f);
  EXPECT_TRUE(q7f_update_font(ttf));
  q7f_destroy_font(ttf);
  q7f_destroy_font(grid);
}

// Size 14 at multiplier 2 renders at 28, the size of the reference font. The width and line height
// are the reference's values halved and then truncated to whole pixels. For example, a 28-pixel
// width of 171 would measure 85, while `old_get_text_width` would return 85.5.
TEST_F(Font, MultiplierTwoRendersLargerAndMeasuresAtHalfScale) {
  ALLEGRO_FONT *big = al_load_ttf_font(q7f_test::SYSTEM_TTF, 28, 0);
  ASSERT_NE(big, nullptr);
  const std::string path = definition("x2.ini", "filename = dot.ttf\nsize_multiplier = 2\n");
  Q7F_FONT *font = q7f_load_font(path.c_str(), Q7F_FONT_TYPE_AUTO, 14, 0, false);
  ASSERT_NE(font->data, nullptr);
  const char *text = "Marblo 1234";
  EXPECT_EQ(q7f_get_text_width(font, text), static_cast<float>(static_cast<int>(al_get_text_width(big, text) * 0.5f)));
  EXPECT_EQ(q7f_get_font_line_height(font), static_cast<float>(static_cast<int>(al_get_font_line_height(big) * 0.5f)));
  EXPECT_FLOAT_EQ(old_get_text_width(font->data, text), al_get_text_width(big, text) * 0.5f);
  q7f_destroy_font(font);
  al_destroy_font(big);
}

// Before the threaded load finishes, and after it finishes but before it is taken, the font keeps
// the NONE engine and measures 0. Only `q7f_update_font` switches it to the Q7F engine. After
// that, the sheet it took is not a memory bitmap.
TEST_F(Font, ThreadedLoadIsInvisibleUntilUpdateMakesItReady) {
  const std::string path = definition("font.ini", "filename = dot.ttf\noutline = 1\n");
  Q7F_FONT *font = q7f_load_font(path.c_str(), Q7F_FONT_TYPE_AUTO, 16, 0, true);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->engine, &font_engine[Q7F_FONT_TYPE_NONE]);
  EXPECT_EQ(q7f_get_text_width(font, "Hello"), 0.0f);
  while (!q7f_object_ready(font->loader)) {
    EXPECT_EQ(q7f_get_text_width(font, "Hello"), 0.0f);
    al_rest(0.001);
  }
  EXPECT_EQ(q7f_get_text_width(font, "Hello"), 0.0f) << "finished but not yet taken";
  EXPECT_TRUE(q7f_update_font(font));
  EXPECT_EQ(font->engine, &font_engine[Q7F_FONT_TYPE_Q7F]);
  EXPECT_GT(q7f_get_text_width(font, "Hello"), 0.0f);
  // Updating a font already taken still reports success.
  EXPECT_TRUE(q7f_update_font(font));
  EXPECT_FALSE(al_get_bitmap_flags(generated(font)->sheet) & ALLEGRO_MEMORY_BITMAP);
  EXPECT_TRUE(draws_something(font));
  q7f_destroy_font(font);
}

// The display is lost and restored after the thread has finished but before the result is taken.
// The update must still produce data that draws.
TEST_F(Font, ThreadedFontTakenAfterADisplayReloadUsesTheReloadedData) {
  const std::string path = definition("font.ini", "filename = dot.ttf\n");
  Q7F_FONT *font = q7f_load_font(path.c_str(), Q7F_FONT_TYPE_AUTO, 16, 0, true);
  while (!q7f_object_ready(font->loader)) al_rest(0.001);
  q7f_unload_resources();
  q7f_reload_resources();
  ASSERT_TRUE(q7f_update_font(font));
  ASSERT_NE(font->data, nullptr);
  EXPECT_TRUE(draws_something(font));
  q7f_destroy_font(font);
}

// `_q7f_resources` must be back to its earlier count once a font destroyed mid-load is gone, so
// nothing the loader made may be left behind.
TEST_F(Font, DestroyingAFontWhileItLoadsWaitsAndFreesEverything) {
  const std::string path = definition("font.ini", "filename = dot.ttf\n");
  const int before = _q7f_resources;
  Q7F_FONT *font = q7f_load_font(path.c_str(), Q7F_FONT_TYPE_AUTO, 16, 0, true);
  q7f_destroy_font(font);
  EXPECT_EQ(_q7f_resources, before);
  q7f_destroy_font(nullptr);
}

// The framework engine draws from the sheet: check it against its own measures.
class FrameworkEngine : public Font {
 protected:
  // Loads the grid through a definition, so every test of this fixture uses the Q7F engine and its
  // generated sheet at size 16.
  void SetUp() override {
    Font::SetUp();
    font = q7f_load_font(definition("grid.ini", "filename = grid.png\n").c_str(), Q7F_FONT_TYPE_AUTO, 16, 0, false);
    ASSERT_NE(font->data, nullptr);
  }
  void TearDown() override {
    q7f_destroy_font(font);
    Font::TearDown();
  }
  // Draws at (x, 8) at depth `z` with the given flags on a fresh 256 x 64 canvas, and returns the
  // pixels.
  Pixels draw(float x, float z, int flags, const char *text) {
    Canvas canvas(256, 64);
    q7f_draw_text(font, WHITE, x, 8, z, flags, text);
    return canvas.pixels();
  }
  Q7F_FONT *font = nullptr;
};

TEST_F(FrameworkEngine, NewlineNeitherDrawsNorAdvances) {
  EXPECT_EQ(draw(10, 0, 0, "A\nB"), draw(10, 0, 0, "AB"));
}

// Drawn at x = 100, left-aligned text starts at 100, right-aligned at 100 - 32 = 68 and centred at
// 100 - 16 = 84. With both flags set it stays centred at 84.
TEST_F(FrameworkEngine, FlagsPlaceTheTextAndCentringWins) {
  struct Case {
    int flags;
    int left;
  };
  // "ABCD" is 32 pixels wide.
  constexpr Case cases[] = {
      {0, 100},
      {Q7F_FONT_ALIGN_RIGHT, 68},
      {Q7F_FONT_ALIGN_CENTER, 84},
      {Q7F_FONT_ALIGN_CENTER | Q7F_FONT_ALIGN_RIGHT, 84},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(q7f_test::leftmost_visible(draw(100, 0, c.flags, "ABCD"), 0, 64), c.left) << c.flags;
  }
}

// Depth -virtual_width is where the eye is taken to sit, so text there or further back must not
// appear at all.
TEST_F(FrameworkEngine, NothingIsDrawnAtOrBehindTheEye) {
  const float eye = -static_cast<float>(q7f_current_view->virtual_width);
  EXPECT_EQ(q7f_test::visible_pixels(draw(10, eye, 0, "AB")), 0);
  EXPECT_EQ(q7f_test::visible_pixels(draw(10, eye - 5, 0, "AB")), 0);
  EXPECT_GT(q7f_test::visible_pixels(draw(10, 0, 0, "AB")), 0);
  // Further away the text is smaller.
  EXPECT_LT(q7f_test::visible_pixels(draw(10, 100, 0, "AB")), q7f_test::visible_pixels(draw(10, 0, 0, "AB")));
}

// The advance from 'A' to 'B' and the width of 'A' are both 11, the cell width 8 + 4 - 1 of the
// sheet. Code 300 is past the glyph table, so its dimensions are refused.
TEST_F(FrameworkEngine, GlyphOperationsUseTheSheet) {
  EXPECT_EQ(q7f_get_glyph_advance(font, 'A', 'B'), 11);
  EXPECT_EQ(font->engine->get_glyph_width(font->data, 'A'), 11);
  int unused = 0;
  EXPECT_TRUE(font->engine->get_glyph_dimensions(font->data, 'A', &unused, &unused, &unused, &unused));
  EXPECT_FALSE(font->engine->get_glyph_dimensions(font->data, 300, &unused, &unused, &unused, &unused));
  Canvas canvas(64, 64);
  q7f_draw_glyph(font, WHITE, 3, 3, 0, 'A');
  EXPECT_EQ(q7f_test::leftmost_visible(canvas.pixels(), 0, 64), 3);
}

// Drawing after the display comes back must match drawing before it went.
TEST_F(Font, EveryFontComesBackAfterUnloadAndReloadAndDrawsTheSame) {
  // One font of each kind: an outlined definition at multiplier 2, a plain grid definition, a
  // direct TrueType path and a direct grid path.
  Q7F_FONT *fonts[] = {
      q7f_load_font(definition("outlined.ini", "filename = dot.ttf\noutline = 1\nsize_multiplier = 2\n").c_str(),
                    Q7F_FONT_TYPE_AUTO, 16, 0, false),
      q7f_load_font(definition("grid.ini", "filename = grid.png\n").c_str(), Q7F_FONT_TYPE_AUTO, 16, 0, false),
      q7f_load_font(dir.file("dot.ttf").c_str(), Q7F_FONT_TYPE_AUTO, 16, 0, false),
      q7f_load_font(dir.file("grid.png").c_str(), Q7F_FONT_TYPE_AUTO, 16, 0, false),
  };
  // Draws the same string with each font on its own row, 36 pixels apart, on a fresh canvas.
  auto frame = [&] {
    Canvas canvas(320, 160);
    for (int i = 0; i < 4; i++) q7f_draw_text(fonts[i], al_map_rgb(250, 200, 40), 4, 4 + 36.0f * i, 0, 0, "Marblo 42!");
    return canvas.pixels();
  };
  for (Q7F_FONT *font : fonts) ASSERT_NE(font->data, nullptr);
  const Pixels before = frame();
  EXPECT_GT(q7f_test::visible_pixels(before), 0);
  q7f_unload_resources();
  // Unloading clears every font's data, and reloading must rebuild it, so the second frame can be
  // compared pixel for pixel with the first.
  for (Q7F_FONT *font : fonts) EXPECT_EQ(font->data, nullptr);
  q7f_reload_resources();
  for (Q7F_FONT *font : fonts) EXPECT_NE(font->data, nullptr);
  EXPECT_TRUE(frame() == before);
  for (Q7F_FONT *font : fonts) q7f_destroy_font(font);
}

// The Q7F handler refuses a non-zero offset (10) and leaves the slot null. The allegro handler
// returns false when given an open stream. The Q7F handler fills the slot from a path at offset 0,
// and a call whose last argument is true empties the slot again.
TEST_F(Font, HandlersLoadAtOffsetsAsNothingAndKeepTheSlotWithAStream) {
  void *slot = nullptr;
  const std::string path = definition("font.ini", "filename = dot.ttf\n");
  EXPECT_FALSE(q7f_font_q7f_resource_handler_proc(&slot, nullptr, path.c_str(), 16, 0, 10, false));
  EXPECT_EQ(slot, nullptr);
  ALLEGRO_FILE *file = al_fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(q7f_font_allegro_resource_handler_proc(&slot, file, path.c_str(), 16, 0, 0, false));
  al_fclose(file);
  ASSERT_TRUE(q7f_font_q7f_resource_handler_proc(&slot, nullptr, path.c_str(), 16, 0, 0, false));
  EXPECT_NE(slot, nullptr);
  EXPECT_TRUE(q7f_font_q7f_resource_handler_proc(&slot, nullptr, nullptr, 0, 0, 0, true));
  EXPECT_EQ(slot, nullptr);
}

}  // namespace
