// Font handles, the three font engines and font definition files. Builds on
// the resource manager (fonts are made again after a display loss), the
// object loader (threaded loads), views (depth projection of glyphs), the
// glyph-sheet generator and Allegro's font, TTF and colour add-ons.
#include "q7f/font.h"

#include <allegro5/allegro_color.h>
#include <allegro5/allegro_ttf.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "q7f/config.h"
#include "q7f/resource.h"
#include "q7f/view.h"

// ---------------------------------------------------------------- constants and types

namespace {

constexpr int FORMAT_BUFFER_SIZE = 1024;
constexpr const char *FALLBACK_SECTION = "Font";

// What a font load needs on its thread; freed by the load procedure.
struct FontLoadRequest {
  std::string path;
  int engine;
  int size;
  void **slot;
};

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

const Q7F_FONT_ENGINE *placeholder_engine() { return &font_engine[Q7F_FONT_TYPE_NONE]; }

int engine_for_path(const char *path) {
  return std::strstr(path, ".ini") ? Q7F_FONT_TYPE_Q7F : Q7F_FONT_TYPE_ALLEGRO;
}

ALLEGRO_FONT *allegro_font(void *data) { return static_cast<ALLEGRO_FONT *>(data); }
Q7F_GENERATED_FONT *generated_font(void *data) { return static_cast<Q7F_GENERATED_FONT *>(data); }

int allegro_align(int flags) {
  if (flags & Q7F_FONT_ALIGN_CENTER) return ALLEGRO_ALIGN_CENTRE;
  if (flags & Q7F_FONT_ALIGN_RIGHT) return ALLEGRO_ALIGN_RIGHT;
  return ALLEGRO_ALIGN_LEFT;
}

// ------------------------------------------------ definition files

// A positive, finite float from the text, or the fallback.
float positive_float(const char *text, float fallback) {
  float value = 0.0f;
  return q7f_parse_float(text, &value) && value > 0.0f ? value : fallback;
}

// A non-negative, finite float from the text, or 0.
float non_negative_float(const char *text) {
  float value = 0.0f;
  return q7f_parse_float(text, &value) && value >= 0.0f ? value : 0.0f;
}

ALLEGRO_COLOR html_color(const char *text, ALLEGRO_COLOR fallback) {
  float r, g, b;
  if (!text || !al_color_html_to_rgb(text, &r, &g, &b)) return fallback;
  return al_color_html(text);
}

// Reads keys from the section a definition path names, then from "Font".
struct Definition {
  ALLEGRO_CONFIG *config = nullptr;
  std::string section;  // empty: the file's global section
  const char *get(const char *key) const {
    const char *value = al_get_config_value(config, section.empty() ? nullptr : section.c_str(), key);
    return value ? value : al_get_config_value(config, FALLBACK_SECTION, key);
  }
};

// The definition file's name: the text of the path before the first "#".
std::string definition_file(const char *path) {
  std::string text(path);
  return text.substr(0, text.find('#'));
}

// The section a definition path names after "#", up to a further "#".
std::string definition_section(const char *path) {
  std::string text(path);
  size_t hash = text.find('#');
  if (hash == std::string::npos) return {};
  std::string rest = text.substr(hash + 1);
  return rest.substr(0, rest.find('#'));
}

// The source font's path: the definition file's path with its file name
// replaced; empty when it cannot be made.
std::string source_path(const std::string &definition, const char *filename) {
  ALLEGRO_PATH *path = al_create_path(definition.c_str());
  if (!path) return {};
  al_set_path_filename(path, filename);
  std::string result = al_path_cstr(path, '/');
  al_destroy_path(path);
  return result;
}

Q7F_GENERATED_FONT *generate_from_definition(const Definition &d, const std::string &file, int size) {
  const char *filename = d.get("filename");
  if (!filename || !*filename) return nullptr;
  std::string source = source_path(file, filename);
  if (source.empty()) return nullptr;
  const float outline = non_negative_float(d.get("outline"));
  const ALLEGRO_COLOR color = html_color(d.get("outline_color"), al_map_rgb(0, 0, 0));
  const float multiplier = positive_float(d.get("size_multiplier"), 1.0f);
  Q7F_GENERATED_FONT *data = generate_font(source.c_str(), size, multiplier, outline, color);
  if (data) data->scale = positive_float(d.get("scale"), data->scale);
  return data;
}

// ------------------------------------------------ formatted text

using DrawTextProc = void (*)(void *data, ALLEGRO_COLOR color, float x, float y, float z, float scale, int flags,
                              const char *text);

// Formats into a fixed buffer (cut, always terminated) and draws at scale 1.
void draw_formatted(DrawTextProc draw, void *data, ALLEGRO_COLOR color, float x, float y, float z, int flags,
                    const char *format, va_list args) {
  if (!format) return;
  char text[FORMAT_BUFFER_SIZE];
  std::vsnprintf(text, sizeof text, format, args);
  draw(data, color, x, y, z, 1.0f, flags, text);
}

// ------------------------------------------------ drawing glyph images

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
  const bool hold = !al_is_bitmap_drawing_held();
  if (hold) al_hold_bitmap_drawing(true);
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
  if (hold) al_hold_bitmap_drawing(false);
}

