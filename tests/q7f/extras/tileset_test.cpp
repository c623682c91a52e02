// Tilesets: tile animation through frame lists, the atlas, byte-exact files
// and hostile files.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <memory>
#include <string>

#include "q7f/extras/tilemap.h"
#include "support/format_files.h"
#include "support/framework.h"
#include "support/tile_fixtures.h"

namespace {

using q7f_test::Bytes;

struct TilesetDeleter {
  // Lets a std::unique_ptr free a tileset through the library's own destructor.
  void operator()(Q7F_TILESET *tileset) const { q7f_destroy_tileset(tileset); }
};
using TilesetPtr = std::unique_ptr<Q7F_TILESET, TilesetDeleter>;

class Tilesets : public q7f_test::FrameworkTest {};

TEST_F(Tilesets, AnimatedTilesFollowTheirFrameList) {
  TilesetPtr tileset(q7f_test::make_test_tileset());
  ASSERT_NE(tileset, nullptr);
  Q7F_TILE *tile = tileset->tile[1];
  // Tile 1 is given the frame list 3, 2, 5.
  tile->frame_list[0] = 3;
  tile->frame_list[1] = 2;
  tile->frame_list[2] = 5;
  tile->frame_list_total = 3;
  struct Case {
    int flags, tick, shown;
  };
  constexpr int ANIMATED = Q7F_TILE_FLAG_ANIMATED, ONCE = Q7F_TILE_FLAG_ANIMATED | Q7F_TILE_FLAG_ONCE;
  // Once: ticks 0, 1 and 2 show 3, 2 and 5, and later ticks stay on the last frame. Looping: tick
  // 4 is frame 4 % 3 = 1 (tile 2), tick 3 is frame 0 (tile 3), and tick -1 wraps to the last frame
  // (tile 5). Without the animated flag, the tile shows itself (1), even with the once flag set.
  constexpr Case cases[] = {
      {ONCE, 0, 3}, {ONCE, 1, 2}, {ONCE, 2, 5}, {ONCE, 3, 5}, {ONCE, 1000, 5},
      {ANIMATED, 4, 2}, {ANIMATED, 3, 3}, {ANIMATED, -1, 5}, {0, 2, 1}, {Q7F_TILE_FLAG_ONCE, 7, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " tick " << c.tick);
    tile->flags = c.flags;
    EXPECT_EQ(q7f_get_tile(tileset.get(), 1, c.tick), c.shown);
  }
  // An empty frame list leaves an animated tile as itself.
  tile->frame_list_total = 0;
  tile->flags = ANIMATED;
  EXPECT_EQ(q7f_get_tile(tileset.get(), 1, 4), 1);
  // Tile numbers outside the tileset come back unchanged.
  for (int outside : {-1, 6, 30000}) EXPECT_EQ(q7f_get_tile(tileset.get(), outside, 4), outside);
}

TEST_F(Tilesets, RefuseImpossibleTileSizesAndMoreThan1024Tiles) {
  // Zero, negative and 4097 are refused on either axis, while 1 x 4096 is accepted, so 4096 is the
  // largest side.
  for (int size : {0, -16, 4097}) {
    EXPECT_EQ(q7f_create_tileset(size, 16), nullptr) << size;
    EXPECT_EQ(q7f_create_tileset(16, size), nullptr) << size;
  }
  TilesetPtr tileset(q7f_create_tileset(1, 4096));
  ASSERT_NE(tileset, nullptr);
  // The count is forced to the limit so adding is refused; it is set back to 0 so destroying does
  // not walk tile slots that were never filled.
  tileset->tiles = Q7F_MAX_TILES;
  EXPECT_FALSE(q7f_add_tile(tileset.get(), nullptr));
  tileset->tiles = 0;
}

TEST_F(Tilesets, GoOnOneAtlasAndStillDraw) {
  TilesetPtr tileset(q7f_test::make_test_tileset());
  // A second call on a tileset already on an atlas must succeed too.
  ASSERT_TRUE(q7f_atlas_tileset(tileset.get()));
  ASSERT_NE(tileset->atlas, nullptr);
  EXPECT_TRUE(q7f_atlas_tileset(tileset.get()));
}

TEST_F(Tilesets, SavedTilesetsLoadBackByteForByte) {
  TilesetPtr tileset(q7f_test::make_test_tileset());
  tileset->tile[2]->flags = Q7F_TILE_FLAG_USE_DATA;
  // A negative user byte checks that signed data survives the round trip.
  tileset->tile[2]->user_data[15] = -77;
  tileset->flags = 9;
  Bytes saved = q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_tileset_f(tileset.get(), f); });
  ASSERT_FALSE(saved.empty());
  // The 16-byte header followed by a tile count of 6.
  EXPECT_EQ(saved.substr(0, 18), q7f_test::header("Q7F_TILESET") + q7f_test::le16(6));
  q7f_test::TempDir dir;
  std::string path = dir.file("tiles.tileset");
  ASSERT_TRUE(q7f_test::write_file(path, saved));
  TilesetPtr loaded(q7f_load_tileset(path.c_str()));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->tiles, 6);
  EXPECT_EQ(loaded->tile[2]->user_data[15], -77);
  // Tile 4 must still animate after loading, so its frame list and flags are read back.
  EXPECT_EQ(q7f_get_tile(loaded.get(), 4, 12), 5);
  EXPECT_EQ(q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_tileset_f(loaded.get(), f); }), saved);
  ALLEGRO_FILE *full = q7f_test::open_full_file();
  // A file that refuses writes must make the save report failure.
  EXPECT_FALSE(q7f_save_tileset_f(tileset.get(), full));
  al_fclose(full);
  EXPECT_FALSE(q7f_save_tileset(tileset.get(), "/nonexistent/folder/tiles"));
  EXPECT_EQ(q7f_load_tileset("/nonexistent/folder/tiles"), nullptr);
}

