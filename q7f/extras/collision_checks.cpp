// The checks that move collision objects against a collision map: which
// side of a tile the last move ran into, slopes, and where the object
// belongs afterwards. Each reads the motion the move calls recorded.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "q7f/extras/collision.h"
#include "q7f/internal/collision_map.h"

using namespace q7f_collision;

// ---------------------------------------------------------------- constants and types

namespace {

// Bit 1 of the walk-position flags asks for the position.
constexpr int WALK_FOLLOW_GROUND = 1;

enum class Axis { X, Y };

struct Point {
  double x, y;
};

// ---------------------------------------------------------------- internal functions

// Results stay floats; a position next to the largest float stays there.
float out(double v) { return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX))); }

double truncated(double v) { return std::isfinite(v) ? std::trunc(v) : 0.0; }

// The bottom centre, now or before the last move.
Point bottom_centre(const Q7F_COLLISION_OBJECT &o) { return {o.x + o.bottom.point[0].x, o.y + o.bottom.point[0].y}; }
Point old_bottom_centre(const Q7F_COLLISION_OBJECT &o) {
  return {o.old_x + o.bottom.point[0].x, o.old_y + o.bottom.point[0].y};
}
double object_height(const Q7F_COLLISION_OBJECT &o) { return o.bottom.point[0].y - o.top.point[0].y; }

// Did a point of the list enter a new tile row (column) on its way, and is
// the side it ran into solid? entered(old, new) compares offsets inside the
// tile: an offset that moved the wrong way for the motion crossed a border.
template <typename Entered>
bool side_hit(const Q7F_COLLISION_OBJECT &o, const Q7F_COLLISION_TILEMAP &map, const Q7F_COLLISION_POINT_LIST &list,
              Axis axis, int flag, Entered entered) {
  for (int i = 0; i < list.points && i < Q7F_MAX_COLLISION_POINTS; i++) {
    const Q7F_COLLISION_POINT &p = list.point[i];
    if (axis == Axis::Y) {
      double now = o.y + p.y, before = o.old_y + p.y;
      if (entered(row_offset(map, before), row_offset(map, now)) && has_any(tile_at(map, o.x + p.x, now), flag)) {
        return true;
      }
    } else {
      double now = o.x + p.x, before = o.old_x + p.x;
      if (entered(column_offset(map, before), column_offset(map, now)) && has_any(tile_at(map, now, o.y + p.y), flag)) {
        return true;
      }
    }
  }
  return false;
}

bool crossed_row_downwards(const Q7F_COLLISION_OBJECT &o, const Q7F_COLLISION_TILEMAP &map) {
  for (int i = 0; i < o.bottom.points && i < Q7F_MAX_COLLISION_POINTS; i++) {
    double p = o.bottom.point[i].y;
    if (row_offset(map, o.old_y + p) > row_offset(map, o.y + p)) return true;
  }
  return false;
}

// Only a tile with a height table has a slope surface; the flag alone would
// make a surface at the tile's top that stops whatever falls into it.
bool is_slope(const Q7F_COLLISION_TILE &tile) { return has_any(tile, Q7F_COLLISION_FLAG_SLOPE) && tile.slope; }

// A slope tile's surface: the tile row's top plus the height at column x.
struct Surface {
  const Q7F_COLLISION_TILE *tile;
  double row_top;
};

double surface_at(const Q7F_COLLISION_TILEMAP &map, const Surface &s, double x) {
  return s.row_top + slope_height(map, *s.tile, column_offset(map, x));
}

// The bottom centre ran into a slope: it went down through the surface, or
// walked into a surface that rises above it.
bool slope_hit(const Q7F_COLLISION_OBJECT &o, const Q7F_COLLISION_TILEMAP &map) {
  Point now = bottom_centre(o), before = old_bottom_centre(o);
  Surface candidates[3];
  int count = 0;
  auto consider = [&](double x, double y) {
    const Q7F_COLLISION_TILE &tile = tile_at(map, x, y);
    if (is_slope(tile)) candidates[count++] = {&tile, tile_start(y, map.tile_height)};
  };
  consider(now.x, now.y);
  if (crossed_row_downwards(o, map)) consider(now.x, before.y);
  consider(before.x, now.y);
  for (int i = 0; i < count; i++) {
    double under_now = surface_at(map, candidates[i], now.x);
    if (before.y <= under_now && under_now < now.y) return true;
    if (before.y <= surface_at(map, candidates[i], before.x) && under_now < before.y) return true;
  }
  return false;
}

