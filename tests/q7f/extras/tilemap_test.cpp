// Tilemaps: layer limits, byte-exact files, hostile files, and drawing with
// parallax, animated tiles and every kind of broken layer against reference
// images and plain pixel checks.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "q7f/extras/tilemap.h"
#include "q7f/core/view.h"
#include "support/font_fixtures.h"
#include "support/format_files.h"
#include "support/framework.h"
#include "support/reference_images.h"
#include "support/tile_fixtures.h"

namespace {

using q7f_test::Bytes;

struct TilemapDeleter {
  // Lets a std::unique_ptr free a tilemap through the library's own destructor.
  void operator()(Q7F_TILEMAP *tilemap) const { q7f_destroy_tilemap(tilemap); }
};
using TilemapPtr = std::unique_ptr<Q7F_TILEMAP, TilemapDeleter>;
struct TilesetDeleter {
  // Lets a std::unique_ptr free a tileset through the library's own destructor.
  void operator()(Q7F_TILESET *tileset) const { q7f_destroy_tileset(tileset); }
};
using TilesetPtr = std::unique_ptr<Q7F_TILESET, TilesetDeleter>;

constexpr int VIEW_W = 160, VIEW_H = 120;
// Tiles are drawn without filtering onto whole pixels: only the odd edge
// pixel may round differently on another Mesa version.
constexpr q7f_test::Tolerance TILE_TOLERANCE = {4, 40};

// Back layer: a 5 x 4 checkerboard of grey and blue at half speed; front
// layer: a 7 x 3 strip of red, green and the blinking tile over empty cells.
TilemapPtr make_two_layers() {
  // q7f_create_tilemap gives each layer the map's size, so the smaller back layer is made
  // separately below.
  TilemapPtr map(q7f_create_tilemap(7, 4, 2));
  Q7F_TILEMAP_LAYER *back = map->layer[0];
  // The layer made with the map is freed before its slot is overwritten; otherwise it would leak.
  q7f_destroy_tilemap_layer(back);
  back = map->layer[0] = q7f_create_tilemap_layer(5, 4);
  for (int row = 0; row < 4; row++) {
    // Cells whose row and column sum is odd hold tile 3 and the rest tile 0: (0,0) gets 0 and
    // (0,1) gets 3.
    for (int column = 0; column < 5; column++) back->data[row][column] = (row + column) % 2 ? 3 : 0;
  }
  // At half speed a 32-unit camera move shifts this layer only 16 pixels, which a later test
  // checks.
  back->speed_x = back->speed_y = 0.5f;
  back->flags = Q7F_TILEMAP_LAYER_FLAG_SOLID;
  Q7F_TILEMAP_LAYER *front = map->layer[1];
  // The top row is empty, and tile 4 appears once, in the second row.
  const int16_t strip[4][7] = {{0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 4, 0, 0}, {0, 0, 0, 2, 0, 0, 0}, {1, 1, 2, 2, 1, 1, 2}};
  for (int row = 0; row < 4; row++) {
    for (int column = 0; column < 7; column++) front->data[row][column] = strip[row][column];
  }
  // Offsets the front layer from the back one, so the reference images also cover a layer's
  // position.
  front->x = 4;
  front->y = 6;
  return map;
}

class TilemapLayers : public testing::Test {
 protected:
  // Only al_init is needed: these tests make no bitmaps and need no display.
  static void SetUpTestSuite() { al_init(); }
};

TEST_F(TilemapLayers, ImpossibleSizesAreRefused) {
  struct Case {
    int width, height, layers;
  };
  // Rejected: a zero or negative side, a width of 32768, 32767 x 32767 cells, 33 layers and -1
  // layers.
  constexpr Case cases[] = {{0, 4, 1}, {4, 0, 1}, {-2, 4, 1}, {32768, 1, 1}, {32767, 32767, 1}, {4, 4, 33}, {4, 4, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.layers << " layers");
    EXPECT_EQ(q7f_create_tilemap(c.width, c.height, c.layers), nullptr);
  }
  // 32 layers is accepted as the limit, and each new layer starts with a scale and speed of 1.
  TilemapPtr map(q7f_create_tilemap(3, 2, 32));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->layers, 32);
  EXPECT_FLOAT_EQ(map->layer[31]->scale, 1);
  EXPECT_FLOAT_EQ(map->layer[31]->speed_y, 1);
}

