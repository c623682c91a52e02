// Bitmap sidecars: a ".ini" naming an image beside it and its target size,
// loaded as a bitmap and as an animation (which reads the same sidecars),
// from the global section and from a named one. A small image "a.png" lies
// beside it, so that sidecars naming it load all the way.
#include <allegro5/allegro_image.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "q7f/extras/animation.h"
#include "q7f/graphics/bitmap.h"

namespace {

void make_image() {
  static bool made = false;
  if (made) return;
  made = true;
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  ALLEGRO_BITMAP *image = al_create_bitmap(3, 2);
  if (!image || !al_save_bitmap((marblo_fuzz::scratch() + "a.png").c_str(), image)) __builtin_trap();
  al_destroy_bitmap(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  marblo_fuzz::start();
  make_image();
  std::string path = marblo_fuzz::write_file("sidecar.ini", data, size);
  for (std::string name : {path, path + "#a", path + "#Bitmap"}) {
    if (Q7F_BITMAP *bitmap = q7f_load_bitmap(name.c_str(), 0, false)) {
      q7f_get_bitmap_width(bitmap);
      q7f_get_bitmap_height(bitmap);
      q7f_destroy_bitmap(bitmap);
    }
    if (Q7F_ANIMATION *animation = q7f_load_animation(name.c_str(), 0, false)) q7f_destroy_animation(animation);
  }
  return 0;
}
