// Collision maps: look-ups that repeat the map, objects moved against flat
// ground, walls, ceilings and slopes, the file format's round trip and
// hostile files.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "q7f/extras/collision.h"
#include "support/format_files.h"

namespace {

using q7f_test::Bytes;

constexpr int TILE = 16;
constexpr int SOLID = Q7F_COLLISION_FLAG_SOLID;
// A floor slope is solid on top and also flagged as a slope. The tests below show that the slope
// flag makes no surface without a height table.
constexpr int FLOOR_SLOPE = Q7F_COLLISION_FLAG_SOLID_TOP | Q7F_COLLISION_FLAG_SLOPE;

// Frees maps through q7f_destroy_collision_tilemap when a test ends or an ASSERT returns early.
struct MapDeleter {
  void operator()(Q7F_COLLISION_TILEMAP *map) const { q7f_destroy_collision_tilemap(map); }
};
using MapPtr = std::unique_ptr<Q7F_COLLISION_TILEMAP, MapDeleter>;
struct ObjectDeleter {
  void operator()(Q7F_COLLISION_OBJECT *object) const { q7f_destroy_collision_object(object); }
};
using ObjectPtr = std::unique_ptr<Q7F_COLLISION_OBJECT, ObjectDeleter>;

class CollisionMap : public testing::Test {
 protected:
  // Starts Allegro once for the suite, before any map or file is made.
  static void SetUpTestSuite() { al_init(); }
};

// Builds the table by calling height for each of the 16 pixel columns, narrowed to int8_t. An
// ASSERT inside this void helper ends only the helper; the test carries on but is marked failed.
void set_slope(Q7F_COLLISION_TILEMAP *map, int column, int row, int flags, int (*height)(int column)) {
  int8_t heights[TILE];
  for (int c = 0; c < TILE; c++) heights[c] = static_cast<int8_t>(height(c));
  map->data[row][column].flags = flags;
  ASSERT_TRUE(q7f_set_collision_tile_slope(map, column, row, heights));
}

// Entries give the surface's depth below the tile's top, per pixel column. 15 - c starts at the
// bottom in column 0 and reaches the top in column 15, rising to the right.
int rising_45(int c) { return TILE - 1 - c; }
// With integer halving these two climb 16 pixels over 32. The low tile goes from 15 down to 8 and
// the high one from 7 down to 0.
int shallow_low(int c) { return TILE - 1 - c / 2; }
int shallow_high(int c) { return TILE / 2 - 1 - c / 2; }

// A 20 x 12 map of 16-pixel tiles: solid floor in row 8, a ceiling in row 2
// over columns 0 .. 5, a wall in column 1 and a platform (solid on top) in
// row 7 from column 12 on, reached by a 45-degree slope in column 11; a
// shallow slope over two tiles in row 7, columns 15 and 16, climbs from the
// floor again beyond a gap in the platform.
MapPtr make_level() {
  // The level is 20 x 12 tiles, so 320 x 192 pixels. Row 8, the floor, starts at y 128.
  MapPtr map(q7f_create_collision_tilemap(20, 12, TILE, TILE));
  for (int column = 0; column < 20; column++) map->data[8][column].flags = SOLID;
  // The ceiling covers y 32 .. 47, so an object jumping into it from below stops with its top at
  // 48.
  for (int column = 0; column < 6; column++) map->data[2][column].flags = SOLID;
  // The wall fills x 16 .. 31 above the floor, so an object walking left stops with its left edge
  // at 32.
  for (int row = 0; row < 8; row++) map->data[row][1].flags = SOLID;
  set_slope(map.get(), 11, 7, FLOOR_SLOPE, rising_45);
  // Column 14 stays open between this platform and the shallow slope, so an object coming down
  // there lands on the floor.
  for (int column = 12; column < 14; column++) map->data[7][column].flags = Q7F_COLLISION_FLAG_SOLID_TOP;
  set_slope(map.get(), 15, 7, FLOOR_SLOPE, shallow_low);
  set_slope(map.get(), 16, 7, FLOOR_SLOPE, shallow_high);
  for (int column = 17; column < 20; column++) map->data[7][column].flags = Q7F_COLLISION_FLAG_SOLID_TOP;
  return map;
}

// One tick of a walking object: across, corrected against walls; then down
// or up, corrected against floors, slopes and ceilings.
void step(Q7F_COLLISION_OBJECT *o, const Q7F_COLLISION_TILEMAP *map, float dx, float dy) {
  // Across first, then down: the y pass sees the corrected x, so the floor or slope it meets is
  // the one under the new position.
  q7f_move_collision_object_x(o, o->x + dx);
  if (q7f_check_tilemap_collision_left(o, map) || q7f_check_tilemap_collision_right(o, map)) {
    // The correction assigns x directly, so old_x and vx keep the attempted move.
    o->x = q7f_get_tilemap_collision_x(o, map);
  }
  q7f_move_collision_object_y(o, o->y + dy);
  if (q7f_check_tilemap_collision_bottom(o, map) || q7f_check_tilemap_collision_top(o, map)) {
    o->y = q7f_get_tilemap_collision_y(o, map);
  }
}

TEST_F(CollisionMap, AnObjectMovedAgainstTheMapEndsWhereExpected) {
  struct Case {
    const char *name;
    float x, y, dx, dy;
    int steps;
    float end_x, end_y;
  };
  // A 16 x 16 object stands on the floor (row 8 starts at y 128) at y 112.
  constexpr Case cases[] = {
      {"falls onto flat ground", 120, 20, 0, 3, 60, 120, 112},
      {"stands still on flat ground", 120, 112, 0, 2, 30, 120, 112},
      {"walks right along flat ground", 100, 112, 2, 2, 10, 120, 112},
      {"walks left into a wall", 60, 112, -3, 2, 20, 32, 112},
      {"walks right into a wall, from the map's repeat on the left", -12, 48, 3, 0, 10, 0, 48},
      {"jumps into a ceiling", 40, 100, 0, -3, 30, 40, 48},
      {"climbs a 45-degree slope onto the platform", 150, 112, 1, 2, 60, 210, 96},
      {"walks down the 45-degree slope to the floor", 200, 96, -1, 2, 60, 140, 112},
      {"climbs a shallow slope onto the platform", 220, 112, 1, 2, 70, 290, 96},
      {"walks down the shallow slope to the floor", 290, 96, -1, 2, 70, 220, 112},
  };
  MapPtr map = make_level();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ObjectPtr o(q7f_create_collision_object(0, 0, TILE, TILE, 8, 8, 0));
    ASSERT_NE(o, nullptr);
    // Position and old position both start at the case's point.
    o->x = o->old_x = c.x;
    o->y = o->old_y = c.y;
    for (int i = 0; i < c.steps; i++) step(o.get(), map.get(), c.dx, c.dy);
    EXPECT_FLOAT_EQ(o->x, c.end_x);
    EXPECT_FLOAT_EQ(o->y, c.end_y);
  }
}

