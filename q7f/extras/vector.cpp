// Vector objects and fonts: building, file formats and drawing through the
// current view's projection. Builds on the views and the primitives addon.
#include "q7f/core/raii.h"
#include "q7f/extras/vector.h"
#include "q7f/core/file.h"

#include <allegro5/allegro_primitives.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "q7f/internal/format_io.h"
#include "q7f/core/view.h"

// ---------------------------------------------------------------- constants and types

namespace {

// Starts every object file, and each character's object inside a font file.
constexpr const char *OBJECT_MAGIC = "Q7FV";
// Starts every font file, which has no version number either.
constexpr const char *FONT_MAGIC = "Q7FVF";
// No header version: the reader pads the magic text with zeros to 16 bytes.
constexpr int NO_VERSION = -1;
// Lines are drawn through pixel centres.
constexpr float PIXEL_CENTRE = 0.5f;

using ObjectPtr = Q7fOwner<Q7F_VECTOR_OBJECT, q7f_destroy_vector_object>;
using FontPtr = Q7fOwner<Q7F_VECTOR_FONT, q7f_destroy_vector_font>;

// How one drawing call places and colours segments.
struct Placement {
  // Each end point (px, py, pz) is placed at (x + sx·px, y + sy·py, z + sz·pz).
  float x, y, z, sx, sy, sz;
  float thickness;
  // When a tint is given, it replaces each segment's colour entirely.
  const ALLEGRO_COLOR *tint;  // null: each segment's own colour
};

// ---------------------------------------------------------------- internal functions

void draw_line_3d(float x1, float y1, float z1, float x2, float y2, float z2, ALLEGRO_COLOR color,
                  float thickness) {
  // Each end is projected at its own depth through the current view, then shifted half a pixel.
  al_draw_line(q7f_project_x(x1, z1) + PIXEL_CENTRE, q7f_project_y(y1, z1) + PIXEL_CENTRE,
               q7f_project_x(x2, z2) + PIXEL_CENTRE, q7f_project_y(y2, z2) + PIXEL_CENTRE, color, thickness);
}

// Draws every segment, or when extruding only the depth edge from each
// segment's first end point.
void draw_object(const Q7F_VECTOR_OBJECT *object, const Placement &p, bool extrude, float depth) {
  // Projection needs a view; before the display exists there is nothing to draw on.
  if (!object || !q7f_current_view) return;
  for (int i = 0; i < object->segments; i++) {
    const Q7F_VECTOR_SEGMENT &s = *object->segment[i];
    ALLEGRO_COLOR color = p.tint ? *p.tint : s.color;
    float thickness = p.thickness * s.thickness;
    float x1 = p.x + p.sx * s.x1, y1 = p.y + p.sy * s.y1, z1 = p.z + p.sz * s.z1;
    // Extruding draws only a line from the first end to the same point moved depth further along
    // z; the second end is not used.
    if (extrude) {
      draw_line_3d(x1, y1, z1, x1, y1, z1 + depth, color, thickness);
    } else {
      draw_line_3d(x1, y1, z1, p.x + p.sx * s.x2, p.y + p.sy * s.y2, p.z + p.sz * s.z2, color, thickness);
    }
  }
}

// The placement is taken by value, so advancing x for each character leaves the caller's copy
// alone.
void draw_text(const Q7F_VECTOR_FONT *font, const char *text, Placement p, bool extrude, float depth) {
  if (!font || !text) return;
  for (const char *c = text; *c; c++) {
    // Each byte is read as unsigned char, so bytes above 127 index the table with positive values.
    const Q7F_VECTOR_CHARACTER *character = font->character[static_cast<unsigned char>(*c)];
    // A character with no entry draws nothing and does not move the pen.
    if (!character) continue;
    draw_object(character->object, p, extrude, depth);
    // A width of 8 with sx 2 moves the next character 16 units right.
    p.x += character->width * p.sx;
  }
}

// Reads one object at the reader's position; null on any fault.
ObjectPtr read_object(q7f_format::Reader &in) {
  // An object header carries no version; any other text is refused.
  if (in.header() != OBJECT_MAGIC) return nullptr;
  int32_t count = in.i32();
  // A negative count makes the loop below run zero times, giving an empty object.
  if (!in.ok() || count > Q7F_MAX_VECTOR_SEGMENTS) return nullptr;
  ObjectPtr object(q7f_create_vector_object());
  if (!object) return nullptr;
  for (int32_t i = 0; i < count; i++) {
    float v[6];
    // Six coordinates as text, then four colour bytes red, green, blue, alpha, then the thickness.
    for (float &value : v) value = in.text_float();
    unsigned char rgba[4] = {};
    in.bytes(rgba, sizeof rgba);
    float thickness = in.text_float();
    // Checked before adding, so a segment that was not fully read is never added.
    if (!in.ok()) return nullptr;
    q7f_add_vector_segment(object.get(), v[0], v[1], v[2], v[3], v[4], v[5],
                           al_map_rgba(rgba[0], rgba[1], rgba[2], rgba[3]), thickness);
  }
  return object;
}

void write_object(q7f_format::Writer &out, const Q7F_VECTOR_OBJECT &object) {
  // Writes fields in the order read_object reads them.
  out.header(OBJECT_MAGIC, NO_VERSION);
  out.i32(object.segments);
  for (int i = 0; i < object.segments; i++) {
    const Q7F_VECTOR_SEGMENT &s = *object.segment[i];
    for (float v : {s.x1, s.y1, s.z1, s.x2, s.y2, s.z2}) out.text_float(v);
    unsigned char rgba[4];
    // Colours are stored as four 0 .. 255 bytes, so finer precision of a float colour does not
    // survive a save.
    al_unmap_rgba(s.color, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    out.bytes(rgba, sizeof rgba);
    out.text_float(s.thickness);
  }
}

// The largest y of any segment of any character, and 0 when there is none
// or all are negative.
float font_height(const Q7F_VECTOR_FONT &font) {
  float height = 0.0f;
  for (const Q7F_VECTOR_CHARACTER *character : font.character) {
    if (!character) continue;
    // A character always has an object, since q7f_add_vector_character refuses a null one.
    for (int i = 0; i < character->object->segments; i++) {
      // Segment ends at y 10 and 12 raise the height to 12.
      height = std::max({height, character->object->segment[i]->y1, character->object->segment[i]->y2});
    }
  }
  return height;
}

bool valid_character(int index) { return index >= 0 && index < Q7F_MAX_VECTOR_CHARACTERS; }

}  // namespace

// ---------------------------------------------------------------- objects

Q7F_VECTOR_OBJECT *q7f_create_vector_object() { return new (std::nothrow) Q7F_VECTOR_OBJECT{}; }

void q7f_destroy_vector_object(Q7F_VECTOR_OBJECT *object) {
  if (!object) return;
  // Only the first segments slots are freed; each holds a segment made by q7f_add_vector_segment.
  for (int i = 0; i < object->segments; i++) delete object->segment[i];
  delete object;
}

bool q7f_add_vector_segment(Q7F_VECTOR_OBJECT *object, float x1, float y1, float z1, float x2, float y2,
                            float z2, ALLEGRO_COLOR color, float thickness) {
  // Fails once Q7F_MAX_VECTOR_SEGMENTS segments are held, or if allocation fails.
  if (!object || object->segments >= Q7F_MAX_VECTOR_SEGMENTS) return false;
  auto *segment = new (std::nothrow) Q7F_VECTOR_SEGMENT{x1, y1, z1, x2, y2, z2, color, thickness};
  if (!segment) return false;
  object->segment[object->segments++] = segment;
  return true;
}

bool q7f_remove_vector_segment(Q7F_VECTOR_OBJECT *object, int index) {
  if (!object || index < 0 || index >= object->segments) return false;
  delete object->segment[index];
  // Later segments move down one place and keep their order: removing index 0 of 3 moves 1 and 2
  // to 0 and 1, clears slot 2 and leaves 2 segments.
  std::copy(object->segment + index + 1, object->segment + object->segments, object->segment + index);
  object->segment[--object->segments] = nullptr;
  return true;
}

// ---------------------------------------------------------------- fonts

Q7F_VECTOR_FONT *q7f_create_vector_font() { return new (std::nothrow) Q7F_VECTOR_FONT{}; }

void q7f_destroy_vector_font(Q7F_VECTOR_FONT *font) {
  if (!font) return;
  // Each removal frees that character and its object; empty indices are passed over.
  for (int i = 0; i < Q7F_MAX_VECTOR_CHARACTERS; i++) q7f_remove_vector_character(font, i);
  delete font;
}

// On success the font owns the object; on false the object stays the caller's.
bool q7f_add_vector_character(Q7F_VECTOR_FONT *font, int index, Q7F_VECTOR_OBJECT *object, float width) {
  if (!font || !object || !valid_character(index)) return false;
  auto *character = new (std::nothrow) Q7F_VECTOR_CHARACTER{object, width};
  if (!character) return false;
  // Any character already at this index is destroyed together with its object before the new one
  // takes its place.
  q7f_remove_vector_character(font, index);
  font->character[index] = character;
  return true;
}

void q7f_remove_vector_character(Q7F_VECTOR_FONT *font, int index) {
  if (!font || !valid_character(index) || !font->character[index]) return;
  q7f_destroy_vector_object(font->character[index]->object);
  delete font->character[index];
  font->character[index] = nullptr;
}

// ---------------------------------------------------------------- files

Q7F_VECTOR_OBJECT *q7f_load_vector_object_f(ALLEGRO_FILE *file) {
  q7f_format::Reader in(file);
  // An object file holds just one object; null on any fault.
  return read_object(in).release();
}

Q7F_VECTOR_OBJECT *q7f_load_vector_object(const char *path) {
  // A null path or a failed open gives null; the file is closed whatever the load returns.
  ALLEGRO_FILE *file = path ? al_fopen(path, "rb") : nullptr;
  if (!file) return nullptr;
  Q7F_VECTOR_OBJECT *object = q7f_load_vector_object_f(file);
  al_fclose(file);
  return object;
}

bool q7f_save_vector_object_f(const Q7F_VECTOR_OBJECT *object, ALLEGRO_FILE *file) {
  // The result of out.finish is returned as the result of the save.
  if (!object) return false;
  q7f_format::Writer out(file);
  write_object(out, *object);
  return out.finish();
}

bool q7f_save_vector_object(const Q7F_VECTOR_OBJECT *object, const char *path) {
  // q7f_save_file opens the path and runs the lambda on the opened file.
  return object && q7f_save_file(path, [object](ALLEGRO_FILE *file) { return q7f_save_vector_object_f(object, file); });
}

Q7F_VECTOR_FONT *q7f_load_vector_font_f(ALLEGRO_FILE *file) {
  q7f_format::Reader in(file);
  // A font file is a header, then for each index in turn a presence byte, and after a nonzero one
  // an object and its width as text.
  if (in.header() != FONT_MAGIC || !in.ok()) return nullptr;
  FontPtr font(q7f_create_vector_font());
  if (!font) return nullptr;
  for (int i = 0; i < Q7F_MAX_VECTOR_CHARACTERS; i++) {
    int present = in.u8();
    if (!in.ok()) return nullptr;
    if (present == 0) continue;
    ObjectPtr object = read_object(in);
    float width = in.text_float();
    // If adding fails, ObjectPtr still owns the object and frees it.
    if (!object || !in.ok() || !q7f_add_vector_character(font.get(), i, object.get(), width)) return nullptr;
    // Released only after the font has taken ownership.
    object.release();
  }
  // The height is not stored in the file; it is worked out from the loaded characters.
  font->height = font_height(*font);
  return font.release();
}

Q7F_VECTOR_FONT *q7f_load_vector_font(const char *path) {
  ALLEGRO_FILE *file = path ? al_fopen(path, "rb") : nullptr;
  if (!file) return nullptr;
  Q7F_VECTOR_FONT *font = q7f_load_vector_font_f(file);
  al_fclose(file);
  return font;
}

bool q7f_save_vector_font_f(const Q7F_VECTOR_FONT *font, ALLEGRO_FILE *file) {
  if (!font) return false;
  q7f_format::Writer out(file);
  out.header(FONT_MAGIC, NO_VERSION);
  for (const Q7F_VECTOR_CHARACTER *character : font->character) {
    // A presence byte is written for every index, matching the load's loop over all indices.
    out.u8(character ? 1 : 0);
    if (!character) continue;
    write_object(out, *character->object);
    out.text_float(character->width);
  }
  return out.finish();
}

bool q7f_save_vector_font(const Q7F_VECTOR_FONT *font, const char *path) {
  return font && q7f_save_file(path, [font](ALLEGRO_FILE *file) { return q7f_save_vector_font_f(font, file); });
}

// ---------------------------------------------------------------- measuring

float q7f_get_vector_text_width(const Q7F_VECTOR_FONT *font, const char *text) {
  // The same as the morphed width with a horizontal scale of 1.
  return q7f_get_morphed_vector_text_width(font, 1.0f, text);
}

// Sums width x sx over the characters present: "ab" with widths 8 and 6 and sx 2 gives 28.
// Characters with no entry add nothing.
float q7f_get_morphed_vector_text_width(const Q7F_VECTOR_FONT *font, float sx, const char *text) {
  if (!font || !text) return 0.0f;
  float width = 0.0f;
  for (const char *c = text; *c; c++) {
    const Q7F_VECTOR_CHARACTER *character = font->character[static_cast<unsigned char>(*c)];
    if (character) width += character->width * sx;
  }
  return width;
}

// The height worked out when the font was loaded; 0 for a null font.
float q7f_get_vector_text_height(const Q7F_VECTOR_FONT *font) { return font ? font->height : 0.0f; }

float q7f_get_morphed_vector_text_height(const Q7F_VECTOR_FONT *font, float sy) {
  return font ? font->height * sy : 0.0f;
}

// ---------------------------------------------------------------- drawing

void q7f_draw_vector_object(const Q7F_VECTOR_OBJECT *object, float x, float y, float z, float thickness) {
  // Unit scale on all three axes, with each segment keeping its own colour.
  draw_object(object, {x, y, z, 1, 1, 1, thickness, nullptr}, false, 0);
}

void q7f_draw_morphed_vector_object(const Q7F_VECTOR_OBJECT *object, float x, float y, float z, float sx,
                                    float sy, float sz, float thickness) {
  draw_object(object, {x, y, z, sx, sy, sz, thickness, nullptr}, false, 0);
}

void q7f_draw_tinted_vector_object(const Q7F_VECTOR_OBJECT *object, float x, float y, float z, float thickness,
                                   ALLEGRO_COLOR color) {
  // The tint points at the parameter, which outlives the draw_object call.
  draw_object(object, {x, y, z, 1, 1, 1, thickness, &color}, false, 0);
}

void q7f_draw_tinted_morphed_vector_object(const Q7F_VECTOR_OBJECT *object, float x, float y, float z, float sx,
                                           float sy, float sz, float thickness, ALLEGRO_COLOR color) {
  draw_object(object, {x, y, z, sx, sy, sz, thickness, &color}, false, 0);
}

void q7f_draw_morphed_vector_object_extrusion(const Q7F_VECTOR_OBJECT *object, float x, float y, float z,
                                              float sx, float sy, float sz, float depth, float thickness) {
  // Draws only the depth edges, each of length depth.
  draw_object(object, {x, y, z, sx, sy, sz, thickness, nullptr}, true, depth);
}

void q7f_draw_tinted_morphed_vector_object_extrusion(const Q7F_VECTOR_OBJECT *object, float x, float y,
                                                     float z, float sx, float sy, float sz, float depth,
                                                     float thickness, ALLEGRO_COLOR color) {
  draw_object(object, {x, y, z, sx, sy, sz, thickness, &color}, true, depth);
}

void q7f_draw_vector_text(const Q7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x, float y, float z,
                          float thickness, const char *text) {
  // Text is always drawn in the one colour given, whatever colours its segments carry.
  draw_text(font, text, {x, y, z, 1, 1, 1, thickness, &color}, false, 0);
}

void q7f_draw_morphed_vector_text(const Q7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x, float y, float z,
                                  float sx, float sy, float sz, float thickness, const char *text) {
  draw_text(font, text, {x, y, z, sx, sy, sz, thickness, &color}, false, 0);
}

void q7f_draw_morphed_vector_text_extrusion(const Q7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x, float y,
                                            float z, float sx, float sy, float sz, float depth, float thickness,
                                            const char *text) {
  // Each character gets depth edges from its segments' first end points.
  draw_text(font, text, {x, y, z, sx, sy, sz, thickness, &color}, true, depth);
}
