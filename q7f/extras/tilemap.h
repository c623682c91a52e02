// The tile engine for scrolling games: tilesets (numbered tiles, each an
// animation, optionally shown as other tile numbers in turn) and tilemaps
// of up to 32 layers drawn with parallax and depth. Tilesets and tilemaps
// each have a binary file format of their own. Collision maps for the same
// kind of game are in collision.h.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>

#include "q7f/extras/animation.h"
#include "q7f/graphics/atlas.h"

inline constexpr int Q7F_MAX_TILES = 1024;
inline constexpr int Q7F_MAX_TILE_FRAMES = 1024;
inline constexpr int Q7F_TILE_USER_DATA = 16;
inline constexpr int Q7F_MAX_TILE_SIZE = 4096;
inline constexpr int Q7F_MAX_TILEMAP_LAYERS = 32;
inline constexpr int Q7F_MAX_TILEMAP_SIDE = 32767;
inline constexpr int64_t Q7F_MAX_TILEMAP_CELLS = 16 * 1024 * 1024;

// The tile is shown as the tiles of its frame list in turn.
inline constexpr int Q7F_TILE_FLAG_ANIMATED = 1;
// The frame list runs once and holds its last entry.
inline constexpr int Q7F_TILE_FLAG_ONCE = 2;
// user_data is kept in files.
inline constexpr int Q7F_TILE_FLAG_USE_DATA = 4;

// Drawn fixed to the screen.
inline constexpr int Q7F_TILEMAP_LAYER_FLAG_STATIC = 1;
// Drawn without blending, empty tiles (number 0) included.
inline constexpr int Q7F_TILEMAP_LAYER_FLAG_SOLID = 2;

struct Q7F_TILE {
  Q7F_ANIMATION *animation;  // owned
  int32_t user_data[Q7F_TILE_USER_DATA];
  int flags;
  int16_t frame_list[Q7F_MAX_TILE_FRAMES];  // tile numbers shown tick by tick
  int16_t frame_list_total;
};

struct Q7F_TILESET {
  Q7F_ATLAS *atlas;  // owned once made
  Q7F_TILE *tile[Q7F_MAX_TILES];
  int tiles;
  int width, height;  // of a tile, in pixels
  int flags;          // kept in files, not interpreted
};

struct Q7F_TILEMAP_LAYER {
  int16_t **data;     // height rows of width tile numbers
  int width, height;  // in tiles
  float x, y, z;      // offset and depth
  float scale;
  float speed_x, speed_y;  // layer motion per unit of camera motion
  int flags;
};

struct Q7F_TILEMAP {
  Q7F_TILEMAP_LAYER *layer[Q7F_MAX_TILEMAP_LAYERS];
  int layers;
  int flags;  // kept in files, not interpreted
};

// Tiles and tilesets.
Q7F_TILE *q7f_create_tile();
void q7f_destroy_tile(Q7F_TILE *tile);
// An empty tileset of tiles 1 .. 4,096 pixels wide and high, or null.
Q7F_TILESET *q7f_create_tileset(int width, int height);
void q7f_destroy_tileset(Q7F_TILESET *tileset);
// Appends a tile that takes ownership of the animation; false (the
// animation stays the caller's) when the tileset is full.
bool q7f_add_tile(Q7F_TILESET *tileset, Q7F_ANIMATION *animation);
// Puts every tile's animation on one 1024 x 1024 atlas with its edges
// repeated, so neighbouring tiles show no seams.
bool q7f_atlas_tileset(Q7F_TILESET *tileset);
// The tile number drawn for tile t at the tick (t itself unless animated).
int q7f_get_tile(const Q7F_TILESET *tileset, int tile, int tick);

// The path names the file the stream reads, for the tiles' images.
Q7F_TILESET *q7f_load_tileset_f(ALLEGRO_FILE *file, const char *path);
Q7F_TILESET *q7f_load_tileset(const char *path);
bool q7f_save_tileset_f(const Q7F_TILESET *tileset, ALLEGRO_FILE *file);
bool q7f_save_tileset(const Q7F_TILESET *tileset, const char *path);

// Tilemaps: layers of 1 .. 32,767 tiles a side and at most 16 M tiles.
Q7F_TILEMAP_LAYER *q7f_create_tilemap_layer(int width, int height);
void q7f_destroy_tilemap_layer(Q7F_TILEMAP_LAYER *layer);
Q7F_TILEMAP *q7f_create_tilemap(int width, int height, int layers);
void q7f_destroy_tilemap(Q7F_TILEMAP *tilemap);
Q7F_TILEMAP *q7f_load_tilemap_f(ALLEGRO_FILE *file);
Q7F_TILEMAP *q7f_load_tilemap(const char *path);
bool q7f_save_tilemap_f(const Q7F_TILEMAP *tilemap, ALLEGRO_FILE *file);
bool q7f_save_tilemap(const Q7F_TILEMAP *tilemap, const char *path);

// Draws one layer with the camera at (x, y, z) through the current view: a
// normal layer scrolls by its speeds and repeats without end; a static one
// is fixed to the screen. Tile numbers outside the tileset draw nothing.
void q7f_render_tilemap(const Q7F_TILEMAP *tilemap, const Q7F_TILESET *tileset, int layer, int tick, float x,
                        float y, float z, ALLEGRO_COLOR color);
