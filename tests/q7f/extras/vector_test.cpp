// Vector objects and fonts: building them, byte-exact files, hostile files,
// and drawing flat, extruded and as text against reference images.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <memory>
#include <string>

#include "q7f/extras/vector.h"
#include "q7f/core/view.h"
#include "support/format_files.h"
#include "support/framework.h"
#include "support/font_fixtures.h"
#include "support/images.h"
#include "support/reference_images.h"

namespace {

using q7f_test::Bytes;

// Lets unique_ptr hand objects to q7f_destroy_vector_object, so an ASSERT that returns early from
// a test still releases what it made.
struct ObjectDeleter {
  void operator()(Q7F_VECTOR_OBJECT *object) const { q7f_destroy_vector_object(object); }
};
using ObjectPtr = std::unique_ptr<Q7F_VECTOR_OBJECT, ObjectDeleter>;
// The same for fonts. make_font gives each character object to the font and never destroys it
// itself, so releasing the font is the only release those objects get.
struct FontDeleter {
  void operator()(Q7F_VECTOR_FONT *font) const { q7f_destroy_vector_font(font); }
};
using FontPtr = std::unique_ptr<Q7F_VECTOR_FONT, FontDeleter>;

ALLEGRO_COLOR rgb(int r, int g, int b) { return al_map_rgb(r, g, b); }

// A square 40 units wide at depth 0 in four colours, with a diagonal.
ObjectPtr make_square() {
  // Five segments, so a saved copy carries a count of 5. Only the diagonal leaves depth 0, ending
  // at z 20, so morphed and extruded drawings show depth. The third edge passes 2 as its last
  // argument where the rest pass 1.
  ObjectPtr o(q7f_create_vector_object());
  q7f_add_vector_segment(o.get(), 0, 0, 0, 40, 0, 0, rgb(255, 0, 0), 1);
  q7f_add_vector_segment(o.get(), 40, 0, 0, 40, 40, 0, rgb(0, 255, 0), 1);
  q7f_add_vector_segment(o.get(), 40, 40, 0, 0, 40, 0, rgb(0, 0, 255), 2);
  q7f_add_vector_segment(o.get(), 0, 40, 0, 0, 0, 0, rgb(255, 255, 0), 1);
  q7f_add_vector_segment(o.get(), 0, 0, 0, 40, 40, 20, rgb(255, 255, 255), 1);
  return o;
}

// Letters 'A', 'B' and 'L' of 10 x 16 units, 14 units apart.
FontPtr make_font() {
  // One line of a glyph, tagged with the letter it belongs to; its z values are added as 0.
  struct Stroke {
    char c;
    float x1, y1, x2, y2;
  };
  // Three strokes for A, five for B and two for L; the largest y among them is 16.
  constexpr Stroke strokes[] = {
      {'A', 0, 16, 5, 0},  {'A', 5, 0, 10, 16}, {'A', 2, 9, 8, 9},   {'B', 0, 0, 0, 16},  {'B', 0, 0, 8, 2},
      {'B', 8, 2, 0, 8},   {'B', 0, 8, 10, 12}, {'B', 10, 12, 0, 16}, {'L', 0, 0, 0, 16}, {'L', 0, 16, 10, 16},
  };
  FontPtr font(q7f_create_vector_font());
  // Each letter gets a fresh object holding only its own strokes and is registered with 14 as its
  // width; the text-width tests sum these 14s.
  for (char c : {'A', 'B', 'L'}) {
    Q7F_VECTOR_OBJECT *o = q7f_create_vector_object();
    for (const Stroke &s : strokes) {
      if (s.c == c) q7f_add_vector_segment(o, s.x1, s.y1, 0, s.x2, s.y2, 0, rgb(200, 200, 200), 1);
    }
    // The last argument is the character's width, as the replacement test reads back 3 after
    // passing 3.
    q7f_add_vector_character(font.get(), c, o, 14);
  }
  // Set on the struct after every character is added; 16 is the tallest stroke's y and is what the
  // save round trip reads back.
  font->height = 16;
  return font;
}

class VectorObjects : public testing::Test {
 protected:
  // These tests need only al_init; the drawing tests below use the framework fixture instead.
  static void SetUpTestSuite() { al_init(); }
};

// Segment i starts at x1 = i, so the survivors of a removal can be told apart: after index 0 goes,
// each one has moved down a place and the freed last slot is null. The checks after removal assume
// the limit is 256.
TEST_F(VectorObjects, HoldAtMost256SegmentsAndCloseGapsOnRemoval) {
  ObjectPtr o(q7f_create_vector_object());
  for (int i = 0; i < Q7F_MAX_VECTOR_SEGMENTS; i++) {
    ASSERT_TRUE(q7f_add_vector_segment(o.get(), i, 0, 0, 0, 0, 0, rgb(1, 2, 3), 1));
  }
  EXPECT_FALSE(q7f_add_vector_segment(o.get(), 0, 0, 0, 0, 0, 0, rgb(1, 2, 3), 1));
  // Both sit just outside the valid indexes 0 to 255 of a full object.
  for (int index : {-1, 256}) EXPECT_FALSE(q7f_remove_vector_segment(o.get(), index)) << index;
  ASSERT_TRUE(q7f_remove_vector_segment(o.get(), 0));
  EXPECT_EQ(o->segments, 255);
  EXPECT_FLOAT_EQ(o->segment[0]->x1, 1);
  EXPECT_FLOAT_EQ(o->segment[1]->x1, 2);
  EXPECT_EQ(o->segment[255], nullptr);
}

TEST_F(VectorObjects, FontsRefuseCharactersOutsideAByteAndReplaceOldOnes) {
  FontPtr font = make_font();
  // -1, 256 and 1000 all lie outside 0 to 255. The refused object is still destroyed by its
  // ObjectPtr, so a refusal must leave ownership with the caller.
  for (int index : {-1, 256, 1000}) {
    ObjectPtr o(q7f_create_vector_object());
    EXPECT_FALSE(q7f_add_vector_character(font.get(), index, o.get(), 5)) << index;
  }
  // The old 'A' is destroyed (the leak check would find it otherwise).
  ASSERT_TRUE(q7f_add_vector_character(font.get(), 'A', q7f_create_vector_object(), 3));
  // Width 3 comes only from the new object, so the slot now holds the replacement.
  EXPECT_FLOAT_EQ(font->character['A']->width, 3);
  // Removing a character that is already gone, or one out of range, must do nothing harmful.
  q7f_remove_vector_character(font.get(), 'B');
  q7f_remove_vector_character(font.get(), 'B');
  q7f_remove_vector_character(font.get(), 999);
  EXPECT_EQ(font->character['B'], nullptr);
}

TEST_F(VectorObjects, TextWidthCountsOnlyPresentCharacters) {
  FontPtr font = make_font();
  struct Case {
    const char *text;
    float width;
  };
  // Characters missing from the font add nothing: "A?B" is 14 + 0 + 14 = 28, the two leading bytes
  // of the fourth case add 0 to L's 14, and "ALBA" is 4 × 14 = 56. The morphed width at 0.5 halves
  // each, so 28 becomes 14.
  constexpr Case cases[] = {{"", 0}, {"A", 14}, {"A?B", 28}, {"\xff\x01L", 14}, {"ALBA", 56}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FLOAT_EQ(q7f_get_vector_text_width(font.get(), c.text), c.width);
    EXPECT_FLOAT_EQ(q7f_get_morphed_vector_text_width(font.get(), 0.5f, c.text), c.width / 2);
  }
  // The morphed height scales the font height: 16 × 2 = 32.
  EXPECT_FLOAT_EQ(q7f_get_morphed_vector_text_height(font.get(), 2), 32);
}

TEST_F(VectorObjects, SavedObjectsAndFontsLoadBackByteForByte) {
  ObjectPtr o = make_square();
  // saved_bytes captures what the saver writes; an empty result means the save wrote nothing.
  Bytes saved = q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_vector_object_f(o.get(), f); });
  ASSERT_FALSE(saved.empty());
  // The first 20 bytes are a 16-byte header from the helper and a little-endian count, 5 for
  // make_square's five segments.
  EXPECT_EQ(saved.substr(0, 20), q7f_test::header("Q7FV") + q7f_test::le32(5));
  ALLEGRO_FILE *file = q7f_test::open_bytes(saved);
  ObjectPtr loaded(q7f_load_vector_object_f(file));
  // Closing the file before the checks requires the loaded object to keep nothing that reads from
  // it.
  al_fclose(file);
  ASSERT_NE(loaded, nullptr);
  // Saving the loaded copy must give back the same bytes, so whatever the saver writes, the loader
  // reads back in full.
  EXPECT_EQ(q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_vector_object_f(loaded.get(), f); }), saved);

  FontPtr font = make_font();
  Bytes font_bytes = q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_vector_font_f(font.get(), f); });
  file = q7f_test::open_bytes(font_bytes);
  FontPtr loaded_font(q7f_load_vector_font_f(file));
  al_fclose(file);
  ASSERT_NE(loaded_font, nullptr);
  EXPECT_FLOAT_EQ(loaded_font->height, 16);
  EXPECT_EQ(q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_vector_font_f(loaded_font.get(), f); }),
            font_bytes);

  // A file from open_full_file takes no writes, so both savers must return false. A new one is
  // opened for the font because the first has been closed.
  ALLEGRO_FILE *full = q7f_test::open_full_file();
  ASSERT_NE(full, nullptr);
  EXPECT_FALSE(q7f_save_vector_object_f(o.get(), full));
  al_fclose(full);
  full = q7f_test::open_full_file();
  EXPECT_FALSE(q7f_save_vector_font_f(font.get(), full));
  al_fclose(full);
  // A path under a folder that does not exist must fail.
  EXPECT_FALSE(q7f_save_vector_font(font.get(), "/nonexistent/folder/font"));
}

