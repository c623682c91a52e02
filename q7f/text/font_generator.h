// Glyph sheets for the framework's font engine: the 256 one-byte characters
// of a TrueType or bitmap font rendered, enlarged and outlined, onto one
// square sheet; the grey-on-magenta conversion of bitmap-font images; and
// the export of a sheet with its glyph table. Depends on Allegro's font, TTF
// and image add-ons and on the file helpers.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

inline constexpr int Q7F_FONT_GLYPHS = 256;

// One character's image: a sub-bitmap of the sheet and where it lies on it.
struct Q7F_FONT_GLYPH {
  ALLEGRO_BITMAP *bitmap;
  int x, y;
  int width, height;
  // The part of the cell that holds ink, with one clear pixel around it so
  // that filtering at its edge blends with transparency as the whole cell
  // would; empty (width 0) for a blank character. Drawing only this part
  // spares the renderer the cell's wide transparent margins.
  int ink_x, ink_y, ink_width, ink_height;
};

// The framework engine's font data.
struct Q7F_GENERATED_FONT {
  ALLEGRO_FONT *font;  // the source font, kept for measuring and kerning
  ALLEGRO_BITMAP *sheet;
  Q7F_FONT_GLYPH glyph[Q7F_FONT_GLYPHS];
  float size_multiplier;  // how much larger than drawn the sheet was rendered
  float scale;            // sheet pixels to drawn pixels
  float outline;          // thickness in source-font pixels, before the multiplier
};

// Renders the sheet from a TrueType file (".ttf", any case) at size x
// size_multiplier, or from a bitmap-font image (characters 32 to 126, size
// and multiplier do not apply). Null when the source or the sheet fails.
Q7F_GENERATED_FONT *generate_font(const char *path, int size, float size_multiplier, float outline,
                                  ALLEGRO_COLOR outline_color);
// Releases the glyph images, the sheet, the source font and the record.
void destroy_font_old(Q7F_GENERATED_FONT *font);

// Prepares a bitmap-font image in place: magenta becomes transparent, yellow
// cell borders and transparent pixels stay, every other pixel becomes white
// with its red value as opacity.
void convert_grey_to_alpha(ALLEGRO_BITMAP *bitmap);

// Writes the sheet at path (format by extension) and the glyph table beside
// it as ".ini". True when the table could be made.
bool q7f_save_font(Q7F_GENERATED_FONT *font, const char *path);

