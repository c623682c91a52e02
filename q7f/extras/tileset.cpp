// Tiles and tilesets: each tile an animation with optional user data and a
// list of other tile numbers to show in turn; their file format and atlas.
// Builds on animations and atlases.
#include <algorithm>
#include <memory>
#include <new>

#include "q7f/core/debug.h"
#include "q7f/core/file.h"
#include "q7f/internal/format_io.h"
#include "q7f/core/raii.h"
#include "q7f/extras/tilemap.h"

// ---------------------------------------------------------------- constants and types

namespace {

constexpr const char *TILESET_MAGIC = "Q7F_TILESET";
constexpr int TILESET_VERSION = 0;
constexpr int ATLAS_SIZE = 1024;
// Every edge of a tile repeated on the atlas, so that no seams show.
constexpr int ALL_EDGES = Q7F_ATLAS_EXTEND_LEFT | Q7F_ATLAS_EXTEND_RIGHT | Q7F_ATLAS_EXTEND_TOP | Q7F_ATLAS_EXTEND_BOTTOM;
// The least a tile takes in a file: an animation without bitmaps or frames
// (signature, version, two counts, flags), its flags and its frame count.
constexpr int64_t MIN_TILE_BYTES = 11 + 1 + 2 + 2 + 4 + 4 + 4;

using TilesetPtr = Q7fOwner<Q7F_TILESET, q7f_destroy_tileset>;
using TilePtr = Q7fOwner<Q7F_TILE, q7f_destroy_tile>;

// ---------------------------------------------------------------- internal functions

bool valid_tile_size(int width, int height) {
  return width >= 1 && height >= 1 && width <= Q7F_MAX_TILE_SIZE && height <= Q7F_MAX_TILE_SIZE;
}

// One tile at the reader's position; null on any fault.
TilePtr read_tile(q7f_format::Reader &in, ALLEGRO_FILE *file, const char *path) {
  TilePtr tile(q7f_create_tile());
  if (!tile) return nullptr;
  tile->animation = q7f_load_animation_f(file, path, 0);
  if (!tile->animation) {
    q7f_debug_message("load animation failed\n");
    return nullptr;
  }
  tile->flags = in.i32();
  if (tile->flags & Q7F_TILE_FLAG_USE_DATA) {
    for (int32_t &value : tile->user_data) value = in.i32();
  }
  int32_t frames = in.i32();
  if (!in.ok() || frames < 0 || frames > Q7F_MAX_TILE_FRAMES) return nullptr;
  for (int32_t i = 0; i < frames; i++) tile->frame_list[i] = in.i16();
  tile->frame_list_total = static_cast<int16_t>(frames);
  return in.ok() ? std::move(tile) : nullptr;
}

bool write_tile(q7f_format::Writer &out, ALLEGRO_FILE *file, const Q7F_TILE &tile) {
  if (!out.ok() || !tile.animation || !q7f_save_animation_f(tile.animation, file)) return false;
  out.i32(tile.flags);
  if (tile.flags & Q7F_TILE_FLAG_USE_DATA) {
    for (int32_t value : tile.user_data) out.i32(value);
  }
  int frames = std::clamp<int>(tile.frame_list_total, 0, Q7F_MAX_TILE_FRAMES);
  out.i32(frames);
  for (int i = 0; i < frames; i++) out.i16(tile.frame_list[i]);
  return out.ok();
}

}  // namespace

// ---------------------------------------------------------------- tiles and tilesets

Q7F_TILE *q7f_create_tile() { return new (std::nothrow) Q7F_TILE{}; }

void q7f_destroy_tile(Q7F_TILE *tile) {
  if (!tile) return;
  q7f_destroy_animation(tile->animation);
  delete tile;
}

Q7F_TILESET *q7f_create_tileset(int width, int height) {
  if (!valid_tile_size(width, height)) return nullptr;
  Q7F_TILESET *tileset = new (std::nothrow) Q7F_TILESET{};
  if (!tileset) return nullptr;
  tileset->width = width;
  tileset->height = height;
  return tileset;
}

void q7f_destroy_tileset(Q7F_TILESET *tileset) {
  if (!tileset) return;
  // The tiles' images live on the atlas page, so they go first.
  for (int i = 0; i < tileset->tiles; i++) q7f_destroy_tile(tileset->tile[i]);
  if (tileset->atlas) q7f_destroy_atlas(tileset->atlas);
  delete tileset;
}