TEST_F(TilemapLayers, SavedMapsLoadBackByteForByte) {
  TilemapPtr map = make_two_layers();
  // A negative tile number and a negative z test that signed values survive the round trip.
  map->layer[1]->data[0][6] = -300;
  map->layer[1]->z = -12.5f;
  map->flags = 3;
  Bytes saved = q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_tilemap_f(map.get(), f); });
  ASSERT_FALSE(saved.empty());
  // The first 22 bytes are the 16-byte header, the layer count 2 and the first layer's width 5 and
  // height 4, each as a little-endian 16-bit value.
  EXPECT_EQ(saved.substr(0, 22), q7f_test::header("Q7F_TILEMAP") + q7f_test::le16(2) + q7f_test::le16(5) + q7f_test::le16(4));
  ALLEGRO_FILE *file = q7f_test::open_bytes(saved);
  TilemapPtr loaded(q7f_load_tilemap_f(file));
  al_fclose(file);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->layer[1]->data[0][6], -300);
  EXPECT_FLOAT_EQ(loaded->layer[0]->speed_x, 0.5f);
  // Saving the loaded map again must reproduce the file exactly, so no field is dropped or changed
  // on load.
  EXPECT_EQ(q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_tilemap_f(loaded.get(), f); }), saved);
  ALLEGRO_FILE *full = q7f_test::open_full_file();
  // A file that refuses writes must make the save report failure.
  EXPECT_FALSE(q7f_save_tilemap_f(map.get(), full));
  al_fclose(full);
  // An unreachable path makes saving fail and loading return null.
  EXPECT_FALSE(q7f_save_tilemap(map.get(), "/nonexistent/folder/map"));
  EXPECT_EQ(q7f_load_tilemap("/nonexistent/folder/map"), nullptr);
}

TEST_F(TilemapLayers, HostileFilesAreRefused) {
  using q7f_test::header;
  using q7f_test::le16;
  using q7f_test::le32;
  using q7f_test::text_float;
  Bytes floats;
  // Six text floats of nine bytes each; the offsets 9, 27 and 36 below rely on that size to swap
  // one value for "nan" or "inf".
  for (int i = 0; i < 6; i++) floats += text_float("1.000000");
  // A layer of width 1 and height 1 holding tile 7.
  const Bytes one_cell = le16(1) + le16(1) + le16(7);
  struct Case {
    const char *name;
    Bytes bytes;
  };
  // Each case breaks one thing: the magic, the layer count, a layer's size, the cell data or the
  // floats that follow, or it cuts the flags to 16 of their 32 bits.
  const Case cases[] = {
      {"empty", ""},
      {"other format", header("Q7F_TILESET") + le16(0) + le32(0)},
      {"header without a zero byte", Bytes(24, 'M')},
      {"negative layer count", header("Q7F_TILEMAP") + le16(-1) + le32(0)},
      {"33 layers", header("Q7F_TILEMAP") + le16(33) + le32(0)},
      {"layers missing", header("Q7F_TILEMAP") + le16(2) + one_cell + floats + le32(0) + le32(0)},
      {"zero width", header("Q7F_TILEMAP") + le16(1) + le16(0) + le16(1) + floats + le32(0) + le32(0)},
      {"negative height", header("Q7F_TILEMAP") + le16(1) + le16(1) + le16(-4) + floats + le32(0) + le32(0)},
      {"cells past the end", header("Q7F_TILEMAP") + le16(1) + le16(4000) + le16(4000) + floats + le32(0)},
      {"more than 16 M cells", header("Q7F_TILEMAP") + le16(1) + le16(32767) + le16(32767)},
      {"not a number", header("Q7F_TILEMAP") + le16(1) + one_cell + text_float("nan") + floats.substr(9) + le32(0) + le32(0)},
      {"infinite scale", header("Q7F_TILEMAP") + le16(1) + one_cell + floats.substr(0, 27) + text_float("inf") +
                             floats.substr(36) + le32(0) + le32(0)},
      {"flags cut short", header("Q7F_TILEMAP") + le16(1) + one_cell + floats + le32(0) + le16(0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ALLEGRO_FILE *file = q7f_test::open_bytes(c.bytes);
    Q7F_TILEMAP *map = q7f_load_tilemap_f(file);
    al_fclose(file);
    EXPECT_EQ(map, nullptr);
    // Destroying a null map must be harmless, even if the check above failed.
    q7f_destroy_tilemap(map);
  }
  // A header of another version loads as a map with no layers, despite the count of 1 that
  // follows.
  Bytes other = header("Q7F_TILEMAP", 2) + le16(1);
  ALLEGRO_FILE *file = q7f_test::open_bytes(other);
  TilemapPtr empty(q7f_load_tilemap_f(file));
  al_fclose(file);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->layers, 0);
}

TEST_F(TilemapLayers, DamagedCopiesOfAGoodFileNeverFault) {
  TilemapPtr map = make_two_layers();
  Bytes good = q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_tilemap_f(map.get(), f); });
  // No copy may fault: the sanitizer build fails this test on any bad read,
  // leak or undefined behaviour. A copy that loads holds only layers of a
  // size it could have been made with.
  for (const Bytes &variant : q7f_test::hostile_variants(good, 14)) {
    ALLEGRO_FILE *file = q7f_test::open_bytes(variant);
    TilemapPtr loaded(q7f_load_tilemap_f(file));
    al_fclose(file);
    if (!loaded) continue;
    ASSERT_GE(loaded->layers, 0);
    // A loaded map must keep the layer limit and hold only non-empty layers, as q7f_create_tilemap
    // would.
    ASSERT_LE(loaded->layers, Q7F_MAX_TILEMAP_LAYERS);
    for (int i = 0; i < loaded->layers; i++) {
      ASSERT_NE(loaded->layer[i], nullptr);
      EXPECT_GT(loaded->layer[i]->width, 0);
      EXPECT_GT(loaded->layer[i]->height, 0);
    }
  }
}

