// vector object files: whatever the bytes, loading never fails unsafely, and a
// loaded vector object saved, read back and saved again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "q7f/vector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  marblo_fuzz::start();
  std::string bytes;
  ALLEGRO_FILE *file = marblo_fuzz::open_bytes(data, size, &bytes);
  if (!file) return 0;
  Q7F_VECTOR_OBJECT *loaded = q7f_load_vector_object_f(file);
  al_fclose(file);
  if (!loaded) return 0;
  // A file's counts are bounded by its size, so its saved form is too.
  const size_t capacity = 4 * size + 4096;
  std::string first = marblo_fuzz::saved_bytes(capacity, [&](ALLEGRO_FILE *out) { return q7f_save_vector_object_f(loaded, out); });
  q7f_destroy_vector_object(loaded);
  if (first.empty()) return 0;
  file = marblo_fuzz::open_bytes(reinterpret_cast<const uint8_t *>(first.data()), first.size(), &bytes);
  if (!file) return 0;
  Q7F_VECTOR_OBJECT *again = q7f_load_vector_object_f(file);
  al_fclose(file);
  if (!again) marblo_fuzz::require_same(first, "", "vector object");
  std::string second = marblo_fuzz::saved_bytes(capacity, [&](ALLEGRO_FILE *out) { return q7f_save_vector_object_f(again, out); });
  q7f_destroy_vector_object(again);
  marblo_fuzz::require_same(first, second, "vector object");
  return 0;
}
