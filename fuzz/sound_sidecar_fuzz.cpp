// Sound sidecars: the ".ini" beside a sound or music file with its loop
// points, gain and switch, read into every out-argument.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "q7f/audio/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  marblo_fuzz::start();
  marblo_fuzz::write_file("sound.ini", data, size);
  std::string sound = marblo_fuzz::scratch() + "sound.ogg";
  float start = 0.0f, end = 0.0f, gain = 1.0f;
  bool disabled = false;
  if (_q7f_get_sample_settings(sound.c_str(), &start, &end, &disabled, &gain)) {
    // Gains and loop points reach the mixer: none may be NaN or infinite.
    if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(gain)) __builtin_trap();
  }
  return 0;
}
