// The framework's two stream encodings (a float as a length byte and its
// text, a string as a 16-bit length and its bytes) and the checked reader
// of the binary formats, read in an order the first byte chooses, to the
// end of the bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "q7f/core/file.h"
#include "q7f/internal/format_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  marblo_fuzz::start();
  if (size < 1) return 0;
  const unsigned order = data[0];
  std::string bytes;
  ALLEGRO_FILE *file = marblo_fuzz::open_bytes(data + 1, size - 1, &bytes);
  if (!file) return 0;
  q7f_format::Reader in(file);
  for (unsigned step = 0; !al_feof(file) && step < 4096; step++) {
    switch ((order >> (2 * (step % 4))) & 3) {
      case 0:
        q7f_fread_float(file);
        break;
      case 1:
        if (char *text = q7f_load_string_f(file)) {
          (void)std::strlen(text);
          std::free(text);
        }
        break;
      case 2: {
        float value = in.text_float();
        if (in.ok() && !std::isfinite(value)) __builtin_trap();
        break;
      }
      default: {
        int version = 0;
        in.header(&version);
        in.i32();
        in.i16();
        in.u8();
        char buffer[16];
        in.bytes(buffer, sizeof buffer);
        break;
      }
    }
    if (al_ferror(file)) break;
  }
  al_fclose(file);
  return 0;
}
