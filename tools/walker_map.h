// The walker example's level: a strip of ground 48 tiles long that repeats,
// with two hills to climb by 45-degree slopes, one left by a slope down and
// one by a cliff, flowers that open and close, and hills far behind. The
// collision map follows the front layer: a tile's side is solid where it
// faces an empty tile, so slopes run smoothly onto the earth beside them.
#pragma once

#include "examples/walker_data.h"
#include "q7f/extras/collision.h"

namespace walker_map {

enum Tile {
  EMPTY,
  GRASS,
  DIRT,
  SLOPE_UP,    // rises to the right
  SLOPE_DOWN,  // falls to the right
  HILL,
  HILL_TOP,
  FLOWER_OPEN,  // animated: opens and closes
  FLOWER_CLOSED,
  TILE_COUNT
};

inline constexpr int GROUND_ROW = 12;
inline constexpr int HILL_ROW = 10;

struct Hill {
  int up;    // column of the lower up-slope tile
  int top;   // last column of the top
  bool down_slope;  // left by a slope, else by a cliff
};
inline constexpr Hill HILLS[] = {{8, 17, true}, {26, 35, false}};
inline constexpr int FLOWERS[][2] = {{3, 11}, {5, 11}, {13, 9}, {22, 11}, {31, 9}, {41, 11}};

inline int front_tile(int column, int row) {
  for (const auto &flower : FLOWERS) {
    if (column == flower[0] && row == flower[1]) return FLOWER_OPEN;
  }
  for (const Hill &h : HILLS) {
    // Two slope tiles up, the top, then two down or a cliff.
    if (row == HILL_ROW + 1 && column == h.up) return SLOPE_UP;
    if (row == HILL_ROW && column == h.up + 1) return SLOPE_UP;
    if (row == HILL_ROW + 1 && column == h.up + 1) return DIRT;
    if (column >= h.up + 2 && column <= h.top) {
      if (row == HILL_ROW) return GRASS;
      if (row > HILL_ROW) return DIRT;
    }
    if (h.down_slope) {
      if (row == HILL_ROW && column == h.top + 1) return SLOPE_DOWN;
      if (row == HILL_ROW + 1 && column == h.top + 1) return DIRT;
      if (row == HILL_ROW + 1 && column == h.top + 2) return SLOPE_DOWN;
      if (row == GROUND_ROW && (column == h.top + 1 || column == h.top + 2)) return DIRT;
    }
    if (row == GROUND_ROW && (column == h.up || column == h.up + 1)) return DIRT;
  }
  if (row == GROUND_ROW) return GRASS;
  if (row > GROUND_ROW) return DIRT;
  return EMPTY;
}

inline bool solid(int tile) { return tile == GRASS || tile == DIRT; }
inline bool open(int tile) { return tile == EMPTY || tile == FLOWER_OPEN || tile == FLOWER_CLOSED; }

inline int wrapped_tile(int column, int row) {
  if (row < 0 || row >= MAP_HEIGHT) return EMPTY;
  return front_tile((column % MAP_WIDTH + MAP_WIDTH) % MAP_WIDTH, row);
}

inline int collision_flags(int column, int row) {
  int tile = front_tile(column, row);
  if (tile == SLOPE_UP || tile == SLOPE_DOWN) return Q7F_COLLISION_FLAG_SOLID_TOP | Q7F_COLLISION_FLAG_SLOPE;
  if (!solid(tile)) return 0;
  int flags = 0;
  if (open(wrapped_tile(column, row - 1))) flags |= Q7F_COLLISION_FLAG_SOLID_TOP;
  if (open(wrapped_tile(column, row + 1))) flags |= Q7F_COLLISION_FLAG_SOLID_BOTTOM;
  if (open(wrapped_tile(column - 1, row))) flags |= Q7F_COLLISION_FLAG_SOLID_LEFT;
  if (open(wrapped_tile(column + 1, row))) flags |= Q7F_COLLISION_FLAG_SOLID_RIGHT;
  return flags;
}

// Rolling hills far behind, their tops every few columns.
inline int back_tile(int column, int row) {
  int height = 4 + (column * 7 % 5 == 0 ? 2 : column % 3);
  int top = MAP_HEIGHT - height;
  if (row == top) return HILL_TOP;
  return row > top ? HILL : EMPTY;
}

}  // namespace walker_map