TEST_F(CollisionMap, ClimbingASlopeKeepsTheFeetJustAboveTheSurface) {
  MapPtr map = make_level();
  ObjectPtr o(q7f_create_collision_object(0, 0, TILE, TILE, 8, 8, 0));
  o->x = o->old_x = 168;  // bottom centre at 176: column 11, pixel column 0
  o->y = o->old_y = 112;
  for (int c = 0; c < TILE; c++) {
    SCOPED_TRACE(c);
    // The slope's surface in pixel column c of the tile is 112 + 15 - c.
    float surface = 7 * TILE + rising_45(c);
    // The first step does not move across, so the bottom centre runs 176 + c and sits in pixel
    // column c. The fall of 2 presses it onto the slope each time.
    step(o.get(), map.get(), c == 0 ? 0 : 1, 2);
    // Feet rest one pixel above the surface. For c 5 the surface is 112 + 10 = 122, so the feet
    // are at 121 and y is 106.
    EXPECT_FLOAT_EQ(o->y + 15, surface - 1);
    EXPECT_FLOAT_EQ(q7f_get_tilemap_walk_position(o.get(), map.get(), 1), o->y);
    // While the feet are inside the slope's tile, its edge is where they touch.
    if (o->y + 15 >= 7 * TILE) {
      // The edge is the y whose bottom pixel lies on the surface, one more than the settled y. For
      // c 5 that is 122 - 15 = 107, against 106.
      EXPECT_FLOAT_EQ(q7f_find_edge_bottom(o.get(), map.get()), surface - 15);
    }
  }
  // With the last argument 0, the call returns 0 at the end of the climb.
  EXPECT_FLOAT_EQ(q7f_get_tilemap_walk_position(o.get(), map.get(), 0), 0);
}

