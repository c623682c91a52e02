// Collision maps: tiles with solidity flags and slope tables, their file
// format and the look-ups that repeat the map in both directions; the checks
// that move collision objects against a map are in collision_checks.cpp.
// Positions are worked out in double precision from the floats, so that no
// coordinate, however large or broken, overflows an integer or loops.
#include "q7f/extras/collision.h"
#include "q7f/core/file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "q7f/core/debug.h"
#include "q7f/internal/collision_map.h"
#include "q7f/internal/format_io.h"
#include "q7f/core/raii.h"

// ---------------------------------------------------------------- shared look-ups

namespace q7f_collision {

// Slope tables hold one height per pixel along the longer tile side, so 16 by 32 pixel tiles get
// 32 entries; reading, writing, setting and sampling tables all size them by this value.
int slope_length(const Q7F_COLLISION_TILEMAP &map) { return std::max(map.tile_width, map.tile_height); }

// Brings v into 0 .. span; anything that is not a number counts as 0.
double wrap(double v, double span) {
  if (!std::isfinite(v)) return 0.0;
  // fmod keeps the sign of v, so a negative remainder is moved up by one span: v = -5 with span 64
  // gives -5, then 59.
  double r = std::fmod(v, span);
  if (r < 0) r += span;
  // Adding span to a tiny negative remainder can round to exactly span; that case becomes 0 so the
  // result always stays below span.
  return r < span ? r : 0.0;
}

// Wraps over the whole map in pixels before dividing: with 16-pixel tiles and 10 columns, v = -1
// wraps to 159, giving column 9. The clamp keeps floating rounding from producing count.
int cell(double v, int tile, int count) {
  int index = static_cast<int>(wrap(v, static_cast<double>(tile) * count) / tile);
  return std::clamp(index, 0, count - 1);
}

// Unlike cell, this does not wrap: v = -1 with 16-pixel tiles gives -16, the start of the tile to
// the left in world pixels.
double tile_start(double v, int tile) { return std::isfinite(v) ? std::floor(v / tile) * tile : 0.0; }

// Rows are picked by y and columns by x; cell clamps both indices, so any x and y land on a real
// tile.
const Q7F_COLLISION_TILE &tile_at(const Q7F_COLLISION_TILEMAP &map, double x, double y) {
  return map.data[cell(y, map.tile_height, map.height)][cell(x, map.tile_width, map.width)];
}

// With flags 0, has_all is true and has_any is false for every tile.
bool has_all(const Q7F_COLLISION_TILE &tile, int flags) { return (tile.flags & flags) == flags; }
bool has_any(const Q7F_COLLISION_TILE &tile, int flags) { return (tile.flags & flags) != 0; }

// A tile without a table is flat.
double slope_height(const Q7F_COLLISION_TILEMAP &map, const Q7F_COLLISION_TILE &tile, double offset) {
  // The tile's own flags are not consulted here; only the presence of a table decides.
  if (!tile.slope) return 0.0;
  // The offset is truncated toward zero before wrapping, so 33.7 with a 32-entry table reads entry
  // 1 and -0.5 reads entry 0.
  int index = static_cast<int>(wrap(std::trunc(offset), slope_length(map)));
  return tile.slope[index];
}

// Position inside the tile, 0 up to tile_width, repeating with the map like the look-ups.
double column_offset(const Q7F_COLLISION_TILEMAP &map, double x) { return wrap(x, map.tile_width); }

double row_offset(const Q7F_COLLISION_TILEMAP &map, double y) { return wrap(y, map.tile_height); }

}  // namespace q7f_collision

using namespace q7f_collision;

// ---------------------------------------------------------------- constants and types

