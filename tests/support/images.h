// Test helpers for image work: fixture PNGs drawn by the tests themselves and
// pixel read-back of any bitmap, the back buffer included.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>
#include <string>
#include <vector>

namespace q7f_test {

// Colour of pixel (x, y) of a fixture image.
using PixelProc = ALLEGRO_COLOR (*)(int x, int y);

// Every pixel the same colour.
ALLEGRO_BITMAP *make_solid_bitmap(int w, int h, ALLEGRO_COLOR colour);
// A memory bitmap with pixels from the procedure.
ALLEGRO_BITMAP *make_bitmap(int w, int h, PixelProc pixel);
// Writes a PNG drawn by the procedure; false when it cannot be saved.
bool write_png(const std::string &path, int w, int h, PixelProc pixel);
// Writes a PNG of one colour.
bool write_solid_png(const std::string &path, int w, int h, ALLEGRO_COLOR colour);

// All pixels of the bitmap as RGBA bytes, row by row.
std::vector<uint32_t> read_pixels(ALLEGRO_BITMAP *bitmap);
// One pixel as 0xRRGGBBAA.
uint32_t pixel_rgba(ALLEGRO_BITMAP *bitmap, int x, int y);
inline constexpr uint32_t rgba(unsigned r, unsigned g, unsigned b, unsigned a) {
  return r << 24 | g << 16 | b << 8 | a;
}

}  // namespace q7f_test
