// The framework's font engine: glyph sheets made from a source font by the
// glyph-sheet generator, each glyph drawn as the inked part of its cell,
// projected at depth through the current view.
#include <allegro5/allegro_font.h>

#include <cstdarg>

#include "q7f/core/raii.h"
#include "q7f/core/view.h"
#include "q7f/internal/font.h"

// ---------------------------------------------------------------- internal functions

namespace {

Q7F_GENERATED_FONT *generated_font(void *data) { return static_cast<Q7F_GENERATED_FONT *>(data); }

// Draws the inked part of a glyph cell whose top-left corner is at (x, y),
// scaled by the factor, into the rectangle its corners project to at depth
// z; nothing when the point is at or behind the eye. The rest of the cell is
// transparent.
void draw_glyph_ink(const Q7F_FONT_GLYPH *g, ALLEGRO_COLOR color, float x, float y, float z, float factor) {
  if (g->ink_width <= 0 || g->ink_height <= 0) return;
  const float ink_x = static_cast<float>(g->ink_x), ink_y = static_cast<float>(g->ink_y);
  const float ink_w = static_cast<float>(g->ink_width), ink_h = static_cast<float>(g->ink_height);
  float left = x + ink_x * factor, top = y + ink_y * factor;
  float right = left + ink_w * factor, bottom = top + ink_h * factor;
  if (const Q7F_VIEW *view = q7f_current_view) {
    if (static_cast<float>(view->virtual_width) + z <= 0.0f) return;
    right = q7f_project_x(right, z);
    bottom = q7f_project_y(bottom, z);
    left = q7f_project_x(left, z);
    top = q7f_project_y(top, z);
  }
  al_draw_tinted_scaled_bitmap(g->bitmap, color, ink_x, ink_y, ink_w, ink_h, left, top, right - left, bottom - top, 0);
}

const Q7F_FONT_GLYPH *glyph_image(Q7F_GENERATED_FONT *font, int codepoint) {
  if (codepoint < 0 || codepoint >= Q7F_FONT_GLYPHS || !font->glyph[codepoint].bitmap) return nullptr;
  return &font->glyph[codepoint];
}

// The framework engine's text: glyph images side by side from the sheet,
// moved on by the source font's advance (with kerning) at the drawn scale.
void old_draw_text(void *data, ALLEGRO_COLOR color, float x, float y, float z, float scale, int flags,
                   const char *text) {
  Q7F_GENERATED_FONT *font = generated_font(data);
  if (!font || !text) return;
  // The sheet puts the outline margin in front of every glyph; the pen starts
  // that far to the left so that the character itself lands at x.
  float pen_x = x - font->outline * font->size_multiplier * font->scale;
  const float factor = font->scale * scale;
  Q7fBitmapHold held(true);
  if (flags & Q7F_FONT_ALIGN_CENTER) {
    pen_x -= static_cast<float>(al_get_text_width(font->font, text)) * factor * 0.5f;
  } else if (flags & Q7F_FONT_ALIGN_RIGHT) {
    pen_x -= static_cast<float>(al_get_text_width(font->font, text)) * factor;
  }
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; c++) {
    if (*c == '\n') continue;
    if (const Q7F_FONT_GLYPH *g = glyph_image(font, *c)) draw_glyph_ink(g, color, pen_x, y, z, factor);
    const int next = c[1] ? static_cast<int>(c[1]) : static_cast<int>(ALLEGRO_NO_KERNING);
    pen_x += static_cast<float>(al_get_glyph_advance(font->font, *c, next)) * factor;
  }
}

void *font_engine_load_font_f_q7f(const char *path, ALLEGRO_FILE *, int size, int) {
  return _q7f_load_font_definition(path, size);
}

// A sheet made on a loader thread is a memory bitmap; drawing wants it in
// video memory, and its glyph sub-bitmaps follow it there.
void _q7f_font_engine_q7f_update(Q7F_FONT *font) {
  Q7F_GENERATED_FONT *data = font ? generated_font(font->data) : nullptr;
  if (data && data->sheet) al_convert_bitmap(data->sheet);
}

void font_engine_destroy_font_q7f(void *data) { destroy_font_old(generated_font(data)); }

int font_engine_get_text_width_q7f(void *data, const char *text) {
  return static_cast<int>(old_get_text_width(data, text));
}

int font_engine_get_font_height_q7f(void *data) { return static_cast<int>(old_get_font_line_height(data)); }

void font_engine_draw_glyph_q7f(void *data, ALLEGRO_COLOR color, float x, float y, float z, int codepoint) {
  if (const Q7F_FONT_GLYPH *g = glyph_image(generated_font(data), codepoint)) draw_glyph_ink(g, color, x, y, z, 1.0f);
}

int font_engine_get_glyph_width_q7f(void *data, int codepoint) {
  const Q7F_FONT_GLYPH *g = glyph_image(generated_font(data), codepoint);
  return g ? g->width : 0;
}

bool font_engine_get_glyph_dimensions_q7f(void *data, int codepoint, int *, int *, int *, int *) {
  const Q7F_FONT_GLYPH *g = glyph_image(generated_font(data), codepoint);
  return g && g->width != 0;
}

int font_engine_get_glyph_advance_q7f(void *data, int codepoint1, int) {
  return font_engine_get_glyph_width_q7f(data, codepoint1);
}

void font_engine_draw_textf_q7f(void *data, ALLEGRO_COLOR color, float x, float y, float z, int flags,
                                const char *format, ...) {
  va_list args;
  va_start(args, format);
  _q7f_draw_formatted(old_draw_text, data, color, x, y, z, flags, format, args);
  va_end(args);
}

}  // namespace

// ---------------------------------------------------------------- module state

const Q7F_FONT_ENGINE _q7f_framework_font_engine = {
    font_engine_load_font_f_q7f, _q7f_font_engine_q7f_update, font_engine_destroy_font_q7f,
    font_engine_get_text_width_q7f, font_engine_get_font_height_q7f, font_engine_draw_glyph_q7f,
    font_engine_get_glyph_width_q7f, font_engine_get_glyph_dimensions_q7f, font_engine_get_glyph_advance_q7f,
    old_draw_text, font_engine_draw_textf_q7f};

// ---------------------------------------------------------------- public functions

float old_get_text_width(void *data, const char *text) {
  Q7F_GENERATED_FONT *font = generated_font(data);
  if (!font || !text) return 0.0f;
  return static_cast<float>(al_get_text_width(font->font, text)) * font->scale;
}

float old_get_font_line_height(void *data) {
  Q7F_GENERATED_FONT *font = generated_font(data);
  if (!font) return 0.0f;
  return static_cast<float>(al_get_font_line_height(font->font)) * font->scale;
}
