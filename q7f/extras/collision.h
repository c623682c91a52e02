// Collision maps and objects for tile-based games: a map of tiles with
// per-side solidity flags and slope height tables, rectangular objects
// described by test points along their four sides, the checks that move
// objects against maps (slopes included) and against each other, and the
// file formats of both. The map repeats without end in both directions.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>

// Tile flags, named by the side of the tile that is solid.
inline constexpr int Q7F_COLLISION_FLAG_SOLID_TOP = 1;     // stops objects moving down onto it
inline constexpr int Q7F_COLLISION_FLAG_SOLID_BOTTOM = 2;  // stops objects moving up into it
inline constexpr int Q7F_COLLISION_FLAG_SOLID_LEFT = 4;    // stops objects moving right
inline constexpr int Q7F_COLLISION_FLAG_SOLID_RIGHT = 8;   // stops objects moving left
inline constexpr int Q7F_COLLISION_FLAG_SLOPE = 16;        // the surface follows the slope table
inline constexpr int Q7F_COLLISION_FLAG_SOLID = 15;

// Map flags: what the tiles carry in files.
inline constexpr int Q7F_COLLISION_TILEMAP_FLAG_USE_DATA = 1;
inline constexpr int Q7F_COLLISION_TILEMAP_FLAG_USE_SLOPES = 2;

inline constexpr int Q7F_MAX_COLLISION_POINTS = 32;
inline constexpr int Q7F_MAX_COLLISION_TILE_SIZE = 1024;
inline constexpr int Q7F_MAX_COLLISION_MAP_SIDE = 32767;
inline constexpr int64_t Q7F_MAX_COLLISION_MAP_CELLS = 16 * 1024 * 1024;
inline constexpr int Q7F_MAX_COLLISION_USER_DATA = 127;

struct Q7F_COLLISION_TILE {
  int32_t *user_data;
  int user_data_size;
  // max(tile_width, tile_height) heights: for floors and ceilings the depth
  // of the surface below the tile's top edge by pixel column; the sideways
  // calls read it by pixel row as a distance from the left edge. A slope
  // tile without a table has height 0 everywhere.
  int8_t *slope;
  int flags;
};

struct Q7F_COLLISION_TILEMAP {
  Q7F_COLLISION_TILE **data;  // height rows of width tiles
  int width, height;          // in tiles
  int tile_width, tile_height;
  int flags;
};

struct Q7F_COLLISION_POINT {
  float x, y;
};

struct Q7F_COLLISION_POINT_LIST {
  Q7F_COLLISION_POINT point[Q7F_MAX_COLLISION_POINTS];
  int points;  // entry 0 is the middle of the side
};

struct Q7F_COLLISION_OBJECT {
  Q7F_COLLISION_POINT_LIST top, bottom, left, right;
  float x, y;
  float old_x, old_y;
  float vx, vy;
  int flags;
};

// Collision objects. Spacings are the distance between test points and
// must be at least 1; a side holds at most 32 points, its far end always
// among them.
Q7F_COLLISION_OBJECT *q7f_create_collision_object(float x, float y, float w, float h, int spacing_x,
                                                  int spacing_y, int flags);
bool q7f_recreate_collision_object(Q7F_COLLISION_OBJECT *object, float x, float y, float w, float h,
                                   int spacing_x, int spacing_y, int flags);
void q7f_destroy_collision_object(Q7F_COLLISION_OBJECT *object);
Q7F_COLLISION_OBJECT *q7f_load_collision_object_f(ALLEGRO_FILE *file, int spacing_x, int spacing_y);
Q7F_COLLISION_OBJECT *q7f_load_collision_object(const char *path, int spacing_x, int spacing_y);
bool q7f_save_collision_object_f(const Q7F_COLLISION_OBJECT *object, ALLEGRO_FILE *file);
bool q7f_save_collision_object(const Q7F_COLLISION_OBJECT *object, const char *path);

// Set the position, recording the old one and the motion.
void q7f_move_collision_object_x(Q7F_COLLISION_OBJECT *object, float x);
void q7f_move_collision_object_y(Q7F_COLLISION_OBJECT *object, float y);
void q7f_move_collision_object_xy(Q7F_COLLISION_OBJECT *object, float x, float y);

// The object's edges; the last two are y values despite their names.
float q7f_get_collision_object_left_x(const Q7F_COLLISION_OBJECT *object);
float q7f_get_collision_object_right_x(const Q7F_COLLISION_OBJECT *object);
float q7f_get_collision_object_top_x(const Q7F_COLLISION_OBJECT *object);
float q7f_get_collision_object_bottom_x(const Q7F_COLLISION_OBJECT *object);

