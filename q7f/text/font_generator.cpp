// Glyph sheets for the framework's font engine, the grey-on-magenta
// conversion of bitmap-font images and the export of a sheet with its glyph
// table. Depends on Allegro's font, TTF and image add-ons and on the file
// helpers (path extensions).
#include "q7f/text/font_generator.h"

#include <allegro5/allegro_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <strings.h>

#include "q7f/core/debug.h"
#include "q7f/core/file.h"
#include "q7f/core/raii.h"
#include "q7f/internal/font.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr int FIRST_SHEET_SIZE = 256;
// The largest sheet tried before generation gives up; Allegro's own limit.
constexpr int MAX_SHEET_SIZE = 16384;
// The thickest outline drawn, in sheet pixels.
constexpr float MAX_OUTLINE = 16.0f;
// Fractions of a pixel below this do not get an outline round of their own.
constexpr float FRACTION_THRESHOLD = 0.05f;
// The printable ASCII characters, the only ones a grid bitmap font holds.
constexpr int BITMAP_FONT_RANGE[2] = {32, 126};

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

struct ByteRGBA {
  unsigned char r, g, b, a;
};

ByteRGBA read_pixel(ALLEGRO_BITMAP *bitmap, int x, int y) {
  ByteRGBA p{};
  al_unmap_rgba(al_get_pixel(bitmap, x, y), &p.r, &p.g, &p.b, &p.a);
  return p;
}

// The new colour of one pixel of a bitmap-font image, or false to keep it.
bool grey_to_alpha(ByteRGBA p, ByteRGBA *out) {
  if (p.r == 255 && p.g == 0 && p.b == 255) {
    *out = {0, 0, 0, 0};
    return true;
  }
  // Transparent pixels and the yellow cell borders the grabber looks for stay.
  if (p.a == 0 || (p.r == 255 && p.g == 255 && p.b == 0)) return false;
  *out = {p.r, p.r, p.r, p.r};
  return true;
}

ALLEGRO_FONT *load_source_font(const char *path, int size, float multiplier) {
  if (_q7f_is_ttf_path(path)) return al_load_ttf_font(path, static_cast<int>(size * multiplier), 0);
  ALLEGRO_FILE *file = al_fopen(path, "rb");
  if (!file) return nullptr;
  ALLEGRO_FONT *font = _q7f_load_bitmap_font_f(file, path);
  al_fclose(file);
  return font;
}

// Draws a bitmap nine times around the origin, the diagonals at sqrt(radius),
// so that a round of these thickens a shape by the radius.
void _draw_single_outline(ALLEGRO_BITMAP *bitmap, float radius) {
  const float d = std::sqrt(radius);
  const float offsets[9][2] = {{0, 0},         {-radius, 0}, {radius, 0}, {0, -radius}, {0, radius},
                               {-d, -d},       {d, -d},      {-d, d},     {d, d}};
  for (const auto &o : offsets) al_draw_bitmap(bitmap, o[0], o[1], 0);
}

void target_cleared(ALLEGRO_BITMAP *bitmap) {
  ALLEGRO_TRANSFORM identity;
  al_set_target_bitmap(bitmap);
  al_identity_transform(&identity);
  al_use_transform(&identity);
  al_clear_to_color(al_map_rgba(0, 0, 0, 0));
}

void target_identity(ALLEGRO_BITMAP *bitmap) {
  ALLEGRO_TRANSFORM identity;
  al_set_target_bitmap(bitmap);
  al_identity_transform(&identity);
  al_use_transform(&identity);
}

// One outline round: the glyph spread onto the scratch, the scratch laid back
// over the glyph. The scratch keeps what earlier rounds put there.
void outline_round(ALLEGRO_BITMAP *glyph, ALLEGRO_BITMAP *scratch, float radius) {
  target_identity(scratch);
  _draw_single_outline(glyph, radius);
  target_identity(glyph);
  al_draw_bitmap(scratch, 0, 0, 0);
}

// A white character over an outline of thickness t in the outline colour.
// The scratch is shared by all glyphs of a sheet; it is at least as large as
// the glyph and cleared here.
void render_glyph(ALLEGRO_FONT *source, ALLEGRO_BITMAP *glyph, ALLEGRO_BITMAP *scratch, const char *text, float t,
                  ALLEGRO_COLOR outline_color) {
  const int whole = static_cast<int>(t);
  const float fraction = t - static_cast<float>(whole);
  const float pen = fraction > FRACTION_THRESHOLD ? t + 1.0f : t;
  Q7fSavedState state(ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_TRANSFORM);
  target_cleared(scratch);
  target_identity(glyph);
  al_draw_text(source, outline_color, pen, pen, 0, text);
  for (int i = 0; i < whole; i++) outline_round(glyph, scratch, 1.0f);
  if (fraction > FRACTION_THRESHOLD) outline_round(glyph, scratch, fraction);
  target_identity(glyph);
  al_draw_text(source, al_map_rgb(255, 255, 255), pen, pen, 0, text);
}

