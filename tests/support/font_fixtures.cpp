// Font fixtures for tests: grid bitmap-font images, the system TrueType
// font, pixel reading and a drawing canvas.
#include "support/font_fixtures.h"

#include <filesystem>

#include "support/images.h"

namespace q7f_test {

namespace {

constexpr int FIRST_CHAR = 32;
constexpr int LAST_CHAR = 126;

}  // namespace

// The image is one row of cells, each followed by a one-pixel yellow border, with a border above
// and below. For cell_w 8, the 95 characters give a width of 1 + 95 * 9 = 856, and the height is
// cell_h + 2.
bool write_bitmap_font(const std::string &path, int cell_w, int cell_h, int grey) {
  const int count = LAST_CHAR - FIRST_CHAR + 1;
  ALLEGRO_STATE state;
  // The target and new-bitmap settings are stored first and restored on every path, so a failed
  // creation or save still leaves the caller's state as it was.
  al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888);
  ALLEGRO_BITMAP *image = al_create_bitmap(1 + count * (cell_w + 1), cell_h + 2);
  bool saved = false;
  if (image) {
    al_set_target_bitmap(image);
    al_clear_to_color(al_map_rgb(255, 255, 0));
    for (int i = 0; i < count; i++) {
      const int x = 1 + i * (cell_w + 1);
      for (int dy = 0; dy < cell_h; dy++)
        for (int dx = 0; dx < cell_w; dx++) al_put_pixel(x + dx, 1 + dy, al_map_rgb(grey, grey, grey));
    }
    saved = al_save_bitmap(path.c_str(), image);
    al_destroy_bitmap(image);
  }
  al_restore_state(&state);
  return saved;
}

bool link_system_ttf(const std::string &path) {
  std::error_code error;
  // An error code is used instead of an exception, so an existing file at path or a missing folder
  // just returns false.
  std::filesystem::create_symlink(SYSTEM_TTF, path, error);
  return !error;
}

Pixels pixels_of(ALLEGRO_BITMAP *bitmap) {
  return {al_get_bitmap_width(bitmap), al_get_bitmap_height(bitmap), read_pixels(bitmap)};
}

int visible_pixels(const Pixels &pixels) {
  int count = 0;
  for (int y = 0; y < pixels.height; y++)
    for (int x = 0; x < pixels.width; x++) count += pixels.alpha(x, y) != 0;
  return count;
}

// Scanning column by column makes the first hit the leftmost one; rows past the bitmap's height
// are skipped, and -1 means no visible pixel in the band.
int leftmost_visible(const Pixels &pixels, int y0, int y1) {
  for (int x = 0; x < pixels.width; x++)
    for (int y = y0; y < y1 && y < pixels.height; y++)
      if (pixels.alpha(x, y) != 0) return x;
  return -1;
}

Canvas::Canvas(int width, int height) {
  // The old target is stored before creation, so the destructor can restore it even when creation
  // failed and bitmap_ is null.
  al_store_state(&saved_, ALLEGRO_STATE_TARGET_BITMAP);
  bitmap_ = al_create_bitmap(width, height);
  if (bitmap_) {
    al_set_target_bitmap(bitmap_);
    clear();
  }
}

Canvas::~Canvas() {
  // The old target is restored before destroying, so the target is never left on a freed bitmap.
  al_restore_state(&saved_);
  if (bitmap_) al_destroy_bitmap(bitmap_);
}

// Transparent black, so visible_pixels counts only what was drawn afterwards.
void Canvas::clear() { al_clear_to_color(al_map_rgba(0, 0, 0, 0)); }

}  // namespace q7f_test
