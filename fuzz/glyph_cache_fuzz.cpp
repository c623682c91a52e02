// Cached glyph sheets: a file in the cache folder holding a sheet's glyph
// table and inked pixels, read when its key matches. Each input is tried
// twice under the cache's name: as it is, and with its key and check hash
// made to match, so that the checks of the sheet's size, the glyph cells
// and the pixel count behind them are reached too. The game's font lies
// beside it as the source font.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "q7f/core/cache.h"
#include "q7f/internal/font.h"

namespace {

constexpr const char *NAME = "glyphs-fuzz";
constexpr size_t KEY_AT = 12;  // after the magic and the format version
constexpr uint64_t KEY = 0x5eed5eed5eed5eedull;
constexpr size_t HASH_BYTES = 8;

const std::string &source_font() {
  static const std::string path = [] {
    std::string copy = marblo_fuzz::scratch() + "Px_IBM_CGA.ttf";
    std::ifstream in(MARBLO_FUZZ_FONT, std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
    if (!in || !out) __builtin_trap();
    return copy;
  }();
  return path;
}

void try_bytes(const std::vector<unsigned char> &bytes) {
  if (!q7f_write_cache_file(NAME, bytes)) __builtin_trap();
  Q7F_GENERATED_FONT *font = _q7f_load_cached_font(NAME, KEY, source_font().c_str(), 8, 1.0f, 0.0f);
  if (!font) return;
  // Every glyph of a sheet that loaded can be drawn from.
  for (const Q7F_FONT_GLYPH &g : font->glyph) {
    if (!g.bitmap) __builtin_trap();
  }
  destroy_font_old(font);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  marblo_fuzz::start();
  std::vector<unsigned char> bytes(data, data + size);
  try_bytes(bytes);
  if (bytes.size() < KEY_AT + 8 + HASH_BYTES) return 0;
  for (int i = 0; i < 8; i++) bytes[KEY_AT + i] = static_cast<unsigned char>(KEY >> (8 * i));
  const uint64_t hash = q7f_hash_bytes(bytes.data(), bytes.size() - HASH_BYTES);
  for (int i = 0; i < 8; i++) bytes[bytes.size() - HASH_BYTES + i] = static_cast<unsigned char>(hash >> (8 * i));
  try_bytes(bytes);
  return 0;
}
