// Collision objects: rectangles described by test points along their four
// sides, their moves, the checks between two objects and their file format.
// The checks against collision maps are in collision_checks.cpp.
#include <cmath>
#include <memory>
#include <new>

#include "q7f/extras/collision.h"
#include "q7f/core/file.h"
#include "q7f/internal/format_io.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr const char *OBJECT_MAGIC = "Q7F_COBJECT";
constexpr int OBJECT_VERSION = 0;
// What a file of another version loads as.
constexpr float DEFAULT_SIZE = 32.0f;
constexpr int DEFAULT_SPACING = 32;

// ---------------------------------------------------------------- internal functions

void add_point(Q7F_COLLISION_POINT_LIST &list, float x, float y) {
  if (list.points < Q7F_MAX_COLLISION_POINTS) list.point[list.points++] = {x, y};
}

// Entry 0 is the middle; then points every spacing from the start while
// below the end, then the last pixel. One slot is kept for the last pixel.
void build_side(Q7F_COLLISION_POINT_LIST &list, float start, float length, float middle_at, float across,
                float last, int spacing, bool horizontal) {
  auto place = [&](float along) { horizontal ? add_point(list, along, across) : add_point(list, across, along); };
  list.points = 0;
  place(middle_at);
  for (float along = start; along < start + length && list.points < Q7F_MAX_COLLISION_POINTS - 1;
       along += static_cast<float>(spacing)) {
    place(along);
  }
  place(last);
}

// The last pixel's position, added in double and rounded once: a file holds
// the last pixel's offset, and adding 1 to it and taking 1 away again in
// float would move a large or fractional size by a step on every load.
float last_pixel(float start, double offset) { return static_cast<float>(static_cast<double>(start) + offset); }

