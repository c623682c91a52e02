// Fixture images drawn by the tests and pixel read-back.
#include "support/images.h"

#include <cstring>

namespace q7f_test {

namespace {

// The colour the solid-colour helpers draw with; make_solid_bitmap and write_solid_png set it just
// before drawing, because a PixelProc is a plain function pointer and cannot carry the colour
// itself, so each call replaces the one before.
ALLEGRO_COLOR solid_colour;
ALLEGRO_COLOR solid_pixel(int, int) { return solid_colour; }

// Unmaps to 8-bit channels and packs them through rgba, so a pure red opaque pixel becomes
// 0xFF0000FF.
uint32_t pack(ALLEGRO_COLOR colour) {
  unsigned char r, g, b, a;
  al_unmap_rgba(colour, &r, &g, &b, &a);
  return rgba(r, g, b, a);
}

}  // namespace

ALLEGRO_BITMAP *make_bitmap(int w, int h, PixelProc pixel) {
  ALLEGRO_STATE state;
  // Saves the caller's new-bitmap flags and target bitmap so both come back at the end, even when
  // creation fails; the memory flag keeps the bitmap on the CPU side.
  al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS | ALLEGRO_STATE_TARGET_BITMAP);
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  ALLEGRO_BITMAP *bitmap = al_create_bitmap(w, h);
  if (bitmap) {
    al_set_target_bitmap(bitmap);
    // The write-only lock lets each al_put_pixel below go to the locked pixels rather than through
    // a draw call per pixel.
    al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_WRITEONLY);
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) al_put_pixel(x, y, pixel(x, y));
    }
    al_unlock_bitmap(bitmap);
  }
  al_restore_state(&state);
  return bitmap;
}

ALLEGRO_BITMAP *make_solid_bitmap(int w, int h, ALLEGRO_COLOR colour) {
  solid_colour = colour;
  return make_bitmap(w, h, solid_pixel);
}

bool write_png(const std::string &path, int w, int h, PixelProc pixel) {
  ALLEGRO_BITMAP *bitmap = make_bitmap(w, h, pixel);
  bool ok = bitmap && al_save_bitmap(path.c_str(), bitmap);
  al_destroy_bitmap(bitmap);
  return ok;
}

bool write_solid_png(const std::string &path, int w, int h, ALLEGRO_COLOR colour) {
  solid_colour = colour;
  return write_png(path, w, h, solid_pixel);
}

std::vector<uint32_t> read_pixels(ALLEGRO_BITMAP *bitmap) {
  int w = al_get_bitmap_width(bitmap), h = al_get_bitmap_height(bitmap);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  // Locking in RGBA_8888 converts the pixels to that layout whatever the bitmap's own format; a
  // bitmap that cannot be locked gives an empty vector.
  ALLEGRO_LOCKED_REGION *region = al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_RGBA_8888, ALLEGRO_LOCK_READONLY);
  if (!region) return {};
  for (int y = 0; y < h; y++) {
    // The pitch can differ from w * 4, so each row is found through it and copied on its own.
    const auto *row = static_cast<const char *>(region->data) + static_cast<ptrdiff_t>(y) * region->pitch;
    std::memcpy(&pixels[static_cast<size_t>(y) * static_cast<size_t>(w)], row, sizeof(uint32_t) * static_cast<size_t>(w));
  }
  al_unlock_bitmap(bitmap);
  return pixels;
}

uint32_t pixel_rgba(ALLEGRO_BITMAP *bitmap, int x, int y) { return pack(al_get_pixel(bitmap, x, y)); }

}  // namespace q7f_test
