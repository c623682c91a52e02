// What the font files share: the engines' operation tables, formatted
// drawing, and the reader of font definition files.
#pragma once

#include <allegro5/allegro.h>

#include <cstdarg>
#include <cstdint>
#include <string>

#include "q7f/text/font.h"
#include "q7f/text/font_generator.h"

inline constexpr int Q7F_FORMAT_BUFFER_SIZE = 1024;

// The operations of Allegro's own fonts and of the framework's glyph sheets.
extern const Q7F_FONT_ENGINE _q7f_allegro_font_engine;
extern const Q7F_FONT_ENGINE _q7f_framework_font_engine;

using Q7fDrawTextProc = void (*)(void *data, ALLEGRO_COLOR color, float x, float y, float z, float scale, int flags,
                                 const char *text);
// Formats into a fixed buffer (cut, always terminated) and draws at scale 1.
void _q7f_draw_formatted(Q7fDrawTextProc draw, void *data, ALLEGRO_COLOR color, float x, float y, float z, int flags,
                         const char *format, va_list args);

// A definition path's file: the text of the path before the first "#".
std::string _q7f_font_definition_file(const char *path);
// The glyph sheet a definition path ("file.ini", "file.ini#section") asks
// for at this size; null when the file or its source font cannot be read.
Q7F_GENERATED_FONT *_q7f_load_font_definition(const char *path, int size);

// True when the path's extension is ".ttf" in any case.
bool _q7f_is_ttf_path(const char *path);
// A bitmap font cut from the image in an open file (type from the path's
// extension), characters 32 to 126; null when the image cannot be read.
ALLEGRO_FONT *_q7f_load_bitmap_font_f(ALLEGRO_FILE *file, const char *path);

// A record with its source font, outline, multiplier and scale but no sheet
// yet; null when the source cannot be read or the multiplier is unusable.
Q7F_GENERATED_FONT *_q7f_new_generated_font(const char *path, int size, float size_multiplier, float outline);

// The sheet kept under this name in the cache folder, when the file is
// whole and was saved under this key, with its source font loaded as
// generate_font would; null otherwise.
Q7F_GENERATED_FONT *_q7f_load_cached_font(const char *name, std::uint64_t key, const char *source, int size,
                                          float size_multiplier, float outline);
// Saves a generated sheet under this name and key; false when it cannot.
bool _q7f_save_cached_font(const char *name, std::uint64_t key, Q7F_GENERATED_FONT *font);