// ------------------------------------------------ the Allegro engine

void *font_engine_load_font_f_allegro(const char *path, ALLEGRO_FILE *file, int size, int flags) {
  if (!path || !file) return nullptr;
  if (_q7f_is_ttf_path(path)) return al_load_ttf_font_f(file, path, size, flags);
  return _q7f_load_bitmap_font_f(file, path);
}

void font_engine_destroy_font_allegro(void *data) {
  if (data) al_destroy_font(allegro_font(data));
}

int font_engine_get_text_width_allegro(void *data, const char *text) {
  return al_get_text_width(allegro_font(data), text);
}

int font_engine_get_font_height_allegro(void *data) { return al_get_font_line_height(allegro_font(data)); }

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

void font_engine_draw_text_allegro(void *data, ALLEGRO_COLOR color, float x, float y, float, float, int flags,
                                   const char *text) {
  al_draw_text(allegro_font(data), color, x, y, allegro_align(flags), text);
}

void font_engine_draw_textf_allegro(void *data, ALLEGRO_COLOR color, float x, float y, float z, int flags,
                                    const char *format, ...) {
  va_list args;
  va_start(args, format);
  draw_formatted(font_engine_draw_text_allegro, data, color, x, y, z, flags, format, args);
  va_end(args);
}

// ------------------------------------------------ the framework engine

void *font_engine_load_font_f_q7f(const char *path, ALLEGRO_FILE *, int size, int) {
  if (!path) return nullptr;
  const std::string file = definition_file(path);
  Definition definition{q7f_load_sidecar_config(file.c_str()), definition_section(path)};
  if (!definition.config) return nullptr;
  Q7F_GENERATED_FONT *data = generate_from_definition(definition, file, size);
  al_destroy_config(definition.config);
  return data;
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
  draw_formatted(old_draw_text, data, color, x, y, z, flags, format, args);
  va_end(args);
}

// ------------------------------------------------ the placeholder engine

void *font_engine_load_font_f_none(const char *, ALLEGRO_FILE *, int, int) { return nullptr; }
void font_engine_destroy_font_none(void *) {}
int font_engine_get_text_width_none(void *, const char *) { return 0; }
int font_engine_get_font_height_none(void *) { return 0; }
void font_engine_draw_glyph_none(void *, ALLEGRO_COLOR, float, float, float, int) {}
int font_engine_get_glyph_width_none(void *, int) { return 0; }
bool font_engine_get_glyph_dimensions_none(void *, int, int *, int *, int *, int *) { return false; }
int font_engine_get_glyph_advance_none(void *, int, int) { return 0; }
void font_engine_draw_text_none(void *, ALLEGRO_COLOR, float, float, float, float, int, const char *) {}
void font_engine_draw_textf_none(void *, ALLEGRO_COLOR, float, float, float, int, const char *, ...) {}

