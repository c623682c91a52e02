// animation files with their embedded images: whatever the bytes, loading
// never fails unsafely, and a loaded animation saved, read back and saved
// again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "q7f/extras/animation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  marblo_fuzz::start();
  // The embedded images are recorded under this name with the resource
  // manager; no display is ever lost here, so it is never opened.
  const char *name = "fuzz.bin";
  marblo_fuzz::check_round_trip(
      data, size, "animation", marblo_fuzz::save_room(size, true),
      [&](ALLEGRO_FILE *file) { return q7f_load_animation_f(file, name, 0); }, q7f_save_animation_f,
      q7f_destroy_animation);
  return 0;
}