namespace {

constexpr const char *MAP_MAGIC = "Q7F_CTILEMAP";
// The loader accepts only this exact version, neither older nor newer.
constexpr int MAP_VERSION = 0;
// Every tile in a file takes at least its four flag bytes.
constexpr int64_t MIN_TILE_BYTES = 4;

using MapPtr = Q7fOwner<Q7F_COLLISION_TILEMAP, q7f_destroy_collision_tilemap>;

// ---------------------------------------------------------------- internal functions

bool valid_sizes(int width, int height, int tile_width, int tile_height) {
  // The cell count is multiplied in 64 bits, because two sides of 32,767 each would overflow an
  // int. Create, load and save all apply these limits.
  return width >= 1 && height >= 1 && width <= Q7F_MAX_COLLISION_MAP_SIDE && height <= Q7F_MAX_COLLISION_MAP_SIDE &&
         static_cast<int64_t>(width) * height <= Q7F_MAX_COLLISION_MAP_CELLS && tile_width >= 1 &&
         tile_height >= 1 && tile_width <= Q7F_MAX_COLLISION_TILE_SIZE && tile_height <= Q7F_MAX_COLLISION_TILE_SIZE;
}

// All tiles sit in one block owned by data[0], with each row pointer aiming into it; destroy frees
// that block once and relies on this layout. On failure the partly built map is left for the
// caller's destroy, which copes with a null data[0].
bool allocate_tiles(Q7F_COLLISION_TILEMAP &map) {
  size_t cells = static_cast<size_t>(map.width) * static_cast<size_t>(map.height);
  map.data = new (std::nothrow) Q7F_COLLISION_TILE *[static_cast<size_t>(map.height)];
  if (!map.data) return false;
  // The trailing () zeroes every tile, so pointers start null and flags start at 0.
  map.data[0] = new (std::nothrow) Q7F_COLLISION_TILE[cells]();
  if (!map.data[0]) return false;
  for (int row = 1; row < map.height; row++) map.data[row] = map.data[0] + static_cast<size_t>(row) * map.width;
  return true;
}

// Unlike the look-ups, setters take exact indices and refuse anything outside the map instead of
// wrapping.
Q7F_COLLISION_TILE *tile_of(Q7F_COLLISION_TILEMAP *map, int column, int row) {
  if (!map || column < 0 || row < 0 || column >= map->width || row >= map->height) return nullptr;
  return &map->data[row][column];
}

// Tiles in file order: user data, slope table, flags.
bool read_tile(q7f_format::Reader &in, Q7F_COLLISION_TILEMAP &map, Q7F_COLLISION_TILE &tile) {
  if (map.flags & Q7F_COLLISION_TILEMAP_FLAG_USE_DATA) {
    // The count is a signed byte, so it is at most 127 and fits the buffer; zero or negative means
    // the tile has no data.
    int count = static_cast<signed char>(in.u8());
    if (count > 0) {
      int32_t values[Q7F_MAX_COLLISION_USER_DATA];
      // Values go to a stack buffer first, so a short read fails before anything is allocated for
      // the tile.
      for (int i = 0; i < count; i++) values[i] = in.i32();
      if (!in.ok()) return false;
      tile.user_data = new (std::nothrow) int32_t[static_cast<size_t>(count)];
      if (!tile.user_data) return false;
      std::copy(values, values + count, tile.user_data);
      tile.user_data_size = count;
    }
  }
  if (map.flags & Q7F_COLLISION_TILEMAP_FLAG_USE_SLOPES) {
    // A nonzero marker byte is followed by a full table of slope_length bytes; the buffer holds
    // the largest allowed tile size.
    if (in.u8() != 0) {
      int8_t heights[Q7F_MAX_COLLISION_TILE_SIZE];
      if (!in.bytes(heights, static_cast<size_t>(slope_length(map)))) return false;
      tile.slope = new (std::nothrow) int8_t[static_cast<size_t>(slope_length(map))];
      if (!tile.slope) return false;
      std::copy(heights, heights + slope_length(map), tile.slope);
    }
  }
  // Flags come last in each tile record; on any failure the partly read tile is freed later with
  // the whole map.
  tile.flags = in.i32();
  return in.ok();
}

void write_tile(q7f_format::Writer &out, const Q7F_COLLISION_TILEMAP &map, const Q7F_COLLISION_TILE &tile) {
  if (map.flags & Q7F_COLLISION_TILEMAP_FLAG_USE_DATA) {
    // The count is clamped to what a signed byte and read_tile accept; an absent array writes 0
    // even when a size is set.
    int count = tile.user_data ? std::clamp(tile.user_data_size, 0, Q7F_MAX_COLLISION_USER_DATA) : 0;
    out.u8(count);
    for (int i = 0; i < count; i++) out.i32(tile.user_data[i]);
  }
  if (map.flags & Q7F_COLLISION_TILEMAP_FLAG_USE_SLOPES) {
    // Mirrors read_tile: a 0 or 1 marker, then the whole table only when present.
    out.u8(tile.slope ? 1 : 0);
    if (tile.slope) out.bytes(tile.slope, static_cast<size_t>(slope_length(map)));
  }
  out.i32(tile.flags);
}

}  // namespace

