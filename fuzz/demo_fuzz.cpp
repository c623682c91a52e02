// Demo files: the header (or the seed of a file without one) and every tick
// up to whatever ends the demo.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "src/demo/demo_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  marblo_fuzz::start();
  std::string bytes;
  ALLEGRO_FILE *file = marblo_fuzz::open_bytes(data, size, &bytes);
  if (!file) return 0;
  MRB_DEMO_HEADER header{};
  if (mrb_read_demo_header(file, &header) == MrbDemoOpen::OK) {
    MRB_DEMO_TICK tick{};
    size_t ticks = 0;
    while (mrb_read_demo_tick(file, header.version, &tick) == MrbDemoRead::TICK) {
      // Each tick takes its whole record; more ticks than the file has
      // room for would mean a read that did not move on.
      if (++ticks > size / MRB_DEMO_OLD_TICK_SIZE) __builtin_trap();
      if (tick.events > MRB_DEMO_MAX_EVENTS) __builtin_trap();
    }
  }
  al_fclose(file);
  return 0;
}
