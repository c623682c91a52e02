// Tests of atlases: shelf positions and limits, edge extension, the registry
// and slot limits, and the display-loss round trip of images and atlases
// checked frame against frame.
#include "q7f/graphics/atlas.h"

#include <algorithm>
#include <string>
#include <vector>

#include "q7f/graphics/bitmap.h"
#include "q7f/core/display.h"
#include "q7f/core/display_resources.h"
#include "q7f/loop.h"
#include "q7f/graphics/resource.h"
#include "q7f/core/view.h"
#include "support/framework.h"
#include "support/images.h"

namespace {

using q7f_test::rgba;

// TearDown frees the slot bitmaps, then each registered atlas. Destroying index 0 until the count
// is zero works because a destroy closes the gap in the registry.
class Atlases : public q7f_test::FrameworkTest {
 protected:
  void TearDown() override {
    for (ALLEGRO_BITMAP *&bitmap : bitmaps_) al_destroy_bitmap(bitmap);
    while (q7f_atlases > 0) q7f_destroy_atlas(q7f_atlas[0]);
    FrameworkTest::TearDown();
  }
  // A display bitmap to put on an atlas; the test owns its slot.
  ALLEGRO_BITMAP **image(int w, int h, ALLEGRO_COLOR colour = al_map_rgb(255, 0, 0)) {
    // The solid bitmap is converted with al_convert_bitmap and pushed onto bitmaps_; the address
    // returned is the slot that the atlas rewrites in place.
    ALLEGRO_BITMAP *bitmap = q7f_test::make_solid_bitmap(w, h, colour);
    al_convert_bitmap(bitmap);
    bitmaps_.push_back(bitmap);
    return &bitmaps_.back();
  }
  // Slot storage. Adding an image must not reallocate, or the addresses already given to atlases
  // would dangle; SetUp reserves 2048, so a test may add at most that many.
  std::vector<ALLEGRO_BITMAP *> bitmaps_;