// ------------------------------------------------ loading

// Makes one engine's data into a resource slot and releases it again.
bool font_resource_handler(int engine, void **slot, ALLEGRO_FILE *fp, const char *path, int option, int flags,
                           int offset, bool destroy) {
  if (!slot) return destroy;
  if (destroy) {
    q7f_destroy_font_data(*slot, engine);
    *slot = nullptr;
    return true;
  }
  Q7F_UNPRESERVED_BITMAPS unpreserved;
  if (fp) return *slot != nullptr;
  if (offset != 0) {
    ALLEGRO_FILE *file = path ? al_fopen(path, "rb") : nullptr;
    *slot = nullptr;
    if (file) {
      if (al_fseek(file, offset, ALLEGRO_SEEK_SET)) *slot = q7f_load_font_data_f(path, file, engine, option, flags);
      al_fclose(file);
    }
  } else {
    *slot = q7f_load_font_data(path, engine, option, flags);
  }
  return *slot != nullptr;
}

// The load procedure of a font's object loader; may run on its thread.
void *_q7f_really_load_font(void *data) {
  auto *request = static_cast<FontLoadRequest *>(data);
  if (!request) return font_engine_load_font_f_none(nullptr, nullptr, 0, 0);
  void *result = nullptr;
  if (request->engine == Q7F_FONT_TYPE_ALLEGRO) {
    result = q7f_load_resource(request->slot, q7f_font_allegro_resource_handler_proc, request->path.c_str(),
                               request->size, 0, 0);
  } else if (request->engine == Q7F_FONT_TYPE_Q7F) {
    result = q7f_load_resource(request->slot, q7f_font_q7f_resource_handler_proc, request->path.c_str(),
                               request->size, 0, 0);
  }
  delete request;
  return result;
}

void make_ready(Q7F_FONT *font) {
  const Q7F_FONT_ENGINE *engine = &font_engine[font->type];
  if (engine->update) engine->update(font);
  font->engine = engine;
}

}  // namespace

// ---------------------------------------------------------------- module state

const Q7F_FONT_ENGINE font_engine[Q7F_FONT_ENGINES] = {
    {font_engine_load_font_f_allegro, nullptr, font_engine_destroy_font_allegro,
     font_engine_get_text_width_allegro, font_engine_get_font_height_allegro, font_engine_draw_glyph_allegro,
     font_engine_get_glyph_width_allegro, font_engine_get_glyph_dimensions_allegro,
     font_engine_get_glyph_advance_allegro, font_engine_draw_text_allegro, font_engine_draw_textf_allegro},
    {font_engine_load_font_f_q7f, _q7f_font_engine_q7f_update, font_engine_destroy_font_q7f,
     font_engine_get_text_width_q7f, font_engine_get_font_height_q7f, font_engine_draw_glyph_q7f,
     font_engine_get_glyph_width_q7f, font_engine_get_glyph_dimensions_q7f, font_engine_get_glyph_advance_q7f,
     old_draw_text, font_engine_draw_textf_q7f},
    {font_engine_load_font_f_none, nullptr, font_engine_destroy_font_none, font_engine_get_text_width_none,
     font_engine_get_font_height_none, font_engine_draw_glyph_none, font_engine_get_glyph_width_none,
     font_engine_get_glyph_dimensions_none, font_engine_get_glyph_advance_none, font_engine_draw_text_none,
     font_engine_draw_textf_none},
};

// ---------------------------------------------------------------- public functions