// The height is read from a font that went through a save and a load. A y of 3 and 10 gives 10;
// with y -3 and -10 the result is 0, not -3.
TEST_F(VectorObjects, FontHeightIsTheLargestYAndNeverNegative) {
  struct Case {
    const char *name;
    float y1, y2;
    float height;
  };
  constexpr Case cases[] = {{"down to 10", 3, 10, 10}, {"all negative", -3, -10, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FontPtr font(q7f_create_vector_font());
    Q7F_VECTOR_OBJECT *o = q7f_create_vector_object();
    q7f_add_vector_segment(o, 0, c.y1, 0, 1, c.y2, 0, rgb(1, 1, 1), 1);
    q7f_add_vector_character(font.get(), 'x', o, 4);
    Bytes bytes = q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_vector_font_f(font.get(), f); });
    ALLEGRO_FILE *file = q7f_test::open_bytes(bytes);
    FontPtr loaded(q7f_load_vector_font_f(file));
    al_fclose(file);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(q7f_get_vector_text_height(loaded.get()), c.height);
  }
}

TEST_F(VectorObjects, HostileFilesAreRefused) {
  using q7f_test::header;
  using q7f_test::le32;
  using q7f_test::text_float;
  Bytes segment;
  // One segment record: six text floats, four colour bytes, then one more float, in the order
  // q7f_add_vector_segment takes its arguments.
  for (int i = 0; i < 6; i++) segment += text_float("1.000000");
  segment += Bytes("\x10\x20\x30\xff", 4) + text_float("1.000000");
  // 256 zero bytes, one per character code, give a font body with no character present.
  const Bytes no_characters(256, '\0');
  struct Case {
    const char *name;
    Bytes bytes;
    bool font;
  };
  // Each case breaks one rule: a header of the other kind, a header lacking its zero byte, a count
  // too short to read, more than 256 segments, a count claiming more segments than the file holds,
  // a NaN or infinite coordinate in place of the first one (substr(9) drops the first float), a
  // length byte running past the end, and a font cut short or holding a broken character.
  const Case cases[] = {
      {"empty object", "", false},
      {"font given as an object", header("Q7FVF") + le32(0), false},
      {"object given as a font", header("Q7FV") + no_characters, true},
      {"header without a zero byte", Bytes(16, 'Q') + le32(0), false},
      {"count cut short", header("Q7FV") + "\x01\x00", false},
      {"more than 256 segments", header("Q7FV") + le32(257) + segment, false},
      {"huge count", header("Q7FV") + le32(0x7fffffff) + segment, false},
      {"segments missing", header("Q7FV") + le32(3) + segment, false},
      {"not a number", header("Q7FV") + le32(1) + text_float("nan") + segment.substr(9), false},
      {"infinite", header("Q7FV") + le32(1) + text_float("-inf") + segment.substr(9), false},
      {"length past the end", header("Q7FV") + le32(1) + "\xff" + "12", false},
      {"font cut short", header("Q7FVF") + no_characters.substr(0, 100), true},
      {"font character broken", header("Q7FVF") + "\x01" + header("Q7FV") + le32(2) + segment, true},
  };
  // Every case must give null from the loader it targets; the file is closed either way.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ALLEGRO_FILE *file = q7f_test::open_bytes(c.bytes);
    if (c.font) {
      EXPECT_EQ(q7f_load_vector_font_f(file), nullptr);
    } else {
      EXPECT_EQ(q7f_load_vector_object_f(file), nullptr);
    }
    al_fclose(file);
  }
  // A count of zero or less is an empty object.
  Bytes empty = header("Q7FV") + le32(-5);
  ALLEGRO_FILE *file = q7f_test::open_bytes(empty);
  ObjectPtr o(q7f_load_vector_object_f(file));
  al_fclose(file);
  ASSERT_NE(o, nullptr);
  // A count of -5 loads as an object with 0 segments instead of failing.
  EXPECT_EQ(o->segments, 0);
}