// ---------------------------------------------------------------- maps

Q7F_COLLISION_TILEMAP *q7f_create_collision_tilemap(int width, int height, int tile_width, int tile_height) {
  if (!valid_sizes(width, height, tile_width, tile_height)) return nullptr;
  // If allocate_tiles fails, the owner's deleter destroys the half-built map.
  MapPtr map(new (std::nothrow) Q7F_COLLISION_TILEMAP{nullptr, width, height, tile_width, tile_height, 0});
  if (!map || !allocate_tiles(*map)) return nullptr;
  return map.release();
}

void q7f_destroy_collision_tilemap(Q7F_COLLISION_TILEMAP *map) {
  if (!map) return;
  // Each tile's arrays are freed through the flat block before the block and the row pointers; the
  // guards let this run on a map whose allocation stopped partway.
  if (map->data && map->data[0]) {
    size_t cells = static_cast<size_t>(map->width) * static_cast<size_t>(map->height);
    for (size_t i = 0; i < cells; i++) {
      delete[] map->data[0][i].user_data;
      delete[] map->data[0][i].slope;
    }
    delete[] map->data[0];
  }
  delete[] map->data;
  delete map;
}

bool q7f_set_collision_tile_data(Q7F_COLLISION_TILEMAP *map, int column, int row, const int32_t *values, int count) {
  Q7F_COLLISION_TILE *tile = tile_of(map, column, row);
  if (!tile || count < 0 || count > Q7F_MAX_COLLISION_USER_DATA || (count > 0 && !values)) return false;
  int32_t *copy = nullptr;
  // The copy is made before the old array is freed, so a failed allocation leaves the tile
  // unchanged; count 0 removes the data.
  if (count > 0) {
    copy = new (std::nothrow) int32_t[static_cast<size_t>(count)];
    if (!copy) return false;
    std::copy(values, values + count, copy);
  }
  delete[] tile->user_data;
  tile->user_data = copy;
  tile->user_data_size = count;
  return true;
}

bool q7f_set_collision_tile_slope(Q7F_COLLISION_TILEMAP *map, int column, int row, const int8_t *heights) {
  Q7F_COLLISION_TILE *tile = tile_of(map, column, row);
  if (!tile) return false;
  int8_t *copy = nullptr;
  // heights must hold slope_length entries, e.g. 32 for 16 by 32 tiles; null removes the table.
  if (heights) {
    copy = new (std::nothrow) int8_t[static_cast<size_t>(slope_length(*map))];
    if (!copy) return false;
    std::copy(heights, heights + slope_length(*map), copy);
  }
  delete[] tile->slope;
  tile->slope = copy;
  return true;
}

Q7F_COLLISION_TILEMAP *q7f_load_collision_tilemap_f(ALLEGRO_FILE *file) {
  q7f_format::Reader in(file);
  int version = 0;
  std::string header = in.header(&version);
  // A failed read is only logged here; the header comparison below decides whether loading stops.
  if (!in.ok()) q7f_debug_message("read failed\n");
  if (header != MAP_MAGIC) {
    q7f_debug_message("collision header fail %s\n", header.c_str());
    return nullptr;
  }
  if (version != MAP_VERSION) return nullptr;
  // Sizes are 16-bit in the file, so valid_sizes below also catches negative values.
  int width = in.i16(), height = in.i16(), tile_width = in.i16(), tile_height = in.i16();
  int flags = in.i32();
  if (!in.ok() || !valid_sizes(width, height, tile_width, tile_height)) return nullptr;
  // Refuse counts the rest of the file cannot hold before allocating for them.
  if (static_cast<int64_t>(width) * height * MIN_TILE_BYTES > in.remaining()) return nullptr;
  MapPtr map(q7f_create_collision_tilemap(width, height, tile_width, tile_height));
  if (!map) return nullptr;
  // Flags must be set before any tile is read, because read_tile uses them to know which fields
  // each tile carries.
  map->flags = flags;
  for (int row = 0; row < height; row++) {
    for (int column = 0; column < width; column++) {
      if (!read_tile(in, *map, map->data[row][column])) return nullptr;
    }
  }
  return map.release();
}

