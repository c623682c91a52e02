// Font definition files: the ".ini" that names a TrueType font beside it
// with the outline and the size multiplier the glyph sheet is made with,
// loaded from the global section and from a named one. The game's own font
// lies beside it, so that definitions naming it load all the
// way to a sheet, under the name the game's definitions give it.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "q7f/text/font.h"

namespace {

void copy_font() {
  static bool copied = false;
  if (copied) return;
  copied = true;
  std::ifstream in(MARBLO_FUZZ_FONT, std::ios::binary);
  std::ofstream out(marblo_fuzz::scratch() + "Px_IBM_CGA.ttf", std::ios::binary);
  out << in.rdbuf();
  if (!in || !out) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  marblo_fuzz::start();
  copy_font();
  std::string path = marblo_fuzz::write_file("font.ini", data, size);
  for (std::string name : {path, path + "#a"}) {
    void *font = q7f_load_font_data(name.c_str(), Q7F_FONT_TYPE_AUTO, 8, 0);
    if (!font) continue;
    const Q7F_FONT_ENGINE &engine = font_engine[Q7F_FONT_TYPE_Q7F];
    engine.get_text_width(font, "Marblo \xff");
    engine.get_font_height(font);
    for (int codepoint : {-1, 0, 65, 255, 256, 0x10FFFF}) engine.get_glyph_width(font, codepoint);
    q7f_destroy_font_data(font, Q7F_FONT_TYPE_Q7F);
  }
  return 0;
}