// Damaged copies of a good font file come from hostile_variants; the test passes if loading them
// does not crash. Whatever the loader returns, null included, goes straight to
// q7f_destroy_vector_font.
TEST_F(VectorObjects, DamagedCopiesOfAGoodFileNeverFault) {
  FontPtr font = make_font();
  Bytes good = q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_vector_font_f(font.get(), f); });
  for (const Bytes &variant : q7f_test::hostile_variants(good, 12)) {
    ALLEGRO_FILE *file = q7f_test::open_bytes(variant);
    q7f_destroy_vector_font(q7f_load_vector_font_f(file));
    al_fclose(file);
  }
}

// Drawing on a 200 x 150 canvas through a view of the same virtual size,
// its focus in the middle.
class VectorDrawing : public q7f_test::FrameworkTest {
 protected:
  // The view matches the 200 x 150 canvas, with its focus at the centre, 200 / 2 and 150 / 2. The
  // current view is global, so the old one is kept here and put back in TearDown.
  void SetUp() override {
    FrameworkTest::SetUp();
    q7f_set_view_virtual_dimensions(&view_, 200, 150);
    view_.focus_x = 100;
    view_.focus_y = 75;
    saved_view_ = q7f_current_view;
    q7f_current_view = &view_;
  }
  // Undoes SetUp in reverse: the view is restored before the framework fixture tears down.
  void TearDown() override {
    q7f_current_view = saved_view_;
    FrameworkTest::TearDown();
  }
  Q7F_VIEW view_{};
  Q7F_VIEW *saved_view_ = nullptr;
};