Q7F_COLLISION_TILEMAP *q7f_load_collision_tilemap(const char *path) {
  ALLEGRO_FILE *file = path ? al_fopen(path, "rb") : nullptr;
  if (!file) return nullptr;
  Q7F_COLLISION_TILEMAP *map = q7f_load_collision_tilemap_f(file);
  // The file is closed whether or not loading succeeded.
  al_fclose(file);
  return map;
}

bool q7f_save_collision_tilemap_f(const Q7F_COLLISION_TILEMAP *map, ALLEGRO_FILE *file) {
  // Checking sizes first guarantees they fit the 16-bit fields the loader reads back.
  if (!map || !map->data || !valid_sizes(map->width, map->height, map->tile_width, map->tile_height)) return false;
  q7f_format::Writer out(file);
  out.header(MAP_MAGIC, MAP_VERSION);
  out.i16(map->width);
  out.i16(map->height);
  out.i16(map->tile_width);
  out.i16(map->tile_height);
  out.i32(map->flags);
  for (int row = 0; row < map->height; row++) {
    for (int column = 0; column < map->width; column++) write_tile(out, *map, map->data[row][column]);
  }
  // The result is what finish reports after every write is issued.
  return out.finish();
}

bool q7f_save_collision_tilemap(const Q7F_COLLISION_TILEMAP *map, const char *path) {
  return map && q7f_save_file(path, [map](ALLEGRO_FILE *file) { return q7f_save_collision_tilemap_f(map, file); });
}

// ---------------------------------------------------------------- look-ups

int q7f_get_collision_tile_x(const Q7F_COLLISION_TILEMAP *map, float x) {
  // A null map gives 0, which is also a real column index.
  return map ? cell(x, map->tile_width, map->width) : 0;
}

int q7f_get_collision_tile_y(const Q7F_COLLISION_TILEMAP *map, float y) {
  return map ? cell(y, map->tile_height, map->height) : 0;
}

Q7F_COLLISION_TILE *q7f_get_collision_tile(const Q7F_COLLISION_TILEMAP *map, float x, float y) {
  // The tile comes back writable even though the map is passed as const.
  return map ? const_cast<Q7F_COLLISION_TILE *>(&tile_at(*map, x, y)) : nullptr;
}

int q7f_get_collision_tilemap_flag(const Q7F_COLLISION_TILEMAP *map, float x, float y, int flags) {
  // Only the requested bits are returned, not the tile's full flags.
  return map ? tile_at(*map, x, y).flags & flags : 0;
}

bool q7f_check_collision_tilemap_flag(const Q7F_COLLISION_TILEMAP *map, float x, float y, int flags, int not_flags) {
  if (!map) return false;
  const Q7F_COLLISION_TILE &tile = tile_at(*map, x, y);
  // True when the tile has any of flags and none of not_flags: with SOLID and SLOPE, a solid flat
  // tile passes and a solid slope tile does not.
  return has_any(tile, flags) && !has_any(tile, not_flags);
}

int q7f_get_collision_tilemap_data(const Q7F_COLLISION_TILEMAP *map, float x, float y, int i) {
  if (!map) return 0;
  const Q7F_COLLISION_TILE &tile = tile_at(*map, x, y);
  // A missing entry and a stored 0 both return 0.
  if (!tile.user_data || i < 0 || i >= tile.user_data_size) return 0;
  return tile.user_data[i];
}
