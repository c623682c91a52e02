// Look-ups inside a collision map shared by the map's own calls and the
// checks that move objects against it. Coordinates that are not finite
// numbers count as 0; the map repeats in both directions.
#pragma once

#include "q7f/extras/collision.h"

namespace q7f_collision {

// Entries in a tile's slope table: the larger of the tile's width and height.
int slope_length(const Q7F_COLLISION_TILEMAP &map);
// v brought into 0 .. span.
double wrap(double v, double span);
// The column (row) of pixel v in a map of count tiles of this size.
int cell(double v, int tile, int count);
// The top (left) pixel of the tile row (column) holding v.
double tile_start(double v, int tile);
const Q7F_COLLISION_TILE &tile_at(const Q7F_COLLISION_TILEMAP &map, double x, double y);
bool has_all(const Q7F_COLLISION_TILE &tile, int flags);
bool has_any(const Q7F_COLLISION_TILE &tile, int flags);
// The slope height at a pixel offset inside the tile, wrapped into the table.
double slope_height(const Q7F_COLLISION_TILEMAP &map, const Q7F_COLLISION_TILE &tile, double offset);
// Pixel offsets inside the tile, 0 .. tile size (a negative position counts
// from the tile's far side, as the map repeats).
double column_offset(const Q7F_COLLISION_TILEMAP &map, double x);
double row_offset(const Q7F_COLLISION_TILEMAP &map, double y);

}  // namespace q7f_collision
