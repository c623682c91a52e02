// Collision object files: whatever the bytes, loading never fails unsafely,
// and a loaded object of whole-pixel position and size saved, read back and
// saved again gives the same bytes. (Numbers are written with six decimals,
// so a fraction may move by its last digit on a save.)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "q7f/collision.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  marblo_fuzz::start();
  std::string bytes;
  ALLEGRO_FILE *file = marblo_fuzz::open_bytes(data, size, &bytes);
  if (!file) return 0;
  Q7F_COLLISION_OBJECT *loaded = q7f_load_collision_object_f(file, 4, 4);
  al_fclose(file);
  if (!loaded) return 0;
  bool whole = true;
  for (float v : {loaded->left.point[0].x, loaded->top.point[0].y, loaded->right.point[0].x, loaded->bottom.point[0].y}) {
    whole = whole && std::trunc(v) == v;
  }
  // A file's counts are bounded by its size, so its saved form is too.
  const size_t capacity = 4 * size + 4096;
  std::string first = marblo_fuzz::saved_bytes(capacity, [&](ALLEGRO_FILE *out) { return q7f_save_collision_object_f(loaded, out); });
  q7f_destroy_collision_object(loaded);
  if (first.empty() || !whole) return 0;
  file = marblo_fuzz::open_bytes(reinterpret_cast<const uint8_t *>(first.data()), first.size(), &bytes);
  if (!file) return 0;
  Q7F_COLLISION_OBJECT *again = q7f_load_collision_object_f(file, 4, 4);
  al_fclose(file);
  if (!again) marblo_fuzz::require_same(first, "", "collision object");
  std::string second = marblo_fuzz::saved_bytes(capacity, [&](ALLEGRO_FILE *out) { return q7f_save_collision_object_f(again, out); });
  q7f_destroy_collision_object(again);
  marblo_fuzz::require_same(first, second, "collision object");
  return 0;
}
