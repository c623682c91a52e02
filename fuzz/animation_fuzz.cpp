// animation files with their embedded images: whatever the bytes, loading
// never fails unsafely, and a loaded animation saved, read back and saved
// again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "q7f/animation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  marblo_fuzz::start();
  // The embedded images are recorded under this name with the resource
  // manager; no display is ever lost here, so it is never opened.
  const char *name = "fuzz.bin";
  std::string bytes;
  ALLEGRO_FILE *file = marblo_fuzz::open_bytes(data, size, &bytes);
  if (!file) return 0;
  Q7F_ANIMATION *loaded = q7f_load_animation_f(file, name, 0);
  al_fclose(file);
  if (!loaded) return 0;
  // Images are saved again as PNG, which may take more room than the file
  // held them in.
  const size_t capacity = 16 * size + 65536;
  std::string first = marblo_fuzz::saved_bytes(capacity, [&](ALLEGRO_FILE *out) { return q7f_save_animation_f(loaded, out); });
  q7f_destroy_animation(loaded);
  if (first.empty()) return 0;
  file = marblo_fuzz::open_bytes(reinterpret_cast<const uint8_t *>(first.data()), first.size(), &bytes);
  if (!file) return 0;
  Q7F_ANIMATION *again = q7f_load_animation_f(file, name, 0);
  al_fclose(file);
  if (!again) marblo_fuzz::require_same(first, "", "animation");
  std::string second = marblo_fuzz::saved_bytes(capacity, [&](ALLEGRO_FILE *out) { return q7f_save_animation_f(again, out); });
  q7f_destroy_animation(again);
  marblo_fuzz::require_same(first, second, "animation");
  return 0;
}