// Where the object stands on the tile at row offset `rows` from its bottom
// centre, when that tile is a floor slope.
bool slope_floor(const Q7F_COLLISION_OBJECT &o, const Q7F_COLLISION_TILEMAP &map, int rows, double *y) {
  Point b = bottom_centre(o);
  double at = b.y + rows * map.tile_height;
  const Q7F_COLLISION_TILE &tile = tile_at(map, b.x, at);
  if (!has_all(tile, Q7F_COLLISION_FLAG_SOLID_TOP) || !is_slope(tile)) return false;
  *y = tile_start(at, map.tile_height) - object_height(o) + slope_height(map, tile, column_offset(map, b.x)) - 1;
  return true;
}

bool flat_floor(const Q7F_COLLISION_OBJECT &o, const Q7F_COLLISION_TILEMAP &map, int rows, double *y) {
  Point b = bottom_centre(o);
  double at = b.y + rows * map.tile_height;
  if (!has_any(tile_at(map, b.x, at), Q7F_COLLISION_FLAG_SOLID_TOP)) return false;
  *y = tile_start(at, map.tile_height) - truncated(object_height(o)) - 1;
  return true;
}

float walk_position(const Q7F_COLLISION_OBJECT &o, const Q7F_COLLISION_TILEMAP &map) {
  double y = o.y;
  if (slope_floor(o, map, 0, &y) || slope_floor(o, map, 1, &y) || slope_floor(o, map, -1, &y) ||
      flat_floor(o, map, 0, &y) || flat_floor(o, map, 1, &y)) {
    return out(y);
  }
  return o.y;
}

bool usable(const Q7F_COLLISION_OBJECT *o, const Q7F_COLLISION_TILEMAP *map) {
  return o && map && map->data && o->top.points > 0 && o->bottom.points > 0 && o->left.points > 0 &&
         o->right.points > 0;
}

}  // namespace

// ---------------------------------------------------------------- side checks

bool q7f_check_tilemap_collision_top(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map) {
  if (!usable(object, map) || !(object->vy < 0)) return false;
  return side_hit(*object, *map, object->top, Axis::Y, Q7F_COLLISION_FLAG_SOLID_BOTTOM,
                  [](double before, double now) { return before < now; });
}

bool q7f_check_tilemap_collision_bottom(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map) {
  if (!usable(object, map) || !(object->vy > 0)) return false;
  if (side_hit(*object, *map, object->bottom, Axis::Y, Q7F_COLLISION_FLAG_SOLID_TOP,
               [](double before, double now) { return before > now; })) {
    return true;
  }
  return slope_hit(*object, *map);
}

bool q7f_check_tilemap_collision_left(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map) {
  if (!usable(object, map) || !(object->vx < 0)) return false;
  return side_hit(*object, *map, object->left, Axis::X, Q7F_COLLISION_FLAG_SOLID_RIGHT,
                  [](double before, double now) { return before < now; });
}

bool q7f_check_tilemap_collision_right(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map) {
  if (!usable(object, map) || !(object->vx > 0)) return false;
  return side_hit(*object, *map, object->right, Axis::X, Q7F_COLLISION_FLAG_SOLID_LEFT,
                  [](double before, double now) { return now < before; });
}

bool q7f_check_tilemap_collision_slope(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map) {
  if (!usable(object, map)) return false;
  const Q7F_COLLISION_OBJECT &o = *object;
  auto centre_has = [&](const Q7F_COLLISION_POINT &p, int side) {
    const Q7F_COLLISION_TILE &tile = tile_at(*map, o.x + p.x, o.y + p.y);
    return has_all(tile, side) && is_slope(tile);
  };
  if (o.vy > 0) return centre_has(o.top.point[0], Q7F_COLLISION_FLAG_SOLID_BOTTOM);
  return centre_has(o.bottom.point[0], Q7F_COLLISION_FLAG_SOLID_TOP) ||
         centre_has(o.left.point[0], Q7F_COLLISION_FLAG_SOLID_RIGHT) ||
         centre_has(o.right.point[0], Q7F_COLLISION_FLAG_SOLID_LEFT);
}

bool q7f_check_tilemap_collision(const Q7F_COLLISION_OBJECT *, const Q7F_COLLISION_TILEMAP *) { return false; }

// ---------------------------------------------------------------- positions after a hit

float q7f_get_tilemap_collision_x(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map) {
  if (!usable(object, map)) return object ? object->x : 0.0f;
  const Q7F_COLLISION_OBJECT &o = *object;
  double left = o.left.point[0].x, right = o.right.point[0].x, tw = map->tile_width;
  if (o.x < o.old_x) {
    // The left side goes to the right edge of the tile it entered.
    double edge = tile_start(truncated(o.x + left), map->tile_width) + tw;
    return out(edge - truncated(left));
  }
  if (o.x > o.old_x) {
    // The right side goes one pixel left of the tile it entered.
    double edge = tile_start(truncated(o.x + right), map->tile_width);
    return out(edge - (right - left) - 1 - truncated(left));
  }
  return o.x;
}

