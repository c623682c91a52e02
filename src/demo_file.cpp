// The demo file's byte layout, written and read through Allegro's file
// interface so that tests can use memory files.
#include "src/demo_file.h"

#include <algorithm>
#include <cmath>
#include <limits>

// ---------------------------------------------------------------- internal functions

namespace {

// Truncates toward zero before clamping, so -3.9 gives -3 and 40000.7 gives 32767. NaN is caught
// first because every comparison with NaN is false, so clamp would pass it through to the cast.
int16_t to_16_bits(float value) {
  if (std::isnan(value)) return 0;
  constexpr float low = std::numeric_limits<int16_t>::min(), high = std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(std::clamp(std::trunc(value), low, high));
}

}  // namespace

// ---------------------------------------------------------------- public functions

MRB_DEMO_TICK mrb_make_demo_tick(bool touch, float x, float y) { return {touch, to_16_bits(x), to_16_bits(y)}; }

// al_fwrite32le returns the number of bytes it wrote, so only a full 4-byte write succeeds. The
// cast keeps the seed's bit pattern.
bool mrb_write_demo_seed(ALLEGRO_FILE *file, uint32_t seed) {
  return file && al_fwrite32le(file, static_cast<int32_t>(seed)) == MRB_DEMO_SEED_SIZE;
}

// Assembles the seed from little-endian bytes by hand: 78 56 34 12 gives 0x12345678.
bool mrb_read_demo_seed(ALLEGRO_FILE *file, uint32_t *seed) {
  unsigned char bytes[MRB_DEMO_SEED_SIZE];
  if (!file || al_fread(file, bytes, sizeof bytes) != sizeof bytes) return false;
  *seed = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
          static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return true;
}

bool mrb_write_demo_tick(ALLEGRO_FILE *file, const MRB_DEMO_TICK &tick) {
  if (!file) return false;
  // The unsigned casts keep each coordinate's two's-complement bits, so -2 becomes 0xFFFE and is
  // written as FE FF.
  auto x = static_cast<uint16_t>(tick.x), y = static_cast<uint16_t>(tick.y);
  const unsigned char bytes[MRB_DEMO_TICK_SIZE] = {
      MRB_DEMO_TICK_MARKER,
      static_cast<unsigned char>(tick.touch ? 1 : 0),
      static_cast<unsigned char>(x & 0xFF),
      static_cast<unsigned char>(x >> 8),
      static_cast<unsigned char>(y & 0xFF),
      static_cast<unsigned char>(y >> 8),
  };
  return al_fwrite(file, bytes, sizeof bytes) == sizeof bytes;
}

// al_fputc returns EOF when the byte cannot be written.
bool mrb_write_demo_end(ALLEGRO_FILE *file) { return file && al_fputc(file, MRB_DEMO_END_MARKER) != EOF; }

bool mrb_read_demo_tick(ALLEGRO_FILE *file, MRB_DEMO_TICK *tick) {
  unsigned char bytes[MRB_DEMO_TICK_SIZE];
  if (!file || al_fread(file, bytes, sizeof bytes) != sizeof bytes) return false;
  // Any byte other than the tick marker ends reading, and that includes the end marker. The
  // record's bytes have already been consumed by then.
  if (bytes[0] != MRB_DEMO_TICK_MARKER) return false;
  tick->touch = bytes[1] != 0;
  // Reverses the write: FE FF gives 0xFFFE, which gives -2.
  tick->x = static_cast<int16_t>(static_cast<uint16_t>(bytes[2] | bytes[3] << 8));
  tick->y = static_cast<int16_t>(static_cast<uint16_t>(bytes[4] | bytes[5] << 8));
  return true;
}