// Drawing onto a 160 x 120 canvas through a view of the same virtual size.
class TilemapDrawing : public q7f_test::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // The view's virtual size equals the canvas, with the focus at its centre (80, 60), so one
    // unit is one pixel.
    q7f_set_view_virtual_dimensions(&view_, VIEW_W, VIEW_H);
    view_.focus_x = VIEW_W / 2.0f;
    view_.focus_y = VIEW_H / 2.0f;
    // The global view is swapped for this one and restored in TearDown, so later tests see the
    // original.
    saved_view_ = q7f_current_view;
    q7f_current_view = &view_;
    tileset_.reset(q7f_test::make_test_tileset());
    ASSERT_NE(tileset_, nullptr);
  }
  void TearDown() override {
    // The tileset's bitmaps are freed while the framework is still set up, before its own
    // teardown.
    tileset_.reset();
    q7f_current_view = saved_view_;
    FrameworkTest::TearDown();
  }
  // Both layers with the camera at (x, y), on a cleared canvas.
  q7f_test::Pixels draw(const Q7F_TILEMAP *map, int tick, float x, float y) {
    // Each call draws on a fresh canvas, so no earlier frame shows through.
    q7f_test::Canvas canvas(VIEW_W, VIEW_H);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    for (int layer = 0; layer < map->layers; layer++) {
      // Layers are drawn in index order, so the back layer (0) sits under the front one.
      q7f_render_tilemap(map, tileset_.get(), layer, tick, x, y, 0, al_map_rgb(255, 255, 255));
    }
    // A copy is kept in last_ for the reference checks; every caller must destroy it before the
    // next draw.
    last_ = al_clone_bitmap(canvas.bitmap());
    return canvas.pixels();
  }
  Q7F_VIEW view_{};
  Q7F_VIEW *saved_view_ = nullptr;
  TilesetPtr tileset_;
  ALLEGRO_BITMAP *last_ = nullptr;
};