// Two objects: overlap (touching edges count) and the positions that put a
// beside, above or below b, or back on the side it came from.
bool q7f_check_object_collision(const Q7F_COLLISION_OBJECT *a, const Q7F_COLLISION_OBJECT *b);
float q7f_get_object_left_x(const Q7F_COLLISION_OBJECT *a, const Q7F_COLLISION_OBJECT *b);
float q7f_get_object_right_x(const Q7F_COLLISION_OBJECT *a, const Q7F_COLLISION_OBJECT *b);
float q7f_get_object_collision_x(const Q7F_COLLISION_OBJECT *a, const Q7F_COLLISION_OBJECT *b);
float q7f_get_object_top_y(const Q7F_COLLISION_OBJECT *a, const Q7F_COLLISION_OBJECT *b);
float q7f_get_object_bottom_y(const Q7F_COLLISION_OBJECT *a, const Q7F_COLLISION_OBJECT *b);
float q7f_get_object_collision_y(const Q7F_COLLISION_OBJECT *a, const Q7F_COLLISION_OBJECT *b);

// Collision maps: every tile zero. Sizes must be positive, tiles at most
// 1,024 pixels, the map at most 32,767 tiles a side and 16 M tiles.
Q7F_COLLISION_TILEMAP *q7f_create_collision_tilemap(int width, int height, int tile_width, int tile_height);
void q7f_destroy_collision_tilemap(Q7F_COLLISION_TILEMAP *map);
Q7F_COLLISION_TILEMAP *q7f_load_collision_tilemap_f(ALLEGRO_FILE *file);
Q7F_COLLISION_TILEMAP *q7f_load_collision_tilemap(const char *path);
bool q7f_save_collision_tilemap_f(const Q7F_COLLISION_TILEMAP *map, ALLEGRO_FILE *file);
bool q7f_save_collision_tilemap(const Q7F_COLLISION_TILEMAP *map, const char *path);

// Gives a tile a copy of the values (at most 127) or of a slope table of
// max(tile_width, tile_height) heights; null or 0 removes them.
bool q7f_set_collision_tile_data(Q7F_COLLISION_TILEMAP *map, int column, int row, const int32_t *values, int count);
bool q7f_set_collision_tile_slope(Q7F_COLLISION_TILEMAP *map, int column, int row, const int8_t *heights);

// Look-ups by pixel position (any finite or non-finite value; the map repeats).
int q7f_get_collision_tile_x(const Q7F_COLLISION_TILEMAP *map, float x);
int q7f_get_collision_tile_y(const Q7F_COLLISION_TILEMAP *map, float y);
Q7F_COLLISION_TILE *q7f_get_collision_tile(const Q7F_COLLISION_TILEMAP *map, float x, float y);
int q7f_get_collision_tilemap_flag(const Q7F_COLLISION_TILEMAP *map, float x, float y, int flags);
bool q7f_check_collision_tilemap_flag(const Q7F_COLLISION_TILEMAP *map, float x, float y, int flags, int not_flags);
// Entry i of the tile's user data; 0 when the tile has no such entry.
int q7f_get_collision_tilemap_data(const Q7F_COLLISION_TILEMAP *map, float x, float y, int i);

// Side checks: did the last move carry a side point into a tile row or
// column whose facing side is solid? The bottom check also finds slopes.
bool q7f_check_tilemap_collision_top(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map);
bool q7f_check_tilemap_collision_bottom(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map);
bool q7f_check_tilemap_collision_left(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map);
bool q7f_check_tilemap_collision_right(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map);
bool q7f_check_tilemap_collision_slope(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map);
// Kept for callers of the whole-object check, which never reports a hit.
bool q7f_check_tilemap_collision(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map);

// Where the object belongs after a hit on the side it moved toward.
float q7f_get_tilemap_collision_x(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map);
float q7f_get_tilemap_collision_y(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map);
float q7f_get_tilemap_slope_x(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map);
float q7f_get_tilemap_slope_y(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map);
// With bit 1 of flags: the y at which the object stands on the ground,
// following slopes up and down by up to one tile row; otherwise 0.
float q7f_get_tilemap_walk_position(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map, int flags);
float q7f_find_edge_top(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map);
float q7f_find_edge_bottom(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map);
float q7f_find_edge_left(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map);
float q7f_find_edge_right(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map);
