// Font handles and the engine table: loading (threaded or not) through the
// resource manager, which makes fonts again after a display loss, and the
// placeholder engine of a font still loading. The Allegro engine, the
// framework's glyph-sheet engine and the definition files have files of
// their own.
#include "q7f/text/font.h"

#include <allegro5/allegro_ttf.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "q7f/core/raii.h"
#include "q7f/graphics/resource.h"
#include "q7f/internal/font.h"

// ---------------------------------------------------------------- constants and types

namespace {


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
    _q7f_allegro_font_engine,
    _q7f_framework_font_engine,
    {font_engine_load_font_f_none, nullptr, font_engine_destroy_font_none, font_engine_get_text_width_none,
     font_engine_get_font_height_none, font_engine_draw_glyph_none, font_engine_get_glyph_width_none,
     font_engine_get_glyph_dimensions_none, font_engine_get_glyph_advance_none, font_engine_draw_text_none,
     font_engine_draw_textf_none},
};

// ---------------------------------------------------------------- public functions

Q7F_FONT *q7f_load_font(const char *path, int, int size, int, bool threaded) {
  if (!path) path = "";
  auto *font = new (std::nothrow) Q7F_FONT{};
  if (!font) return nullptr;
  font->type = engine_for_path(path);
  font->engine = placeholder_engine();
  auto *request = new (std::nothrow) FontLoadRequest{path, font->type, size, &font->data};
  font->loader = request ? q7f_create_object_loader() : nullptr;
  if (!font->loader) {
    delete request;
    delete font;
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
  delete font;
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
  const std::string name = definition ? _q7f_font_definition_file(path) : std::string(path);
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

void _q7f_draw_formatted(Q7fDrawTextProc draw, void *data, ALLEGRO_COLOR color, float x, float y, float z, int flags,
                         const char *format, va_list args) {
  if (!format) return;
  char text[Q7F_FORMAT_BUFFER_SIZE];
  std::vsnprintf(text, sizeof text, format, args);
  draw(data, color, x, y, z, 1.0f, flags, text);
}