TEST_F(TilemapDrawing, TwoLayersAndAnAnimatedTileMatchTheirReferenceImages) {
  TilemapPtr map = make_two_layers();
  struct Scene {
    const char *name;
    int tick;
    float x, y;
  };
  // Ticks 3 and 13 show different frames of the blinking tile; the camera at (40, 12) moves both
  // layers by their own speeds.
  constexpr Scene scenes[] = {
      {"tilemap_parallax_camera_0", 0, 0, 0},
      {"tilemap_parallax_camera_40", 0, 40, 12},
      {"tilemap_animated_tile_tick_3", 3, 0, 0},
      {"tilemap_animated_tile_tick_13", 13, 0, 0},
  };
  for (const Scene &scene : scenes) {
    SCOPED_TRACE(scene.name);
    draw(map.get(), scene.tick, scene.x, scene.y);
    EXPECT_TRUE(q7f_test::matches_reference(last_, scene.name, TILE_TOLERANCE));
    al_destroy_bitmap(last_);
  }
}

TEST_F(TilemapDrawing, TheBackLayerScrollsAtHalfTheCameraSpeed) {
  TilemapPtr map = make_two_layers();
  // Only the back layer is drawn; the count is restored to 2 so the map frees both layers.
  map->layers = 1;  // the back layer alone
  q7f_test::Pixels at_0 = draw(map.get(), 0, 0, 0);
  al_destroy_bitmap(last_);
  q7f_test::Pixels at_32 = draw(map.get(), 0, 32, 0);
  al_destroy_bitmap(last_);
  map->layers = 2;
  // Moving the camera 32 units moves the back layer 16 pixels.
  for (int y : {5, 50, 100}) {
    // A pixel after the move shows what lay 16 pixels further right before it: x = 30 at camera 32
    // equals x = 46 at camera 0.
    for (int x : {0, 30, 90, 120}) EXPECT_EQ(at_32.at(x, y), at_0.at(x + 16, y)) << x << ", " << y;
  }
}

// A static layer is fixed to the screen, whatever the camera does, and
// unlike a scrolling one draws tile 0 too.
TEST_F(TilemapDrawing, AStaticLayerNeverScrollsAndDrawsTileZero) {
  // Tile 0 and tile 3 must both show on a static layer.
  TilemapPtr map(q7f_create_tilemap(3, 2, 1));
  Q7F_TILEMAP_LAYER *layer = map->layer[0];
  layer->flags = Q7F_TILEMAP_LAYER_FLAG_STATIC;
  layer->data[0][1] = 1;
  layer->data[1][0] = 3;
  q7f_test::Pixels still = draw(map.get(), 0, 0, 0);
  al_destroy_bitmap(last_);
  for (float camera : {40.0f, -70.0f}) {
    SCOPED_TRACE(camera);
    // Two camera positions, one on each side, must draw exactly the same pixels as the camera at
    // the origin.
    EXPECT_TRUE(draw(map.get(), 0, camera, camera / 3) == still);
    al_destroy_bitmap(last_);
  }
  struct Case {
    int x, y;
    uint32_t rgba;
  };
  // With the test tileset, (8,8), (24,8) and (8,24) lie in cells [0][0], [0][1] and [1][0], and
  // (56,8) lies past the third column, where only the black clear colour shows.
  constexpr Case cases[] = {
      {8, 8, 0x808080FF},     // tile 0, grey
      {24, 8, 0xDC2828FF},    // tile 1, red
      {8, 24, 0x2828DCFF},    // tile 3, blue
      {56, 8, 0x000000FF},    // beyond the layer's three columns
  };
  for (const Case &c : cases) EXPECT_EQ(still.at(c.x, c.y), c.rgba) << c.x << ", " << c.y;
}