// The scene lambdas capture nothing, so they convert to plain function pointers. Each scene gets a
// fresh 200 x 150 canvas cleared to black and is compared with the reference image of the same
// name within LINE_ART_TOLERANCE.
TEST_F(VectorDrawing, ObjectsAndTextMatchTheirReferenceImages) {
  ObjectPtr square = make_square();
  FontPtr font = make_font();
  struct Scene {
    const char *name;
    void (*draw)(const Q7F_VECTOR_OBJECT *square, const Q7F_VECTOR_FONT *font);
  };
  const Scene scenes[] = {
      {"vector_flat",
       [](const Q7F_VECTOR_OBJECT *o, const Q7F_VECTOR_FONT *) {
         q7f_draw_vector_object(o, 20, 20, 0, 1);
         q7f_draw_morphed_vector_object(o, 110, 30, 0, 2, 1, 1, 1);
         q7f_draw_tinted_vector_object(o, 30, 90, 60, 2, al_map_rgb(255, 0, 255));
       }},
      {"vector_extruded",
       [](const Q7F_VECTOR_OBJECT *o, const Q7F_VECTOR_FONT *) {
         // The square is drawn at z 0 and z 60 with the same position and scale, and the extrusion
         // call between them is also given 60.
         for (float z : {0.0f, 60.0f}) q7f_draw_morphed_vector_object(o, 30, 30, z, 1.5f, 1.5f, 1, 1);
         q7f_draw_morphed_vector_object_extrusion(o, 30, 30, 0, 1.5f, 1.5f, 1, 60, 1);
         // A tinted extrusion elsewhere on the canvas, passing -30 where the call above passed 60.
         q7f_draw_tinted_morphed_vector_object_extrusion(o, 120, 60, 0, 1, 1, 1, -30, 1, al_map_rgb(0, 255, 255));
       }},
      {"vector_text",
       [](const Q7F_VECTOR_OBJECT *, const Q7F_VECTOR_FONT *f) {
         q7f_draw_vector_text(f, al_map_rgb(255, 255, 255), 10, 10, 0, 1, "ABLA");
         q7f_draw_morphed_vector_text(f, al_map_rgb(255, 128, 0), 10, 50, 0, 2, 2, 1, 2, "BALL");
         // The extrusion is drawn first, then the text at the same place and in the same colour on
         // top of it.
         q7f_draw_morphed_vector_text_extrusion(f, al_map_rgb(0, 200, 255), 100, 100, 0, 2, 2, 1, 40, 1, "AB");
         q7f_draw_morphed_vector_text(f, al_map_rgb(0, 200, 255), 100, 100, 0, 2, 2, 1, 1, "AB");
       }},
  };
  for (const Scene &scene : scenes) {
    SCOPED_TRACE(scene.name);
    // The Canvas is the target while it lives: the clear and the scene name no bitmap.
    q7f_test::Canvas canvas(200, 150);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    scene.draw(square.get(), font.get());
    EXPECT_TRUE(q7f_test::matches_reference(canvas.bitmap(), scene.name, q7f_test::LINE_ART_TOLERANCE));
  }
}

// A byte the font lacks must neither draw nor move the pen, so the text with gaps must give
// exactly the pixels of "ABL".
TEST_F(VectorDrawing, MissingCharactersDrawNothingAndDoNotAdvance) {
  FontPtr font = make_font();
  q7f_test::Canvas with_gaps(120, 40);
  // The literal is split so that \x01 stops before B; written together, "\x01B" would be read as
  // one hex escape.
  q7f_draw_vector_text(font.get(), al_map_rgb(255, 255, 255), 5, 5, 0, 1, "A?\x01" "B\xffL");
  q7f_test::Pixels drawn = with_gaps.pixels();
  with_gaps.clear();
  q7f_draw_vector_text(font.get(), al_map_rgb(255, 255, 255), 5, 5, 0, 1, "ABL");
  // At least one pixel must be visible, so two blank images cannot pass as equal.
  EXPECT_GT(q7f_test::visible_pixels(drawn), 0);
  EXPECT_EQ(with_gaps.pixels(), drawn);
}

}  // namespace
