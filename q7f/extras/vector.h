// Vector objects and vector fonts: line-art made of coloured 3-D segments,
// drawn through the current view's perspective projection, optionally
// stretched along each axis ("morphed"), tinted or extruded in depth; a font
// maps each byte value to an object and an advance width. Both have a file
// format of their own.
#pragma once

#include <allegro5/allegro.h>

inline constexpr int Q7F_MAX_VECTOR_SEGMENTS = 256;
inline constexpr int Q7F_MAX_VECTOR_CHARACTERS = 256;

struct Q7F_VECTOR_SEGMENT {
  float x1, y1, z1, x2, y2, z2;
  ALLEGRO_COLOR color;
  float thickness;
};

struct Q7F_VECTOR_OBJECT {
  Q7F_VECTOR_SEGMENT *segment[Q7F_MAX_VECTOR_SEGMENTS];
  int segments;
};

struct Q7F_VECTOR_CHARACTER {
  Q7F_VECTOR_OBJECT *object;
  float width;  // the advance
};

struct Q7F_VECTOR_FONT {
  Q7F_VECTOR_CHARACTER *character[Q7F_MAX_VECTOR_CHARACTERS];
  // Set by the font loader: the largest y of any segment, at least 0.
  float height;
};

Q7F_VECTOR_OBJECT *q7f_create_vector_object();
void q7f_destroy_vector_object(Q7F_VECTOR_OBJECT *object);
// False when the object holds 256 segments already.
bool q7f_add_vector_segment(Q7F_VECTOR_OBJECT *object, float x1, float y1, float z1, float x2, float y2,
                            float z2, ALLEGRO_COLOR color, float thickness);
// Later segments move down by one.
bool q7f_remove_vector_segment(Q7F_VECTOR_OBJECT *object, int index);

Q7F_VECTOR_FONT *q7f_create_vector_font();
void q7f_destroy_vector_font(Q7F_VECTOR_FONT *font);
// The font takes ownership of the object, also when it replaces a character
// (the old one is destroyed). False, and the object stays the caller's, for
// an index outside 0 .. 255.
bool q7f_add_vector_character(Q7F_VECTOR_FONT *font, int index, Q7F_VECTOR_OBJECT *object, float width);
void q7f_remove_vector_character(Q7F_VECTOR_FONT *font, int index);

// File forms read and write at the stream's position; path forms open the
// file ("rb" or "wb"). Saving reports any failed write.
Q7F_VECTOR_OBJECT *q7f_load_vector_object_f(ALLEGRO_FILE *file);
Q7F_VECTOR_OBJECT *q7f_load_vector_object(const char *path);
bool q7f_save_vector_object_f(const Q7F_VECTOR_OBJECT *object, ALLEGRO_FILE *file);
bool q7f_save_vector_object(const Q7F_VECTOR_OBJECT *object, const char *path);
Q7F_VECTOR_FONT *q7f_load_vector_font_f(ALLEGRO_FILE *file);
Q7F_VECTOR_FONT *q7f_load_vector_font(const char *path);
bool q7f_save_vector_font_f(const Q7F_VECTOR_FONT *font, ALLEGRO_FILE *file);
bool q7f_save_vector_font(const Q7F_VECTOR_FONT *font, const char *path);

// Sum of the advances of the text's characters that the font has.
float q7f_get_vector_text_width(const Q7F_VECTOR_FONT *font, const char *text);
float q7f_get_morphed_vector_text_width(const Q7F_VECTOR_FONT *font, float sx, const char *text);
float q7f_get_vector_text_height(const Q7F_VECTOR_FONT *font);
float q7f_get_morphed_vector_text_height(const Q7F_VECTOR_FONT *font, float sy);

// Drawing on the current target through the current view. Each end point
// (x + sx x1, y + sy y1, z + sz z1) is projected at its own depth; line
// thickness is the argument times the segment's own.
void q7f_draw_vector_object(const Q7F_VECTOR_OBJECT *object, float x, float y, float z, float thickness);
void q7f_draw_morphed_vector_object(const Q7F_VECTOR_OBJECT *object, float x, float y, float z, float sx,
                                    float sy, float sz, float thickness);
void q7f_draw_tinted_vector_object(const Q7F_VECTOR_OBJECT *object, float x, float y, float z, float thickness,
                                   ALLEGRO_COLOR color);
void q7f_draw_tinted_morphed_vector_object(const Q7F_VECTOR_OBJECT *object, float x, float y, float z, float sx,
                                           float sy, float sz, float thickness, ALLEGRO_COLOR color);
// Depth edges: from each segment's first end point to the same point moved
// back by depth.
void q7f_draw_morphed_vector_object_extrusion(const Q7F_VECTOR_OBJECT *object, float x, float y, float z,
                                              float sx, float sy, float sz, float depth, float thickness);
void q7f_draw_tinted_morphed_vector_object_extrusion(const Q7F_VECTOR_OBJECT *object, float x, float y,
                                                     float z, float sx, float sy, float sz, float depth,
                                                     float thickness, ALLEGRO_COLOR color);

// Text: each present character tinted with the colour, the pen advancing by
// its width (times sx); absent characters draw nothing and do not advance.
void q7f_draw_vector_text(const Q7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x, float y, float z,
                          float thickness, const char *text);
void q7f_draw_morphed_vector_text(const Q7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x, float y, float z,
                                  float sx, float sy, float sz, float thickness, const char *text);
void q7f_draw_morphed_vector_text_extrusion(const Q7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x, float y,
                                            float z, float sx, float sy, float sz, float depth, float thickness,
                                            const char *text);