Q7F_FONT *q7f_load_font(const char *path, int, int size, int, bool threaded) {
  if (!path) path = "";
  auto *font = static_cast<Q7F_FONT *>(std::calloc(1, sizeof(Q7F_FONT)));
  if (!font) return nullptr;
  font->type = engine_for_path(path);
  font->engine = placeholder_engine();
  auto *request = new (std::nothrow) FontLoadRequest{path, font->type, size, &font->data};
  font->loader = request ? q7f_create_object_loader() : nullptr;
  if (!font->loader) {
    delete request;
    std::free(font);
    return nullptr;
  }
  // A threaded load returns the placeholder (null) while its worker may
  // already be writing the data field, so only a real result is stored.
  if (void *result = q7f_load_object(font->loader, _q7f_really_load_font, nullptr, request, threaded)) {
    font->data = result;
    font->engine = &font_engine[font->type];
  }
  return font;
}

bool q7f_update_font(Q7F_FONT *font) {
  if (!font) return false;
  if (font->engine != placeholder_engine()) return true;
  if (!font->loader) return false;
  const bool ready = q7f_object_ready(font->loader);
  if (!ready) return q7f_object_loading(font->loader);
  // The worker wrote the data into the handle's slot, and a display reload
  // since then may have replaced them there: the slot, not the loader's copy
  // of the first result, holds the font's data.
  q7f_fetch_object(font->loader);
  if (!font->data) return false;
  make_ready(font);
  return true;
}

void q7f_destroy_font(Q7F_FONT *font) {
  if (!font) return;
  q7f_destroy_object_loader(font->loader);
  // Data a finished thread left behind belong to the font's own engine, even
  // while the handle still shows the placeholder.
  if (font->data && !q7f_destroy_resource(font->data)) q7f_destroy_font_data(font->data, font->type);
  std::free(font);
}

void *q7f_load_font_data(const char *path, int engine, int size, int flags) {
  if (!path) return nullptr;
  if (engine == Q7F_FONT_TYPE_AUTO) engine = engine_for_path(path);
  if (engine < 0 || engine >= Q7F_FONT_ENGINES) return nullptr;
  return q7f_load_font_data_with_engine(&font_engine[engine], path, size, flags);
}

void *q7f_load_font_data_with_engine(const Q7F_FONT_ENGINE *engine, const char *path, int size, int flags) {
  if (!engine || !path) return nullptr;
  // A definition path may name a section after "#"; the file is what precedes it.
  const bool definition = engine == &font_engine[Q7F_FONT_TYPE_Q7F];
  const std::string name = definition ? definition_file(path) : std::string(path);
  ALLEGRO_FILE *file = al_fopen(name.c_str(), "rb");
  if (!file) {
    engine->destroy_font(nullptr);
    return nullptr;
  }
  void *data = engine->load_font_f(path, file, size, flags);
  if (!data) engine->destroy_font(nullptr);
  // Allegro's TrueType loader keeps reading from the file and closes it itself.
  const bool kept = engine == &font_engine[Q7F_FONT_TYPE_ALLEGRO] && _q7f_is_ttf_path(path);
  if (!kept) al_fclose(file);
  return data;
}

void *q7f_load_font_data_with_engine_f(const Q7F_FONT_ENGINE *engine, const char *path, ALLEGRO_FILE *file,
                                       int size, int flags) {
  if (!engine) return nullptr;
  void *data = engine->load_font_f(path, file, size, flags);
  if (!data) engine->destroy_font(nullptr);
  return data;
}

void *q7f_load_font_data_f(const char *, ALLEGRO_FILE *, int, int, int) { return nullptr; }

void q7f_destroy_font_data(void *data, int engine) {
  if (!data || engine < 0 || engine >= Q7F_FONT_ENGINES) return;
  font_engine[engine].destroy_font(data);
}

bool q7f_font_allegro_resource_handler_proc(void **slot, ALLEGRO_FILE *fp, const char *path, int option,
                                            int flags, int offset, bool destroy) {
  return font_resource_handler(Q7F_FONT_TYPE_ALLEGRO, slot, fp, path, option, flags, offset, destroy);
}

bool q7f_font_q7f_resource_handler_proc(void **slot, ALLEGRO_FILE *fp, const char *path, int option, int flags,
                                        int offset, bool destroy) {
  return font_resource_handler(Q7F_FONT_TYPE_Q7F, slot, fp, path, option, flags, offset, destroy);
}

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
