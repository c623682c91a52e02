// tilemap files: whatever the bytes, loading never fails unsafely, and a
// loaded tilemap saved, read back and saved again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "q7f/extras/tilemap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  marblo_fuzz::start();
  marblo_fuzz::check_round_trip(
      data, size, "tilemap", marblo_fuzz::save_room(size, false),
      [](ALLEGRO_FILE *file) { return q7f_load_tilemap_f(file); }, q7f_save_tilemap_f, q7f_destroy_tilemap);
  return 0;
}
