// Embedded bitmaps as animations and tilesets hold them: a 32-bit length
// and that many bytes of PNG, read as a framework bitmap with padding and
// as a plain image.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "q7f/graphics/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  marblo_fuzz::start();
  std::string bytes;
  ALLEGRO_FILE *file = marblo_fuzz::open_bytes(data, size, &bytes);
  if (!file) return 0;
  if (Q7F_BITMAP *bitmap = q7f_load_bitmap_f(file, "fuzz.bin", Q7F_BITMAP_PAD_ALL)) q7f_destroy_bitmap(bitmap);
  al_fseek(file, 0, ALLEGRO_SEEK_SET);
  if (ALLEGRO_BITMAP *image = q7f_load_allegro_bitmap_f(file, 0)) al_destroy_bitmap(image);
  al_fclose(file);
  return 0;
}
