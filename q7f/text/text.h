// Text drawing and multi-line layout: measuring and drawing with a
// Q7F_FONT through whatever engine the handle currently uses, so a font that
// is still loading measures 0 and draws nothing; wrapping at spaces and
// newlines into a fixed line store. Builds on the font engines.
#pragma once

#include <allegro5/allegro.h>

#include "q7f/text/font.h"

inline constexpr int Q7F_TEXT_MAX_LINES = 64;
inline constexpr int Q7F_TEXT_LINE_SIZE = 256;  // bytes per line, the terminator included

// A wrapped paragraph: filled by q7f_create_text_line_data.
struct Q7F_TEXT_LINE_DATA {
  Q7F_FONT *font;
  char line[Q7F_TEXT_MAX_LINES][Q7F_TEXT_LINE_SIZE];
  int lines;
  float tab;  // indent of every line after the first
};

// Measures, whole pixels.
float q7f_get_text_width(Q7F_FONT *font, const char *text);
float q7f_get_font_line_height(Q7F_FONT *font);
int q7f_get_glyph_advance(Q7F_FONT *font, int codepoint1, int codepoint2);

void q7f_draw_glyph(Q7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, int codepoint);
// The one drawing function. A positive width wraps the text into lines, the
// later ones indented by tab, drawn left-aligned at scale 1; otherwise the
// text is one line drawn at the scale with the alignment flags.
void q7f_draw_scaled_multiline_text(Q7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float scale,
                                    float width, float tab, int flags, const char *text);
void q7f_draw_text(Q7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, int flags, const char *text);
void q7f_draw_scaled_text(Q7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float scale, int flags,
                          const char *text);
// Formats at most 1023 bytes, then draws as q7f_draw_text.
void q7f_draw_textf(Q7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, int flags, const char *format,
                    ...) __attribute__((format(printf, 7, 8)));
void q7f_draw_multiline_text(Q7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float width,
                             float tab, int flags, const char *text);
// Formats at most 1023 bytes, then draws as q7f_draw_multiline_text.
void q7f_draw_multiline_textf(Q7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float width,
                              float tab, int flags, const char *format, ...)
    __attribute__((format(printf, 9, 10)));

// Breaks the text at spaces and newlines into lines no wider than width (the
// later ones no wider than width - tab). A word wider than its line has a
// line of its own, cut into pieces of at most 255 bytes; lines beyond 64
// are dropped.
void q7f_create_text_line_data(Q7F_TEXT_LINE_DATA *lines, Q7F_FONT *font, float width, float tab,
                               const char *text);
// Draws a filled line store one line height apart, later lines at x + tab.
void q7f_draw_text_lines(Q7F_TEXT_LINE_DATA *lines, ALLEGRO_COLOR color, float x, float y, float z);
