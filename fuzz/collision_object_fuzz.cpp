// Collision object files: whatever the bytes, loading never fails unsafely,
// and a loaded object of whole-pixel position and size saved, read back and
// saved again gives the same bytes. (Numbers are written with six decimals,
// so a fraction may move by its last digit on a save.)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "q7f/extras/collision.h"

namespace {

bool whole_pixels(const Q7F_COLLISION_OBJECT *object) {
  for (float v :
       {object->left.point[0].x, object->top.point[0].y, object->right.point[0].x, object->bottom.point[0].y}) {
    if (std::trunc(v) != v) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  marblo_fuzz::start();
  marblo_fuzz::check_round_trip(
      data, size, "collision object", marblo_fuzz::save_room(size, false),
      [](ALLEGRO_FILE *file) { return q7f_load_collision_object_f(file, 4, 4); }, q7f_save_collision_object_f,
      q7f_destroy_collision_object, whole_pixels);
  return 0;
}