TEST_F(CollisionMap, LookUpsRepeatTheMapInBothDirections) {
  struct Case {
    float value;
    int column;
  };
  // The map is 160 pixels wide, and columns wrap both ways: -1 gives 9, -160 gives 0, -161 gives
  // 9. NaN and both infinities give column 0. A case column of -1 checks only that the result is
  // in range.
  const Case cases[] = {
      {0, 0}, {15.9f, 0}, {16, 1}, {159, 9}, {160, 0}, {-1, 9}, {-160, 0}, {-161, 9}, {1e30f, -1},
      {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 0},
      {-std::numeric_limits<float>::infinity(), 0},
  };
  MapPtr map(q7f_create_collision_tilemap(10, 4, TILE, TILE));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    int column = q7f_get_collision_tile_x(map.get(), c.value);
    if (c.column >= 0) {
      EXPECT_EQ(column, c.column);
    }
    EXPECT_GE(column, 0);
    EXPECT_LT(column, 10);
    // Rows are checked only for range, with the same values against a 64-pixel height.
    int row = q7f_get_collision_tile_y(map.get(), c.value);
    EXPECT_GE(row, 0);
    EXPECT_LT(row, 4);
    EXPECT_NE(q7f_get_collision_tile(map.get(), c.value, c.value), nullptr);
  }
}

TEST_F(CollisionMap, FlagsUserDataAndSlopesAreReadSafely) {
  MapPtr map(q7f_create_collision_tilemap(4, 4, TILE, TILE));
  // This tile has the slope flags but no table.
  map->data[1][2].flags = Q7F_COLLISION_FLAG_SOLID_TOP | Q7F_COLLISION_FLAG_SLOPE;  // no table
  const int32_t values[] = {7, -9};
  ASSERT_TRUE(q7f_set_collision_tile_data(map.get(), 2, 1, values, 2));
  // Column 4 is past the 4-column map, and a count of 128 is refused as well.
  EXPECT_FALSE(q7f_set_collision_tile_data(map.get(), 4, 1, values, 2));
  EXPECT_FALSE(q7f_set_collision_tile_data(map.get(), 2, 1, values, 128));
  // The point (35, 19) lies inside tile (2, 1).
  float x = 2 * TILE + 3, y = TILE + 3;
  // Returns only the asked bits that the tile has: the slope bit, but not 4.
  EXPECT_EQ(q7f_get_collision_tilemap_flag(map.get(), x, y, Q7F_COLLISION_FLAG_SLOPE | 4), Q7F_COLLISION_FLAG_SLOPE);
  // True only while the tile has the first mask's bit and lacks the second's. Naming the slope bit
  // as the second mask turns it false.
  EXPECT_TRUE(q7f_check_collision_tilemap_flag(map.get(), x, y, Q7F_COLLISION_FLAG_SOLID_TOP, 4));
  EXPECT_FALSE(q7f_check_collision_tilemap_flag(map.get(), x, y, Q7F_COLLISION_FLAG_SOLID_TOP, Q7F_COLLISION_FLAG_SLOPE));
  EXPECT_EQ(q7f_get_collision_tilemap_data(map.get(), x, y, 1), -9);
  // The index must be below the stored count of 2. The indexes -1, 2 and 1000 all read as 0.
  for (int i : {-1, 2, 1000}) EXPECT_EQ(q7f_get_collision_tilemap_data(map.get(), x, y, i), 0) << i;
  // A slope tile without a table is flat at its top.
  ObjectPtr o(q7f_create_collision_object(0, 0, TILE, TILE, 8, 8, 0));
  o->x = 2 * TILE;
  o->y = 5;  // bottom centre at (40, 20), inside the tile
  // A flat top at 16 gives the edge 16 - 15 = 1 for a 16-pixel-tall object. The slope y is the
  // same.
  EXPECT_FLOAT_EQ(q7f_find_edge_bottom(o.get(), map.get()), TILE - 15);
  EXPECT_FLOAT_EQ(q7f_get_tilemap_slope_y(o.get(), map.get()), TILE - 15);
}

