// tileset files with their embedded images: whatever the bytes, loading
// never fails unsafely, and a loaded tileset saved, read back and saved
// again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "q7f/extras/tilemap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  marblo_fuzz::start();
  // The embedded images are recorded under this name with the resource
  // manager; no display is ever lost here, so it is never opened.
  const char *name = "fuzz.bin";
  marblo_fuzz::check_round_trip(
      data, size, "tileset", marblo_fuzz::save_room(size, true),
      [&](ALLEGRO_FILE *file) { return q7f_load_tileset_f(file, name); }, q7f_save_tileset_f, q7f_destroy_tileset);
  return 0;
}
