// The Allegro font engine: TrueType fonts and bitmap fonts drawn by Allegro's
// font add-ons, flat (depth is ignored).
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_ttf.h>

#include <cstdarg>

#include "q7f/internal/font.h"

// ---------------------------------------------------------------- internal functions

namespace {

// Every function below casts the engine's opaque data back to the Allegro font that the load
// function returned.
ALLEGRO_FONT *allegro_font(void *data) { return static_cast<ALLEGRO_FONT *>(data); }

// Centring is tested first, so flags 3 (right and centre) give ALLEGRO_ALIGN_CENTRE; flags 0, or
// any without these two bits, give left.
int allegro_align(int flags) {
  if (flags & Q7F_FONT_ALIGN_CENTER) return ALLEGRO_ALIGN_CENTRE;
  if (flags & Q7F_FONT_ALIGN_RIGHT) return ALLEGRO_ALIGN_RIGHT;
  return ALLEGRO_ALIGN_LEFT;
}

// A path ending in ".ttf" in any case is read as TrueType from the already open file at the given
// size and flags; any other path is read as a bitmap-font image, where size and flags play no
// part. A null path or file gives null.
void *font_engine_load_font_f_allegro(const char *path, ALLEGRO_FILE *file, int size, int flags) {
  if (!path || !file) return nullptr;
  if (_q7f_is_ttf_path(path)) return al_load_ttf_font_f(file, path, size, flags);
  return _q7f_load_bitmap_font_f(file, path);
}

// Null data are skipped, so a font whose load produced nothing can still be released.
void font_engine_destroy_font_allegro(void *data) {
  if (data) al_destroy_font(allegro_font(data));
}

int font_engine_get_text_width_allegro(void *data, const char *text) {
  return al_get_text_width(allegro_font(data), text);
}

int font_engine_get_font_height_allegro(void *data) { return al_get_font_line_height(allegro_font(data)); }

// The unnamed depth is ignored: the glyph is drawn flat at (x, y).
void font_engine_draw_glyph_allegro(void *data, ALLEGRO_COLOR color, float x, float y, float, int codepoint) {
  al_draw_glyph(allegro_font(data), color, x, y, codepoint);
}

int font_engine_get_glyph_width_allegro(void *data, int codepoint) {
  return al_get_glyph_width(allegro_font(data), codepoint);
}

bool font_engine_get_glyph_dimensions_allegro(void *data, int codepoint, int *bbx, int *bby, int *bbw,
                                              int *bbh) {
  return al_get_glyph_dimensions(allegro_font(data), codepoint, bbx, bby, bbw, bbh);
}

int font_engine_get_glyph_advance_allegro(void *data, int codepoint1, int codepoint2) {
  return al_get_glyph_advance(allegro_font(data), codepoint1, codepoint2);
}

// Depth and scale are both ignored; the text is drawn at the size the font was loaded with.
void font_engine_draw_text_allegro(void *data, ALLEGRO_COLOR color, float x, float y, float, float, int flags,
                                   const char *text) {
  al_draw_text(allegro_font(data), color, x, y, allegro_align(flags), text);
}

// The argument list is handed on with this engine's draw_text, and va_end comes only after that
// call has used it.
void font_engine_draw_textf_allegro(void *data, ALLEGRO_COLOR color, float x, float y, float z, int flags,
                                    const char *format, ...) {
  va_list args;
  va_start(args, format);
  _q7f_draw_formatted(font_engine_draw_text_allegro, data, color, x, y, z, flags, format, args);
  va_end(args);
}

}  // namespace

// ---------------------------------------------------------------- module state

const Q7F_FONT_ENGINE _q7f_allegro_font_engine = {
    font_engine_load_font_f_allegro, nullptr, font_engine_destroy_font_allegro,
    font_engine_get_text_width_allegro, font_engine_get_font_height_allegro, font_engine_draw_glyph_allegro,
    font_engine_get_glyph_width_allegro, font_engine_get_glyph_dimensions_allegro,
    font_engine_get_glyph_advance_allegro, font_engine_draw_text_allegro, font_engine_draw_textf_allegro};