// The slope flag alone, without heights, makes no surface: an object falls
// through such a tile as through air.
TEST_F(CollisionMap, OnlyTilesWithHeightsAreSlopes) {
  struct Case {
    const char *what;
    int flags;
    bool heights;
    bool stops, slope;
  };
  // A tile stops a falling object if it has heights or is solid on top. It counts as a floor slope
  // only with both the solid-top flag and a table.
  constexpr Case cases[] = {
      {"a slope with heights", Q7F_COLLISION_FLAG_SLOPE, true, true, false},
      {"the slope flag alone", Q7F_COLLISION_FLAG_SLOPE, false, false, false},
      {"a floor slope with heights", FLOOR_SLOPE, true, true, true},
      {"a floor with the slope flag alone", FLOOR_SLOPE, false, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MapPtr map(q7f_create_collision_tilemap(4, 4, TILE, TILE));
    if (c.heights) {
      set_slope(map.get(), 2, 1, c.flags, rising_45);
    } else {
      map->data[1][2].flags = c.flags;
    }
    // The bottom centre falls from (40, 14) to (40, 27), through the tile's
    // top and its surface at 16 + 7.
    ObjectPtr o(q7f_create_collision_object(0, 0, TILE, TILE, 8, 8, 0));
    o->x = o->old_x = 2 * TILE;
    o->y = -1;
    // The object moves from y -1 to 12 after its position is written as -1.
    q7f_move_collision_object_y(o.get(), 12);
    EXPECT_EQ(q7f_check_tilemap_collision_bottom(o.get(), map.get()), c.stops);
    // Standing still with the bottom centre at (40, 20), inside the tile.
    o->y = 5;
    // Moving from 5 to 5 records no vertical motion, so the object stands still.
    q7f_move_collision_object_y(o.get(), 5);
    EXPECT_EQ(q7f_check_tilemap_collision_slope(o.get(), map.get()), c.slope);
  }
}

// For the wall slope the entry for pixel row r is r, so at row 2 the surface lies 2 in.
int wall_distance(int row) { return row; }

TEST_F(CollisionMap, SlopeChecksLookAtTheSideTheObjectMoves) {
  MapPtr map(q7f_create_collision_tilemap(4, 4, TILE, TILE));
  set_slope(map.get(), 1, 1, FLOOR_SLOPE, rising_45);
  set_slope(map.get(), 2, 1, Q7F_COLLISION_FLAG_SOLID_RIGHT | Q7F_COLLISION_FLAG_SLOPE, wall_distance);
  struct Case {
    const char *name;
    float x, y, old_y;
    bool slope;
    float slope_x;
  };
  constexpr Case cases[] = {
      // Bottom centre (24, 20) inside the floor slope.
      {"standing in a floor slope", 16, 5, 5, true, 16},
      {"moving down checks the top instead", 16, 5, 3, false, 16},
      // Left centre (35, 18) inside the wall slope: its surface is 2 in.
      {"beside a wall slope", 35, 10, 10, true, 34},
      {"in the open", 16, 40, 40, false, 16},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ObjectPtr o(q7f_create_collision_object(0, 0, TILE, TILE, 8, 8, 0));
    o->x = o->old_x = c.x;
    // Starting at old_y and moving to y makes vy = y - old_y. That is 0 when standing and 2 in the
    // case that moves down.
    o->y = c.old_y;
    q7f_move_collision_object_y(o.get(), c.y);
    EXPECT_EQ(q7f_check_tilemap_collision_slope(o.get(), map.get()), c.slope);
    EXPECT_FLOAT_EQ(q7f_get_tilemap_slope_x(o.get(), map.get()), c.slope_x);
    // The plain map check stays false in every case, though two of them report a slope.
    EXPECT_FALSE(q7f_check_tilemap_collision(o.get(), map.get()));
  }
}

TEST_F(CollisionMap, ImpossibleSizesAreRefusedAtCreation) {
  struct Case {
    int width, height, tile_width, tile_height;
  };
  // Zero or negative sizes are refused, and so are 1025-pixel tiles and a width of 32768. So is
  // 32767 x 32767 tiles, about 1.07 billion.
  constexpr Case cases[] = {
      {0, 4, 16, 16}, {4, 0, 16, 16}, {4, 4, 0, 16}, {4, 4, 16, 0}, {-1, 4, 16, 16},
      {4, 4, -16, 16}, {4, 4, 1025, 16}, {32768, 1, 16, 16}, {32767, 32767, 16, 16},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " of " << c.tile_width << " x " << c.tile_height);
    EXPECT_EQ(q7f_create_collision_tilemap(c.width, c.height, c.tile_width, c.tile_height), nullptr);
  }
}

