// The window's icon from image files. Depends on the core for the display.
#include "q7f/core/icon.h"

#include <allegro5/allegro.h>

#include <memory>
#include <vector>

#include "q7f/core/state.h"
#include "q7f/internal/icon.h"
#include "q7f/core/raii.h"

namespace {

// Memory bitmaps: they belong to no display, so they outlive any of them.
std::vector<Q7fOwner<ALLEGRO_BITMAP, al_destroy_bitmap>> icons;

ALLEGRO_BITMAP *load_memory_bitmap(const char *file) {
  int saved_flags = al_get_new_bitmap_flags();
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  ALLEGRO_BITMAP *bitmap = al_load_bitmap(file);
  al_set_new_bitmap_flags(saved_flags);
  return bitmap;
}

}  // namespace

int q7f_set_window_icons(const char *const *files, int count) {
  icons.clear();
  for (int i = 0; files && i < count; i++) {
    if (!files[i]) continue;
    if (ALLEGRO_BITMAP *bitmap = load_memory_bitmap(files[i])) icons.emplace_back(bitmap);
  }
  _q7f_apply_window_icons();
  return static_cast<int>(icons.size());
}

void _q7f_apply_window_icons() {
  if (!q7f_display || icons.empty()) return;
  std::vector<ALLEGRO_BITMAP *> bitmaps;
  for (const auto &icon : icons) bitmaps.push_back(icon.get());
  al_set_display_icons(q7f_display, static_cast<int>(bitmaps.size()), bitmaps.data());
}

void _q7f_free_window_icons() { icons.clear(); }