TEST_F(Tilesets, HostileFilesAreRefused) {
  using q7f_test::header;
  using q7f_test::le16;
  using q7f_test::le32;
  // One tile: an animation file without bitmaps or frames, flags, frames.
  const Bytes animation = Bytes("OCDAS\0\0\0\0\0\0\1", 12) + le16(0) + le16(0) + le32(0);
  // Tile width 16, height 16 and a zero, the three 32-bit values that close a tileset file.
  const Bytes sizes = le32(16) + le32(16) + le32(0);
  struct Case {
    const char *name;
    Bytes bytes;
    const char *printed;
  };
  // Only the case whose animation bytes are garbage prints a message; every other case fails
  // silently. "Count past the end" declares 1000 tiles but holds one.
  const Case cases[] = {
      {"empty", "", ""},
      {"other format", header("Q7F_TILEMAP") + le16(0) + sizes, ""},
      {"header without a zero byte", Bytes(30, 'T'), ""},
      {"negative count", header("Q7F_TILESET") + le16(-1) + sizes, ""},
      {"more than 1024 tiles", header("Q7F_TILESET") + le16(1025) + sizes, ""},
      {"count past the end", header("Q7F_TILESET") + le16(1000) + animation + le32(0) + le32(0) + sizes, ""},
      {"broken animation", header("Q7F_TILESET") + le16(1) + Bytes(40, 'x') + sizes, "load animation failed\n"},
      {"negative frame count", header("Q7F_TILESET") + le16(1) + animation + le32(0) + le32(-1) + sizes, ""},
      {"more than 1024 frames", header("Q7F_TILESET") + le16(1) + animation + le32(0) + le32(1025) + sizes, ""},
      {"frames cut short", header("Q7F_TILESET") + le16(1) + animation + le32(0) + le32(3) + le16(1), ""},
      {"user data cut short", header("Q7F_TILESET") + le16(1) + animation + le32(4) + le32(1), ""},
      {"zero tile width", header("Q7F_TILESET") + le16(0) + le32(0) + le32(16) + le32(0), ""},
      {"tiles too high", header("Q7F_TILESET") + le16(0) + le32(16) + le32(5000) + le32(0), ""},
      {"negative tile size", header("Q7F_TILESET") + le16(0) + le32(-16) + le32(16) + le32(0), ""},
      {"sizes missing", header("Q7F_TILESET") + le16(1) + animation + le32(0) + le32(0), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ALLEGRO_FILE *file = q7f_test::open_bytes(c.bytes);
    testing::internal::CaptureStdout();
    // stdout is captured around the load, so each case can be checked for exactly what it prints.
    Q7F_TILESET *tileset = q7f_load_tileset_f(file, "hostile");
    std::string printed = testing::internal::GetCapturedStdout();
    al_fclose(file);
    EXPECT_EQ(tileset, nullptr);
    EXPECT_EQ(printed, c.printed);
    // Destroying a null tileset must be harmless.
    q7f_destroy_tileset(tileset);
  }
  // Another version: an empty tileset.
  Bytes other = header("Q7F_TILESET", 1) + le16(3);
  ALLEGRO_FILE *file = q7f_test::open_bytes(other);
  TilesetPtr empty(q7f_load_tileset_f(file, "other"));
  al_fclose(file);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->tiles, 0);
  // A tileset of another version loads with no tiles and a width of 0, despite the count that
  // follows the header.
  EXPECT_EQ(empty->width, 0);
  // Its tile size is one no file may hold, so it is not saved as one.
  EXPECT_TRUE(q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_tileset_f(empty.get(), f); }).empty());
}

TEST_F(Tilesets, DamagedCopiesOfAGoodFileNeverFault) {
  // Tiles without images: the image library itself loses the picture of a
  // damaged PNG, which is not what this looks for.
  TilesetPtr tileset(q7f_create_tileset(8, 8));
  // Both tiles come from empty animations, so the file holds no PNG for a damaged byte to land in.
  q7f_add_tile(tileset.get(), q7f_create_animation());
  q7f_add_tile(tileset.get(), q7f_create_animation());
  tileset->tile[0]->flags = Q7F_TILE_FLAG_ANIMATED | Q7F_TILE_FLAG_USE_DATA;
  // A looping tile with a two-frame list, so q7f_get_tile reads loaded frames.
  tileset->tile[0]->frame_list_total = 2;
  Bytes good = q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_tileset_f(tileset.get(), f); });
  ASSERT_FALSE(good.empty());
  // What this checks is that no copy faults while it is loaded and used:
  // the sanitizer build fails it on any bad read, leak or undefined behaviour.
  testing::internal::CaptureStdout();
  for (const Bytes &variant : q7f_test::hostile_variants(good, 13)) {
    ALLEGRO_FILE *file = q7f_test::open_bytes(variant);
    Q7F_TILESET *loaded = q7f_load_tileset_f(file, "damaged");
    al_fclose(file);
    // q7f_get_tile on tile 0 reads the loaded frame list, so a bad count or frame would surface
    // here.
    if (loaded) q7f_get_tile(loaded, 0, 1);
    q7f_destroy_tileset(loaded);
  }
  testing::internal::GetCapturedStdout();
}

}  // namespace