  void SetUp() override {
    FrameworkTest::SetUp();
    // Slots must stay put while images are added.
    bitmaps_.reserve(2048);
  }
};

TEST_F(Atlases, ImagesGoOnShelvesAtTheirPositions) {
  struct Case {
    int w, h;
    int x, y;
  };
  // On a 64 x 64 page each image is placed one past the cursor, leaving a border column, so the
  // first lands at 2 and the second at 2 + 20 + 1 + 1 = 24. A third would run past 64, so a new
  // shelf starts at y 24 with x back at 2.
  constexpr Case cases[] = {{20, 20, 2, 2}, {20, 20, 24, 2}, {20, 20, 2, 24}};
  Q7F_ATLAS *atlas = q7f_create_atlas(64, 64);
  ASSERT_NE(atlas, nullptr);
  for (const Case &c : cases) {
    ALLEGRO_BITMAP **slot = image(c.w, c.h);
    ASSERT_TRUE(q7f_add_bitmap_to_atlas(atlas, slot, 0));
    // A placed image becomes a sub-bitmap of the page.
    EXPECT_EQ(al_get_parent_bitmap(*slot), atlas->page);
    EXPECT_EQ(al_get_bitmap_x(*slot), c.x);
    EXPECT_EQ(al_get_bitmap_y(*slot), c.y);
  }
  EXPECT_EQ(atlas->slot_count, 3);
}

TEST_F(Atlases, TheTallestImageLeavesThreeRowsOfThePage) {
  struct Case {
    int page_height;
    int image_height;
    bool fits;
  };
  // The tallest image that fits is the page height minus 4: 60 fits in 64 but 61 does not, and 28
  // fits in 32 but 29 does not.
  constexpr Case cases[] = {{64, 60, true}, {64, 61, false}, {32, 28, true}, {32, 29, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.image_height);
    Q7F_ATLAS *atlas = q7f_create_atlas(64, c.page_height);
    ALLEGRO_BITMAP **slot = image(4, c.image_height);
    ALLEGRO_BITMAP *standalone = *slot;
    // Reported as added either way; an image that does not fit stays as it was.
    EXPECT_TRUE(q7f_add_bitmap_to_atlas(atlas, slot, 0));
    // The slot is rewritten to a sub-bitmap only when the image fits.
    EXPECT_EQ(*slot != standalone, c.fits);
    EXPECT_EQ(atlas->slot_count, c.fits ? 1 : 0);
    // Destroyed inside the loop, so each case starts with a fresh atlas while TearDown still frees
    // the slot's bitmap.
    q7f_destroy_atlas(atlas);
  }
}

TEST_F(Atlases, EmptySlotsAreRefused) {
  Q7F_ATLAS *atlas = q7f_create_atlas(32, 32);
  ALLEGRO_BITMAP *empty = nullptr;
  // A slot holding null and a null slot address are both refused.
  EXPECT_FALSE(q7f_add_bitmap_to_atlas(atlas, &empty, 0));
  EXPECT_FALSE(q7f_add_bitmap_to_atlas(atlas, nullptr, 0));
  EXPECT_EQ(atlas->slot_count, 0);
  // With nothing placed, the cursor stays at its starting x of 1.
  EXPECT_EQ(atlas->x, 1);
}

ALLEGRO_COLOR quarters(int x, int y) {
  // In a 2 x 2 image only (0, 0) has red and green at 255 and only (1, 1) has both at 0, so the
  // corners show which edges were copied.
  return al_map_rgb(x == 0 ? 255 : 0, y == 0 ? 255 : 0, 100);
}

TEST_F(Atlases, EdgeExtensionRepeatsTheImageEdges) {
  struct Case {
    int flags;
    int x, y;
    uint32_t colour;
  };
  // The 2 x 2 image sits at (2, 2); its border runs from 1 to 4.
  constexpr uint32_t top_left = rgba(255, 255, 100, 255), bottom_right = rgba(0, 0, 100, 255);
  constexpr uint32_t clear = rgba(0, 0, 0, 0);
  // With flags 0 the border stays clear. Extending left fills x 1 only beside the image rows, so
  // the corner (1, 1) also needs the top flag; right with bottom fills (4, 4) from the
  // bottom-right pixel. Flags 15 still leave the image's own pixel at (2, 2).
  constexpr Case cases[] = {
      {0, 1, 2, clear},
      {Q7F_ATLAS_EXTEND_LEFT, 1, 2, top_left},
      {Q7F_ATLAS_EXTEND_LEFT, 1, 1, clear},
      {Q7F_ATLAS_EXTEND_LEFT | Q7F_ATLAS_EXTEND_TOP, 1, 1, top_left},
      {Q7F_ATLAS_EXTEND_RIGHT | Q7F_ATLAS_EXTEND_BOTTOM, 4, 4, bottom_right},
      {Q7F_ATLAS_EXTEND_BOTTOM, 3, 4, bottom_right},
      {15, 2, 2, top_left},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    Q7F_ATLAS *atlas = q7f_create_atlas(16, 16);
    ALLEGRO_BITMAP *source = q7f_test::make_bitmap(2, 2, quarters);
    al_convert_bitmap(source);
    // Kept in bitmaps_ so TearDown frees it; the slot passed is the stored element's address.
    bitmaps_.push_back(source);
    ASSERT_TRUE(q7f_add_bitmap_to_atlas(atlas, &bitmaps_.back(), c.flags));
    // Read from the page, since the border exists only there.
    EXPECT_EQ(q7f_test::pixel_rgba(atlas->page, c.x, c.y), c.colour);
    q7f_destroy_atlas(atlas);
  }
}

TEST_F(Atlases, RegistryAndSlotListsHaveFixedLimits) {
  while (q7f_atlases < Q7F_MAX_ATLASES) ASSERT_NE(q7f_create_atlas(8, 8), nullptr);
  EXPECT_EQ(q7f_create_atlas(8, 8), nullptr);
  while (q7f_atlases > 0) q7f_destroy_atlas(q7f_atlas[0]);
  Q7F_ATLAS *atlas = q7f_create_atlas(128, 128);
  // Fills a 128 x 128 page with Q7F_MAX_ATLAS_SLOTS 1 x 1 images. The next is refused with false,
  // unlike an image too tall for its page, and its slot is left untouched.
  for (int i = 0; i < Q7F_MAX_ATLAS_SLOTS; i++) ASSERT_TRUE(q7f_add_bitmap_to_atlas(atlas, image(1, 1), 0));
  ASSERT_EQ(atlas->slot_count, Q7F_MAX_ATLAS_SLOTS);
  ALLEGRO_BITMAP **extra = image(1, 1);
  ALLEGRO_BITMAP *standalone = *extra;
  EXPECT_FALSE(q7f_add_bitmap_to_atlas(atlas, extra, 0));
  EXPECT_EQ(*extra, standalone);
}

TEST_F(Atlases, DestroyingAnAtlasClosesTheGapInTheRegistry) {
  Q7F_ATLAS *a = q7f_create_atlas(8, 8), *b = q7f_create_atlas(8, 8), *c = q7f_create_atlas(8, 8);
  // Removing the middle entry moves c down to index 1; a and c are left to TearDown.
  q7f_destroy_atlas(b);
  ASSERT_EQ(q7f_atlases, 2);
  EXPECT_EQ(q7f_atlas[0], a);
  EXPECT_EQ(q7f_atlas[1], c);
}

// ---------------------------------------------------------------- display loss

ALLEGRO_COLOR stripes(int x, int y) { return al_map_rgba(x * 20, y * 12, (x + y) % 2 ? 255 : 40, 255); }
// Opaque inside dx² + dy² < 200 about (15, 15) and transparent outside: (15, 15) gives 0 and is
// opaque, while the corner (0, 0) gives 450 and is transparent.
ALLEGRO_COLOR ring(int x, int y) {
  int dx = x - 15, dy = y - 15;
  return dx * dx + dy * dy < 200 ? al_map_rgba(200, 40, 160, 255) : al_map_rgba(0, 0, 0, 0);
}

// What one frame shows: sprites from the atlas, a standalone background and
// an embedded image, drawn through the default view.
struct Scene {
  // A standalone image, not on the atlas.
  Q7F_BITMAP *background;
  // The three images placed on the atlas.
  Q7F_BITMAP *sprites[3];
  // Loaded from an offset inside a file.
  Q7F_BITMAP *embedded;
};

// Renders one frame and returns the backbuffer's pixels, so two frames compare with ==. The view
// is selected at the start of each frame, so both frames use the same view.
std::vector<uint32_t> draw_frame(const Scene &scene) {
  q7f_select_view(nullptr);
  al_clear_to_color(al_map_rgb(0, 0, 0));
  ALLEGRO_COLOR white = al_map_rgb(255, 255, 255);
  q7f_draw_bitmap(scene.background, white, 0, 0, 0, 0);
  // The 40 sprite draws are held so Allegro may batch them; all three sprites share the atlas
  // page.
  al_hold_bitmap_drawing(true);
  for (int i = 0; i < 40; i++) {
    // i % 3 cycles the three sprites; at 13 × i and 7 × i the last, i = 39, lands at (507, 273).
    Q7F_BITMAP *sprite = scene.sprites[i % 3];
    q7f_draw_scaled_bitmap(sprite, al_map_rgba_f(1, 0.5f, 0.5f, 1), 13.0f * i, 7.0f * i, 0, 40, 40, 0);
  }
  al_hold_bitmap_drawing(false);
  q7f_draw_rotated_bitmap(scene.sprites[0], white, 16, 16, 300, 300, 0, 0.7f, 0);
  q7f_draw_bitmap(scene.embedded, white, 400, 50, 0, 0);
  return q7f_test::read_pixels(al_get_backbuffer(q7f_display));
}

TEST_F(Atlases, ADestroyedBitmapLeavesItsAtlas) {
  // Both images are 8 x 8 with -1 target sizes and no flags, and both go on the page.
  Q7F_ATLAS *atlas = q7f_create_atlas(64, 64);
  ASSERT_NE(atlas, nullptr);
  Q7F_BITMAP *kept = q7f_create_bitmap(8, 8, -1, -1, 0);
  Q7F_BITMAP *gone = q7f_create_bitmap(8, 8, -1, -1, 0);
  ASSERT_TRUE(kept && gone);
  ASSERT_TRUE(q7f_add_bitmap_to_atlas(atlas, &kept->bitmap, 0));
  ASSERT_TRUE(q7f_add_bitmap_to_atlas(atlas, &gone->bitmap, 0));
  ASSERT_EQ(atlas->slot_count, 2);
  // Destroying a bitmap on an atlas removes its slot, and the one left moves to slots[0].
  q7f_destroy_bitmap(gone);
  EXPECT_EQ(atlas->slot_count, 1);
  EXPECT_EQ(atlas->slots[0], &kept->bitmap);
  // A display loss rebuilds the page from the slots that are left.
  _q7f_unload_display_resources();
  q7f_reload_display_resources();
  // After the reload, kept is again a sub-bitmap of the page.
  EXPECT_EQ(al_get_parent_bitmap(kept->bitmap), atlas->page);
  q7f_destroy_bitmap(kept);
}

TEST_F(Atlases, DisplayLossRoundTripGivesAnIdenticalFrame) {
  q7f_test::TempDir dir;
  // Fixtures: a 64 x 48 background, two 32 x 32 sprites and a 20 x 12 one, then pack.dat with 6
  // bytes of "header" before one embedded bitmap.
  ASSERT_TRUE(q7f_test::write_png(dir.file("bg.png"), 64, 48, stripes));
  ASSERT_TRUE(q7f_test::write_png(dir.file("s0.png"), 32, 32, ring));
  ASSERT_TRUE(q7f_test::write_png(dir.file("s1.png"), 32, 32, stripes));
  ASSERT_TRUE(q7f_test::write_solid_png(dir.file("s2.png"), 20, 12, al_map_rgba(30, 200, 90, 255)));
  std::string pack = dir.file("pack.dat");
  ALLEGRO_FILE *out = al_fopen(pack.c_str(), "wb");
  al_fwrite(out, "header", 6);
  ALLEGRO_BITMAP *embedded_source = q7f_test::make_bitmap(24, 24, ring);
  ASSERT_TRUE(q7f_save_allegro_bitmap_f(out, embedded_source));
  al_destroy_bitmap(embedded_source);
  al_fclose(out);

  Scene scene{};
  scene.background = q7f_load_bitmap(dir.file("bg.png").c_str(), 0, false);
  for (int i = 0; i < 3; i++) {
    std::string name = dir.file("s" + std::to_string(i) + ".png");
    scene.sprites[i] = q7f_load_bitmap(name.c_str(), Q7F_BITMAP_PAD_ALL, false);
    ASSERT_NE(scene.sprites[i], nullptr);
  }
  ALLEGRO_FILE *in = al_fopen(pack.c_str(), "rb");
  // 6 skips the "header" bytes written before the bitmap record.
  al_fseek(in, 6, ALLEGRO_SEEK_SET);
  scene.embedded = q7f_load_bitmap_f(in, pack.c_str(), 0);
  al_fclose(in);
  ASSERT_NE(scene.background, nullptr);
  ASSERT_NE(scene.embedded, nullptr);
  Q7F_ATLAS *atlas = q7f_create_atlas(128, 128);
  // The range-for copies each pointer, yet &sprite->bitmap is still the address of the record's
  // own field.
  for (Q7F_BITMAP *sprite : scene.sprites) ASSERT_TRUE(q7f_add_bitmap_to_atlas(atlas, &sprite->bitmap, 0));
  ASSERT_EQ(atlas->slot_count, 3);
  std::vector<int> positions;
  // x × 1000 + y packs a position into one int: (2, 24) becomes 2024. The positions after the
  // rebuild must match these.
  for (Q7F_BITMAP *sprite : scene.sprites) positions.push_back(al_get_bitmap_x(sprite->bitmap) * 1000 + al_get_bitmap_y(sprite->bitmap));

  std::vector<uint32_t> before = draw_frame(scene);
  ASSERT_FALSE(before.empty());
  // The frame really shows the images, so a lost one would change it.
  EXPECT_GT(std::count_if(before.begin(), before.end(), [](uint32_t p) { return (p >> 8) != 0; }), 10000);

  // Atlases are unloaded before resources, then resources reload before the atlases rebuild. In
  // between, the page and the background and sprite bitmaps are null.
  q7f_unload_atlases();
  q7f_unload_resources();
  EXPECT_EQ(atlas->page, nullptr);
  EXPECT_EQ(scene.background->bitmap, nullptr);
  for (Q7F_BITMAP *sprite : scene.sprites) EXPECT_EQ(sprite->bitmap, nullptr);
  q7f_reload_resources();
  ASSERT_TRUE(q7f_rebuild_atlases());

  // The embedded image must come back from its offset in pack.dat.
  ASSERT_NE(scene.embedded->bitmap, nullptr);
  for (int i = 0; i < 3; i++) {
    ASSERT_NE(scene.sprites[i]->bitmap, nullptr);
    EXPECT_EQ(al_get_parent_bitmap(scene.sprites[i]->bitmap), atlas->page);
    EXPECT_EQ(al_get_bitmap_x(scene.sprites[i]->bitmap) * 1000 + al_get_bitmap_y(scene.sprites[i]->bitmap), positions[i]);
  }
  std::vector<uint32_t> after = draw_frame(scene);
  // Compared pixel for pixel, with no tolerance.
  EXPECT_TRUE(before == after) << "the frame changed across the display-loss round trip";

  q7f_destroy_bitmap(scene.background);
  q7f_destroy_bitmap(scene.embedded);
  for (Q7F_BITMAP *sprite : scene.sprites) q7f_destroy_bitmap(sprite);
}

}  // namespace
