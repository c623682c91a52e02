// Font handles and font engines: a Q7F_FONT points at one of three engine
// tables (Allegro's fonts, the framework's glyph sheets made from font
// definition files, and a placeholder used while a font loads or after it
// failed) and at that engine's data. Fonts are made through the resource
// manager, so that they come back after the display is lost, and through an
// object loader, so that a load can run on a thread. Builds on the resource
// manager, the object loader, views and the glyph-sheet generator.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include "q7f/text/font_generator.h"
#include "q7f/graphics/object_loader.h"

// Text flags; when both are set, centring wins.
inline constexpr int Q7F_FONT_ALIGN_RIGHT = 1;
inline constexpr int Q7F_FONT_ALIGN_CENTER = 2;

// Engine indices.
inline constexpr int Q7F_FONT_TYPE_AUTO = -1;  // ".ini" in the path: framework engine
inline constexpr int Q7F_FONT_TYPE_ALLEGRO = 0;
inline constexpr int Q7F_FONT_TYPE_Q7F = 1;
inline constexpr int Q7F_FONT_TYPE_NONE = 2;  // the placeholder, never chosen by a caller
inline constexpr int Q7F_FONT_ENGINES = 3;

struct Q7F_FONT;

// The eleven operations every engine offers on its own font data.
struct Q7F_FONT_ENGINE {
  void *(*load_font_f)(const char *path, ALLEGRO_FILE *file, int size, int flags);
  void (*update)(Q7F_FONT *font);  // may be null
  void (*destroy_font)(void *data);
  int (*get_text_width)(void *data, const char *text);
  int (*get_font_height)(void *data);
  void (*draw_glyph)(void *data, ALLEGRO_COLOR color, float x, float y, float z, int codepoint);
  int (*get_glyph_width)(void *data, int codepoint);
  bool (*get_glyph_dimensions)(void *data, int codepoint, int *bbx, int *bby, int *bbw, int *bbh);
  int (*get_glyph_advance)(void *data, int codepoint1, int codepoint2);
  void (*draw_text)(void *data, ALLEGRO_COLOR color, float x, float y, float z, float scale, int flags,
                    const char *text);
  void (*draw_textf)(void *data, ALLEGRO_COLOR color, float x, float y, float z, int flags,
                     const char *format, ...);
};

// Indexed by the engine indices: Allegro, framework, placeholder.
extern const Q7F_FONT_ENGINE font_engine[Q7F_FONT_ENGINES];

struct Q7F_FONT {
  Q7F_OBJECT_LOADER *loader;  // owned
  int type;                   // Q7F_FONT_TYPE_ALLEGRO or Q7F_FONT_TYPE_Q7F
  const Q7F_FONT_ENGINE *engine;  // the placeholder until the data exist
  void *data;  // the engine's data; its address is the resource manager's slot
};

// Loads a font; engine and flags are not used (the engine follows the path).
// Null only when memory runs out: a font that failed to load stays on the
// placeholder engine. With threaded set the load runs on a worker thread
// and q7f_update_font makes the font ready.
Q7F_FONT *q7f_load_font(const char *path, int engine, int size, int flags, bool threaded);
// Takes a finished background load into the font. True while loading and
// once ready; false when the load produced nothing.
bool q7f_update_font(Q7F_FONT *font);
// Waits for a running load and releases the font; null is ignored.
void q7f_destroy_font(Q7F_FONT *font);

// Engine data straight from a file, without a handle or the resource manager.
void *q7f_load_font_data(const char *path, int engine, int size, int flags);
void *q7f_load_font_data_with_engine(const Q7F_FONT_ENGINE *engine, const char *path, int size, int flags);
void *q7f_load_font_data_with_engine_f(const Q7F_FONT_ENGINE *engine, const char *path, ALLEGRO_FILE *file,
                                       int size, int flags);
// Font data at an offset inside another file are not supported: always null.
void *q7f_load_font_data_f(const char *path, ALLEGRO_FILE *file, int engine, int size, int flags);
void q7f_destroy_font_data(void *data, int engine);

// Resource handlers of the two real engines; the option is the font size.
bool q7f_font_allegro_resource_handler_proc(void **slot, ALLEGRO_FILE *fp, const char *path, int option,
                                            int flags, int offset, bool destroy);
bool q7f_font_q7f_resource_handler_proc(void **slot, ALLEGRO_FILE *fp, const char *path, int option,
                                        int flags, int offset, bool destroy);

// The framework engine's measures as unrounded floats.
float old_get_text_width(void *data, const char *text);
float old_get_font_line_height(void *data);