float q7f_get_tilemap_collision_y(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map) {
  if (!usable(object, map)) return object ? object->y : 0.0f;
  const Q7F_COLLISION_OBJECT &o = *object;
  double top = o.top.point[0].y, th = map->tile_height;
  if (o.y < o.old_y) {
    double edge = tile_start(truncated(o.y + top), map->tile_height) + th;
    return out(edge - truncated(top));
  }
  if (o.y == o.old_y) return o.y;
  Point now = bottom_centre(o), before = old_bottom_centre(o);
  if (!is_slope(tile_at(*map, now.x, now.y)) && !is_slope(tile_at(*map, now.x, before.y))) {
    // The bottom rests one pixel above the row it entered.
    return out(tile_start(now.y, map->tile_height) - truncated(object_height(o)) - 1 - truncated(top));
  }
  return walk_position(o, *map);
}

float q7f_get_tilemap_walk_position(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map, int flags) {
  if (!(flags & WALK_FOLLOW_GROUND)) return 0.0f;
  if (!usable(object, map)) return object ? object->y : 0.0f;
  return walk_position(*object, *map);
}

float q7f_get_tilemap_slope_y(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map) {
  if (!usable(object, map)) return object ? object->y : 0.0f;
  const Q7F_COLLISION_OBJECT &o = *object;
  Point top{o.x + o.top.point[0].x, o.y + o.top.point[0].y};
  const Q7F_COLLISION_TILE &above = tile_at(*map, top.x, top.y);
  if (has_any(above, Q7F_COLLISION_FLAG_SOLID_BOTTOM | Q7F_COLLISION_FLAG_SLOPE)) {
    return out(tile_start(top.y, map->tile_height) + slope_height(*map, above, column_offset(*map, top.x)));
  }
  Point b = bottom_centre(o);
  const Q7F_COLLISION_TILE &below = tile_at(*map, b.x, b.y);
  if (has_any(below, Q7F_COLLISION_FLAG_SOLID_TOP | Q7F_COLLISION_FLAG_SLOPE)) {
    return out(tile_start(b.y, map->tile_height) - object_height(o) +
                              slope_height(*map, below, column_offset(*map, b.x)));
  }
  return o.y;
}

float q7f_get_tilemap_slope_x(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map) {
  if (!usable(object, map)) return object ? object->x : 0.0f;
  const Q7F_COLLISION_OBJECT &o = *object;
  // Sideways the table is read by pixel row, as a distance from the left edge.
  auto wall = [&](const Q7F_COLLISION_POINT &p, int side, float *x) {
    double px = o.x + p.x, py = o.y + p.y;
    const Q7F_COLLISION_TILE &tile = tile_at(*map, px, py);
    if (!has_any(tile, side | Q7F_COLLISION_FLAG_SLOPE)) return false;
    *x = out(tile_start(px, map->tile_width) + slope_height(*map, tile, row_offset(*map, py)));
    return true;
  };
  float x = o.x;
  if (wall(o.left.point[0], Q7F_COLLISION_FLAG_SOLID_RIGHT, &x)) return x;
  if (wall(o.right.point[0], Q7F_COLLISION_FLAG_SOLID_LEFT, &x)) return x;
  return o.x;
}

// ---------------------------------------------------------------- edges

float q7f_find_edge_top(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *) {
  return object ? object->y : 0.0f;
}

float q7f_find_edge_left(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *) {
  return object ? object->x : 0.0f;
}

float q7f_find_edge_right(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *) {
  return object ? object->x : 0.0f;
}

float q7f_find_edge_bottom(const Q7F_COLLISION_OBJECT *object, const Q7F_COLLISION_TILEMAP *map) {
  if (!usable(object, map)) return object ? object->y : 0.0f;
  const Q7F_COLLISION_OBJECT &o = *object;
  Point b = bottom_centre(o);
  const Q7F_COLLISION_TILE &tile = tile_at(*map, b.x, b.y);
  if (!has_any(tile, Q7F_COLLISION_FLAG_SOLID_TOP)) return o.y;
  double row_top = tile_start(b.y, map->tile_height);
  if (has_any(tile, Q7F_COLLISION_FLAG_SLOPE)) {
    return out(row_top - object_height(o) + slope_height(*map, tile, column_offset(*map, b.x)));
  }
  return out(row_top - truncated(object_height(o)));
}