// A tile whose image is gone cannot go on the sprite sheet: it is reported,
// and the other tiles still go on the sheet and draw from it.
TEST_F(TilemapDrawing, ATileThatCannotGoOnTheSpriteSheetLeavesTheRestOnItAndDrawing) {
  Q7F_BITMAP *missing = tileset_->tile[2]->animation->data->bitmap[0];
  // Tile 2 loses its first frame image; the pointer is kept so it can be put back before the
  // tileset is destroyed.
  ALLEGRO_BITMAP *kept = std::exchange(missing->bitmap, nullptr);
  testing::internal::CaptureStdout();
  // The missing image is reported on stdout, yet the atlas is still built, so the call succeeds.
  bool atlased = q7f_atlas_tileset(tileset_.get());
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(atlased);
  EXPECT_EQ(printed, "sprite sheet failed\n");
  ASSERT_NE(tileset_->atlas, nullptr);
  for (int tile : {0, 1, 3}) {
    // Each remaining tile's image becomes a sub-bitmap of the atlas page.
    EXPECT_EQ(al_get_parent_bitmap(tileset_->tile[tile]->animation->data->bitmap[0]->bitmap), tileset_->atlas->page)
        << "tile " << tile;
  }
  TilemapPtr map(q7f_create_tilemap(3, 1, 1));
  map->layer[0]->flags = Q7F_TILEMAP_LAYER_FLAG_STATIC;
  map->layer[0]->data[0][0] = 1;
  map->layer[0]->data[0][1] = 2;
  map->layer[0]->data[0][2] = 3;
  q7f_test::Pixels drawn = draw(map.get(), 0, 0, 0);
  al_destroy_bitmap(last_);
  // Restored before any check can return, so the tileset frees its own bitmap.
  missing->bitmap = kept;
  EXPECT_EQ(drawn.at(8, 8), 0xDC2828FFu) << "tile 1 from the sheet";
  // With no image, tile 2 leaves the black background.
  EXPECT_EQ(drawn.at(24, 8), 0x000000FFu) << "tile 2 draws nothing";
  EXPECT_EQ(drawn.at(40, 8), 0x2828DCFFu) << "tile 3 from the sheet";
}

TEST_F(TilemapDrawing, BrokenLayersAndTileNumbersDrawNothingOrStayInside) {
  TilemapPtr map(q7f_create_tilemap(3, 2, 1));
  Q7F_TILEMAP_LAYER *layer = map->layer[0];
  layer->data[0][0] = 1;
  // Tile numbers outside the tileset must draw nothing and read nothing outside it.
  layer->data[0][1] = 6;      // past the tileset
  layer->data[1][0] = -5;     // negative
  layer->data[1][1] = 32000;  // far past
  struct Case {
    const char *name;
    float scale, z, camera;
    int flags;
    // A value of -1 is only drawn for the absence of a fault, since the result there may go either
    // way.
    int draws;  // 1 something, 0 nothing, -1 either way (only no fault)
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"normal", 1, 0, 0, 0, 1},
      {"static layer smaller than the screen", 1, 0, 0, Q7F_TILEMAP_LAYER_FLAG_STATIC, 1},
      {"solid layer", 1, 0, 0, Q7F_TILEMAP_LAYER_FLAG_SOLID, 1},
      {"zero scale", 0, 0, 0, 0, 0},
      {"negative scale", -1, 0, 0, 0, 0},
      {"scale not a number", nan, 0, 0, 0, 0},
      {"tiny scale", 1e-30f, 0, 0, 0, 0},
      {"behind the viewer", 1, -1000, 0, 0, 0},
      {"camera far away", 1, 0, 1e9f, 0, 1},
      {"camera near the largest float", 1, 0, 3e38f, 0, -1},
      {"camera at infinity", 1, 0, inf, 0, 0},
      {"camera not a number", 1, 0, nan, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    layer->scale = c.scale;
    layer->z = c.z;
    layer->flags = c.flags;
    q7f_test::Pixels drawn = draw(map.get(), 0, c.camera, 0);
    al_destroy_bitmap(last_);
    bool anything = false;
    // The mask drops the alpha byte, so only a colour other than the opaque black background
    // counts as drawn.
    for (uint32_t p : drawn.rgba) anything = anything || (p & 0xFFFFFF00) != 0;
    if (c.draws >= 0) {
      EXPECT_EQ(anything, c.draws == 1);
    }
  }
  // Layer numbers 1 and -1 are outside this one-layer map and must draw nothing rather than read a
  // missing layer.
  EXPECT_NO_FATAL_FAILURE(q7f_render_tilemap(map.get(), tileset_.get(), 1, 0, 0, 0, 0, al_map_rgb(1, 1, 1)));
  EXPECT_NO_FATAL_FAILURE(q7f_render_tilemap(map.get(), tileset_.get(), -1, 0, 0, 0, 0, al_map_rgb(1, 1, 1)));
}

}  // namespace