// A scratch bitmap at least w x h: the one given when it is large enough,
// else a new one in its place; null when none can be made.
ALLEGRO_BITMAP *scratch_of_size(ALLEGRO_BITMAP **scratch, int w, int h) {
  if (*scratch && al_get_bitmap_width(*scratch) >= w && al_get_bitmap_height(*scratch) >= h) return *scratch;
  if (*scratch) al_destroy_bitmap(*scratch);
  *scratch = al_create_bitmap(w, h);
  return *scratch;
}

// The ink box of every glyph, read from the finished sheet in one lock.
void measure_ink(Q7F_GENERATED_FONT *font) {
  ALLEGRO_LOCKED_REGION *region =
      al_lock_bitmap(font->sheet, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
  for (Q7F_FONT_GLYPH &g : font->glyph) {
    if (!g.bitmap) continue;
    if (!region) {
      // Unreadable: the whole cell is drawn, as before measuring.
      g.ink_x = g.ink_y = 0;
      g.ink_width = g.width;
      g.ink_height = g.height;
      continue;
    }
    int left = g.width, top = g.height, right = -1, bottom = -1;
    for (int y = 0; y < g.height; y++) {
      const auto *row = static_cast<const unsigned char *>(region->data) + (g.y + y) * region->pitch + g.x * 4;
      for (int x = 0; x < g.width; x++) {
        if (row[x * 4 + 3] == 0) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    if (right < 0) {
      g.ink_x = g.ink_y = g.ink_width = g.ink_height = 0;
      continue;
    }
    g.ink_x = std::max(left - 1, 0);
    g.ink_y = std::max(top - 1, 0);
    g.ink_width = std::min(right + 2, g.width) - g.ink_x;
    g.ink_height = std::min(bottom + 2, g.height) - g.ink_y;
  }
  if (region) al_unlock_bitmap(font->sheet);
}

void release_glyphs(Q7F_GENERATED_FONT *font) {
  for (auto &g : font->glyph) {
    if (g.bitmap) al_destroy_bitmap(g.bitmap);
    g = {};
  }
}

// Replaces the sheet (and the glyphs cut from it) by an empty one of the
// given size, made the target; false when it cannot be made.
bool new_sheet(Q7F_GENERATED_FONT *font, int size) {
  release_glyphs(font);
  if (font->sheet) al_destroy_bitmap(font->sheet);
  font->sheet = size <= MAX_SHEET_SIZE ? al_create_bitmap(size, size) : nullptr;
  if (!font->sheet) return false;
  target_cleared(font->sheet);
  return true;
}

enum class Placement { Placed, Grow, Failed };

// Cuts the cell for character c at the pen and renders it there, moving the
// pen on; asks for a larger sheet when the cell does not fit.
Placement place_glyph(Q7F_GENERATED_FONT *font, int c, int margin, float t, ALLEGRO_COLOR outline_color,
                      ALLEGRO_BITMAP **scratch, int *x, int *y) {
  const char text[2] = {static_cast<char>(c), 0};
  int w = margin + al_get_text_width(font->font, text);
  const int h = margin + al_get_font_line_height(font->font);
  int bx = 0, by = 0, bw = 0, bh = 0;
  al_get_text_dimensions(font->font, text, &bx, &by, &bw, &bh);
  if (bx < 0) {
    w -= bx;
    *x -= bx;
  }
  const int size = al_get_bitmap_width(font->sheet);
  if (*x + w > size) {
    *x = 1;
    *y += h + 1;
  }
  // A cell wider or taller than the sheet itself also needs a larger one.
  if (*y + h >= size || *x + w > size) return Placement::Grow;
  Q7F_FONT_GLYPH &glyph = font->glyph[c];
  glyph = {al_create_sub_bitmap(font->sheet, *x, *y, w - 1, h - 1), *x, *y, w - 1, h - 1, 0, 0, 0, 0};
  if (!glyph.bitmap) {
    q7f_debug_message("could not create sub-bitmap\n");
    return Placement::Failed;
  }
  ALLEGRO_BITMAP *shared = scratch_of_size(scratch, w - 1, h - 1);
  if (!shared) return Placement::Failed;
  render_glyph(font->font, glyph.bitmap, shared, text, t, outline_color);
  *x += w + 1;
  return Placement::Placed;
}

// Lays out all 256 cells, starting over on a sheet twice as large whenever
// they do not fit. The sheet must be the target.
bool lay_out_glyphs(Q7F_GENERATED_FONT *font, int margin, float t, ALLEGRO_COLOR outline_color) {
  int size = FIRST_SHEET_SIZE;
  int x = 1, y = 1;
  ALLEGRO_BITMAP *scratch = nullptr;
  for (int c = 0; c < Q7F_FONT_GLYPHS; c++) {
    switch (place_glyph(font, c, margin, t, outline_color, &scratch, &x, &y)) {
      case Placement::Placed:
        break;
      case Placement::Failed:
        if (scratch) al_destroy_bitmap(scratch);
        return false;
      case Placement::Grow:
        size *= 2;
        if (!new_sheet(font, size)) {
          if (scratch) al_destroy_bitmap(scratch);
          return false;
        }
        x = y = 1;
        c = -1;
        break;
    }
  }
  if (scratch) al_destroy_bitmap(scratch);
  measure_ink(font);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- public functions

bool _q7f_is_ttf_path(const char *path) {
  if (!path) return false;
  const char *extension = q7f_get_path_extension(path);
  return extension && strcasecmp(extension, ".ttf") == 0;
}

ALLEGRO_FONT *_q7f_load_bitmap_font_f(ALLEGRO_FILE *file, const char *path) {
  if (!file || !path) return nullptr;
  ALLEGRO_BITMAP *image = al_load_bitmap_f(file, q7f_get_path_extension(path));
  if (!image) return nullptr;
  convert_grey_to_alpha(image);
  ALLEGRO_FONT *font = al_grab_font_from_bitmap(image, 1, BITMAP_FONT_RANGE);
  al_destroy_bitmap(image);
  return font;
}

Q7F_GENERATED_FONT *_q7f_new_generated_font(const char *path, int size, float size_multiplier, float outline) {
  // A multiplier that is not positive would make the drawing scale infinite.
  if (!path || !std::isfinite(size_multiplier) || size_multiplier <= 0.0f) return nullptr;
  auto *font = new (std::nothrow) Q7F_GENERATED_FONT{};
  if (!font) return nullptr;
  font->font = load_source_font(path, size, size_multiplier);
  if (!font->font) {
    delete font;
    return nullptr;
  }
  // Each pixel of outline costs a round of drawing for every glyph, so a
  // damaged definition asking for thousands would keep the game loading for
  // hours; far thicker than any glyph's strokes, this is drawn at the limit.
  if (!(outline >= 0.0f)) outline = 0.0f;
  font->outline = std::min(outline, MAX_OUTLINE / size_multiplier);
  font->size_multiplier = size_multiplier;
  font->scale = 1.0f / size_multiplier;
  return font;
}

Q7F_GENERATED_FONT *generate_font(const char *path, int size, float size_multiplier, float outline,
                                  ALLEGRO_COLOR outline_color) {
  Q7F_GENERATED_FONT *font = _q7f_new_generated_font(path, size, size_multiplier, outline);
  if (!font) return nullptr;
  const float t = font->outline * size_multiplier;
  const int margin = static_cast<int>((std::ceil(t) + 2.0f) * 2.0f);

  // Drawing into other bitmaps must not be mixed into a batch the caller holds.
  bool made = false;
  {
    Q7fBitmapHold released(false);
    Q7F_DRAWING_STATE state;
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
    made = new_sheet(font, FIRST_SHEET_SIZE) && lay_out_glyphs(font, margin, t, outline_color);
  }
  if (!made) {
    destroy_font_old(font);
    return nullptr;
  }
  return font;
}

void destroy_font_old(Q7F_GENERATED_FONT *font) {
  if (!font) return;
  release_glyphs(font);
  if (font->sheet) al_destroy_bitmap(font->sheet);
  if (font->font) al_destroy_font(font->font);
  delete font;
}

void convert_grey_to_alpha(ALLEGRO_BITMAP *bitmap) {
  if (!bitmap) return;
  Q7fSavedState state(ALLEGRO_STATE_TARGET_BITMAP);
  al_set_target_bitmap(bitmap);
  if (!al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READWRITE)) return;
  const int width = al_get_bitmap_width(bitmap);
  const int height = al_get_bitmap_height(bitmap);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      ByteRGBA out{};
      if (grey_to_alpha(read_pixel(bitmap, x, y), &out)) al_put_pixel(x, y, al_map_rgba(out.r, out.g, out.b, out.a));
    }
  }
  al_unlock_bitmap(bitmap);
}

bool q7f_save_font(Q7F_GENERATED_FONT *font, const char *path) {
  if (!font || !path) return false;
  ALLEGRO_PATH *file = al_create_path(path);
  if (!file) return false;
  if (font->sheet) al_save_bitmap(path, font->sheet);
  ALLEGRO_CONFIG *table = al_create_config();
  if (!table) {
    al_destroy_path(file);
    return false;
  }
  char value[64];
  std::snprintf(value, sizeof value, "%f", font->scale);
  al_set_config_value(table, "Settings", "scale", value);
  for (int c = 0; c < Q7F_FONT_GLYPHS; c++) {
    char section[32];
    std::snprintf(section, sizeof section, "glyph %d", c);
    const Q7F_FONT_GLYPH &g = font->glyph[c];
    const int fields[4] = {g.x, g.y, g.width, g.height};
    const char *keys[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; i++) {
      std::snprintf(value, sizeof value, "%d", fields[i]);
      al_set_config_value(table, section, keys[i], value);
    }
  }
  al_set_path_extension(file, ".ini");
  al_save_config_file(al_path_cstr(file, '/'), table);
  al_destroy_config(table);
  al_destroy_path(file);
  return true;
}