TEST_F(CollisionMap, BrokenPositionsNeverLoopOrFault) {
  MapPtr map = make_level();
  ObjectPtr o(q7f_create_collision_object(0, 0, TILE, TILE, 8, 8, 0));
  const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 3e38f, -3e38f};
  for (float v : values) {
    SCOPED_TRACE(v);
    // Two moves break the old position and the recorded motion as well as the position. For 3e38
    // the motion, -3e38 - 3e38, lies past float's range. The results are not checked: each call
    // only has to return.
    q7f_move_collision_object_xy(o.get(), v, v);
    q7f_move_collision_object_xy(o.get(), -v, v);
    q7f_check_tilemap_collision_bottom(o.get(), map.get());
    q7f_check_tilemap_collision_right(o.get(), map.get());
    q7f_check_tilemap_collision_slope(o.get(), map.get());
    q7f_get_tilemap_collision_x(o.get(), map.get());
    q7f_get_tilemap_collision_y(o.get(), map.get());
    q7f_get_tilemap_slope_x(o.get(), map.get());
    q7f_get_tilemap_slope_y(o.get(), map.get());
    q7f_get_tilemap_walk_position(o.get(), map.get(), 1);
    q7f_find_edge_bottom(o.get(), map.get());
  }
}

// A 3 x 2 map of 8-pixel tiles with user data and slope tables.
MapPtr make_small_map() {
  MapPtr map(q7f_create_collision_tilemap(3, 2, 8, 8));
  // Setting both map flags lets the round trip below carry the user data and the slope tables.
  map->flags = Q7F_COLLISION_TILEMAP_FLAG_USE_DATA | Q7F_COLLISION_TILEMAP_FLAG_USE_SLOPES;
  const int32_t values[] = {1, -2, 300000};
  // Tile (1, 0) gets three values, one of them past 16 bits.
  q7f_set_collision_tile_data(map.get(), 1, 0, values, 3);
  // Eight heights fit the 8-pixel tile, the last one negative.
  const int8_t heights[] = {7, 6, 5, 4, 3, 2, 1, -1};
  q7f_set_collision_tile_slope(map.get(), 2, 1, heights);
  map->data[1][2].flags = FLOOR_SLOPE;
  map->data[0][0].flags = SOLID;
  return map;
}

TEST_F(CollisionMap, SavedMapsLoadBackByteForByte) {
  MapPtr map = make_small_map();
  Bytes saved = q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_collision_tilemap_f(map.get(), f); });
  ASSERT_FALSE(saved.empty());
  // The format name fills the first 16 bytes of the header.
  EXPECT_EQ(saved.substr(0, 16), q7f_test::header("Q7F_CTILEMAP"));
  ALLEGRO_FILE *file = q7f_test::open_bytes(saved);
  MapPtr loaded(q7f_load_collision_tilemap_f(file));
  al_fclose(file);
  ASSERT_NE(loaded, nullptr);
  // The loaded map still has the three user values and the negative last height, and saving it
  // again gives the same bytes.
  EXPECT_EQ(loaded->data[0][1].user_data_size, 3);
  EXPECT_EQ(loaded->data[1][2].slope[7], -1);
  Bytes again = q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_collision_tilemap_f(loaded.get(), f); });
  EXPECT_EQ(again, saved);
  ALLEGRO_FILE *full = q7f_test::open_full_file();
  ASSERT_NE(full, nullptr);
  EXPECT_FALSE(q7f_save_collision_tilemap_f(map.get(), full));
  al_fclose(full);
  EXPECT_FALSE(q7f_save_collision_tilemap(map.get(), "/nonexistent/folder/map"));
  EXPECT_EQ(q7f_load_collision_tilemap("/nonexistent/folder/map"), nullptr);
}

