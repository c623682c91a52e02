// vector object files: whatever the bytes, loading never fails unsafely, and a
// loaded vector object saved, read back and saved again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "q7f/extras/vector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  marblo_fuzz::start();
  marblo_fuzz::check_round_trip(
      data, size, "vector object", marblo_fuzz::save_room(size, false),
      [](ALLEGRO_FILE *file) { return q7f_load_vector_object_f(file); }, q7f_save_vector_object_f,
      q7f_destroy_vector_object);
  return 0;
}