bool q7f_add_tile(Q7F_TILESET *tileset, Q7F_ANIMATION *animation) {
  if (!tileset || tileset->tiles >= Q7F_MAX_TILES) return false;
  Q7F_TILE *tile = q7f_create_tile();
  if (!tile) return false;
  tile->animation = animation;
  tileset->tile[tileset->tiles++] = tile;
  return true;
}

bool q7f_atlas_tileset(Q7F_TILESET *tileset) {
  if (!tileset) return false;
  if (tileset->atlas) return true;
  tileset->atlas = q7f_create_atlas(ATLAS_SIZE, ATLAS_SIZE);
  if (!tileset->atlas) return false;
  for (int i = 0; i < tileset->tiles; i++) {
    if (!q7f_add_animation_to_atlas(tileset->atlas, tileset->tile[i]->animation, ALL_EDGES)) {
      q7f_debug_message("sprite sheet failed\n");
    }
  }
  return true;
}

int q7f_get_tile(const Q7F_TILESET *tileset, int tile, int tick) {
  if (!tileset || tile < 0 || tile >= tileset->tiles || !tileset->tile[tile]) return tile;
  const Q7F_TILE &t = *tileset->tile[tile];
  int n = std::clamp<int>(t.frame_list_total, 0, Q7F_MAX_TILE_FRAMES);
  if (!(t.flags & Q7F_TILE_FLAG_ANIMATED) || n == 0) return tile;
  if ((t.flags & Q7F_TILE_FLAG_ONCE) && tick >= n) return t.frame_list[n - 1];
  int entry = tick % n;
  return t.frame_list[entry < 0 ? entry + n : entry];
}

// ---------------------------------------------------------------- files

Q7F_TILESET *q7f_load_tileset_f(ALLEGRO_FILE *file, const char *path) {
  q7f_format::Reader in(file);
  int version = 0;
  if (in.header(&version) != TILESET_MAGIC || !in.ok()) return nullptr;
  TilesetPtr tileset(new (std::nothrow) Q7F_TILESET{});
  if (!tileset || version != TILESET_VERSION) return tileset.release();
  int count = in.i16();
  if (!in.ok() || count < 0 || count > Q7F_MAX_TILES || count * MIN_TILE_BYTES > in.remaining()) return nullptr;
  for (int i = 0; i < count; i++) {
    TilePtr tile = read_tile(in, file, path);
    if (!tile) return nullptr;
    tileset->tile[tileset->tiles++] = tile.release();
  }
  tileset->width = in.i32();
  tileset->height = in.i32();
  tileset->flags = in.i32();
  if (!in.ok() || !valid_tile_size(tileset->width, tileset->height)) return nullptr;
  return tileset.release();
}

Q7F_TILESET *q7f_load_tileset(const char *path) {
  ALLEGRO_FILE *file = path ? al_fopen(path, "rb") : nullptr;
  if (!file) return nullptr;
  Q7F_TILESET *tileset = q7f_load_tileset_f(file, path);
  al_fclose(file);
  return tileset;
}

bool q7f_save_tileset_f(const Q7F_TILESET *tileset, ALLEGRO_FILE *file) {
  if (!tileset || tileset->tiles < 0 || tileset->tiles > Q7F_MAX_TILES) return false;
  // A file of another version loads as a tileset of tile size 0, which no
  // loader takes back: saving it would write a file that cannot be opened.
  if (!valid_tile_size(tileset->width, tileset->height)) return false;
  q7f_format::Writer out(file);
  out.header(TILESET_MAGIC, TILESET_VERSION);
  out.i16(tileset->tiles);
  for (int i = 0; i < tileset->tiles; i++) {
    if (!write_tile(out, file, *tileset->tile[i])) return false;
  }
  out.i32(tileset->width);
  out.i32(tileset->height);
  out.i32(tileset->flags);
  return out.finish();
}

bool q7f_save_tileset(const Q7F_TILESET *tileset, const char *path) {
  return tileset && q7f_save_file(path, [tileset](ALLEGRO_FILE *file) { return q7f_save_tileset_f(tileset, file); });
}