// Builds the sides of a w x h object whose last pixel lies last_x and
// last_y past its first.
bool build_object(Q7F_COLLISION_OBJECT *object, float x, float y, float w, float h, double last_x, double last_y,
                  int spacing_x, int spacing_y, int flags) {
  if (!object || spacing_x < 1 || spacing_y < 1) return false;
  const float right = last_pixel(x, last_x), bottom = last_pixel(y, last_y);
  build_side(object->top, x, w, x + w / 2, y, right, spacing_x, true);
  build_side(object->bottom, x, w, x + w / 2, bottom, right, spacing_x, true);
  build_side(object->left, y, h, y + h / 2, x, bottom, spacing_y, false);
  build_side(object->right, y, h, y + h / 2, right, bottom, spacing_y, false);
  object->x = object->y = 0;
  object->flags = flags;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- objects

Q7F_COLLISION_OBJECT *q7f_create_collision_object(float x, float y, float w, float h, int spacing_x,
                                                  int spacing_y, int flags) {
  auto object = std::unique_ptr<Q7F_COLLISION_OBJECT>(new (std::nothrow) Q7F_COLLISION_OBJECT{});
  if (!object || !q7f_recreate_collision_object(object.get(), x, y, w, h, spacing_x, spacing_y, flags)) {
    return nullptr;
  }
  return object.release();
}

bool q7f_recreate_collision_object(Q7F_COLLISION_OBJECT *object, float x, float y, float w, float h,
                                   int spacing_x, int spacing_y, int flags) {
  return build_object(object, x, y, w, h, static_cast<double>(w) - 1, static_cast<double>(h) - 1, spacing_x,
                      spacing_y, flags);
}

void q7f_destroy_collision_object(Q7F_COLLISION_OBJECT *object) { delete object; }

Q7F_COLLISION_OBJECT *q7f_load_collision_object_f(ALLEGRO_FILE *file, int spacing_x, int spacing_y) {
  q7f_format::Reader in(file);
  int version = 0;
  if (in.header(&version) != OBJECT_MAGIC || !in.ok()) return nullptr;
  if (version != OBJECT_VERSION) {
    return q7f_create_collision_object(0, 0, DEFAULT_SIZE, DEFAULT_SIZE, DEFAULT_SPACING, DEFAULT_SPACING, 0);
  }
  float x = in.text_float(), y = in.text_float();
  float w = in.text_float(), h = in.text_float();
  int flags = in.i32();
  if (!in.ok()) return nullptr;
  // The file holds the last pixel's offset, one less than the size.
  auto object = std::unique_ptr<Q7F_COLLISION_OBJECT>(new (std::nothrow) Q7F_COLLISION_OBJECT{});
  if (!object || !build_object(object.get(), x, y, w + 1, h + 1, w, h, spacing_x, spacing_y, flags)) return nullptr;
  return object.release();
}

Q7F_COLLISION_OBJECT *q7f_load_collision_object(const char *path, int spacing_x, int spacing_y) {
  ALLEGRO_FILE *file = path ? al_fopen(path, "rb") : nullptr;
  if (!file) return nullptr;
  Q7F_COLLISION_OBJECT *object = q7f_load_collision_object_f(file, spacing_x, spacing_y);
  al_fclose(file);
  return object;
}

bool q7f_save_collision_object_f(const Q7F_COLLISION_OBJECT *object, ALLEGRO_FILE *file) {
  if (!object || object->top.points < 1 || object->bottom.points < 1 || object->left.points < 1 ||
      object->right.points < 1) {
    return false;
  }
  q7f_format::Writer out(file);
  out.header(OBJECT_MAGIC, OBJECT_VERSION);
  out.text_float(object->left.point[0].x);
  out.text_float(object->top.point[0].y);
  // Subtracted in double, which is exact, and rounded once.
  out.text_float(static_cast<float>(static_cast<double>(object->right.point[0].x) - object->left.point[0].x));
  out.text_float(static_cast<float>(static_cast<double>(object->bottom.point[0].y) - object->top.point[0].y));
  out.i32(object->flags);
  return out.finish();
}

bool q7f_save_collision_object(const Q7F_COLLISION_OBJECT *object, const char *path) {
  return object && q7f_save_file(path, [object](ALLEGRO_FILE *file) { return q7f_save_collision_object_f(object, file); });
}

// ---------------------------------------------------------------- moves and edges

void q7f_move_collision_object_x(Q7F_COLLISION_OBJECT *object, float x) {
  if (!object) return;
  object->old_x = object->x;
  object->x = x;
  object->vx = x - object->old_x;
}

void q7f_move_collision_object_y(Q7F_COLLISION_OBJECT *object, float y) {
  if (!object) return;
  object->old_y = object->y;
  object->y = y;
  object->vy = y - object->old_y;
}

void q7f_move_collision_object_xy(Q7F_COLLISION_OBJECT *object, float x, float y) {
  q7f_move_collision_object_x(object, x);
  q7f_move_collision_object_y(object, y);
}

float q7f_get_collision_object_left_x(const Q7F_COLLISION_OBJECT *object) {
  return object->x + object->left.point[0].x;
}

float q7f_get_collision_object_right_x(const Q7F_COLLISION_OBJECT *object) {
  return object->x + object->right.point[0].x;
}

float q7f_get_collision_object_top_x(const Q7F_COLLISION_OBJECT *object) {
  return object->y + object->top.point[0].y;
}

float q7f_get_collision_object_bottom_x(const Q7F_COLLISION_OBJECT *object) {
  return object->y + object->bottom.point[0].y;
}

// ---------------------------------------------------------------- two objects

bool q7f_check_object_collision(const Q7F_COLLISION_OBJECT *a, const Q7F_COLLISION_OBJECT *b) {
  if (!a || !b) return false;
  return q7f_get_collision_object_bottom_x(b) >= q7f_get_collision_object_top_x(a) &&
         q7f_get_collision_object_bottom_x(a) >= q7f_get_collision_object_top_x(b) &&
         q7f_get_collision_object_right_x(b) >= q7f_get_collision_object_left_x(a) &&
         q7f_get_collision_object_right_x(a) >= q7f_get_collision_object_left_x(b);
}

float q7f_get_object_left_x(const Q7F_COLLISION_OBJECT *a, const Q7F_COLLISION_OBJECT *b) {
  return q7f_get_collision_object_left_x(b) - a->right.point[0].x - 1;
}

float q7f_get_object_right_x(const Q7F_COLLISION_OBJECT *a, const Q7F_COLLISION_OBJECT *b) {
  return q7f_get_collision_object_right_x(b) - a->left.point[0].x + 1;
}

float q7f_get_object_collision_x(const Q7F_COLLISION_OBJECT *a, const Q7F_COLLISION_OBJECT *b) {
  if (a->vx < 0) return q7f_get_object_right_x(a, b);
  if (a->vx > 0) return q7f_get_object_left_x(a, b);
  return a->x;
}

float q7f_get_object_top_y(const Q7F_COLLISION_OBJECT *a, const Q7F_COLLISION_OBJECT *b) {
  return q7f_get_collision_object_top_x(b) - a->bottom.point[0].y - 1;
}

float q7f_get_object_bottom_y(const Q7F_COLLISION_OBJECT *a, const Q7F_COLLISION_OBJECT *b) {
  return q7f_get_collision_object_bottom_x(b) - a->top.point[0].y + 1;
}

float q7f_get_object_collision_y(const Q7F_COLLISION_OBJECT *a, const Q7F_COLLISION_OBJECT *b) {
  if (a->vy < 0) return q7f_get_object_bottom_y(a, b);
  if (a->vy > 0) return q7f_get_object_top_y(a, b);
  return a->y;
}