TEST_F(CollisionMap, HostileFilesAreRefused) {
  using q7f_test::header;
  using q7f_test::le16;
  using q7f_test::le32;
  struct Case {
    const char *name;
    Bytes bytes;
    const char *printed;
  };
  // Width 2, height 1 and 8 x 8 tiles give two tiles, each a 16-bit little-endian value.
  const Bytes sizes = le16(2) + le16(1) + le16(8) + le16(8);
  // Only header failures print. A header read that comes up short also prints "read failed", and
  // the printed name stops at 16 characters. Every later refusal, from bad sizes to cut-short tile
  // data, prints nothing.
  const Case cases[] = {
      {"empty", "", "read failed\ncollision header fail \n"},
      {"short header", "Q7F_CTI", "read failed\ncollision header fail Q7F_CTI\n"},
      {"other format", header("Q7F_TILEMAP"), "collision header fail Q7F_TILEMAP\n"},
      {"header without a zero byte", Bytes(20, 'A'), "collision header fail AAAAAAAAAAAAAAAA\n"},
      {"other version", header("Q7F_CTILEMAP", 1) + sizes + le32(0) + le32(0) + le32(0), ""},
      {"no sizes", header("Q7F_CTILEMAP"), ""},
      {"zero width", header("Q7F_CTILEMAP") + le16(0) + le16(1) + le16(8) + le16(8) + le32(0), ""},
      {"negative height", header("Q7F_CTILEMAP") + le16(2) + le16(-1) + le16(8) + le16(8) + le32(0), ""},
      {"zero tile size", header("Q7F_CTILEMAP") + le16(2) + le16(1) + le16(0) + le16(8) + le32(0), ""},
      {"tile too large", header("Q7F_CTILEMAP") + le16(2) + le16(1) + le16(2000) + le16(8) + le32(0), ""},
      {"map larger than the file", header("Q7F_CTILEMAP") + le16(4000) + le16(4000) + le16(8) + le16(8) + le32(0), ""},
      {"huge map, short file", header("Q7F_CTILEMAP") + le16(32767) + le16(32767) + le16(8) + le16(8) + le32(0), ""},
      {"tiles missing", header("Q7F_CTILEMAP") + sizes + le32(0) + le32(0), ""},
      {"user data cut short", header("Q7F_CTILEMAP") + sizes + le32(1) + "\x7F" + le32(1), ""},
      {"slope table cut short", header("Q7F_CTILEMAP") + sizes + le32(2) + "\x01\x01\x02", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ALLEGRO_FILE *file = q7f_test::open_bytes(c.bytes);
    ASSERT_NE(file, nullptr);
    // Captures stdout so the printed text can be compared with the case.
    testing::internal::CaptureStdout();
    Q7F_COLLISION_TILEMAP *map = q7f_load_collision_tilemap_f(file);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    al_fclose(file);
    EXPECT_EQ(map, nullptr);
    // Frees the map whether or not the load failed, so a file the loader wrongly accepts does not
    // leak as well.
    q7f_destroy_collision_tilemap(map);
  }
}

TEST_F(CollisionMap, DamagedCopiesOfAGoodFileNeverFault) {
  MapPtr map = make_small_map();
  Bytes good = q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_collision_tilemap_f(map.get(), f); });
  // What this checks is that no copy faults while it is loaded and used:
  // the sanitizer build fails it on any bad read, leak or undefined behaviour.
  testing::internal::CaptureStdout();
  for (const Bytes &variant : q7f_test::hostile_variants(good, 15)) {
    ALLEGRO_FILE *file = q7f_test::open_bytes(variant);
    Q7F_COLLISION_TILEMAP *loaded = q7f_load_collision_tilemap_f(file);
    al_fclose(file);
    if (loaded) {
      // Using the loaded map with an object makes the look-ups read whatever tiles the damaged
      // file produced.
      ObjectPtr o(q7f_create_collision_object(0, 0, 8, 8, 4, 4, 0));
      q7f_move_collision_object_xy(o.get(), 3, 9);
      q7f_check_tilemap_collision_bottom(o.get(), loaded);
      q7f_get_tilemap_collision_y(o.get(), loaded);
      q7f_get_tilemap_slope_x(o.get(), loaded);
    }
    q7f_destroy_collision_tilemap(loaded);
  }
  testing::internal::GetCapturedStdout();
}

}  // namespace
