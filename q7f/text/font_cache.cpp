// Glyph sheets kept in the user's cache folder, so that a start need not
// render every font again. A cache file holds one sheet: its glyph table
// and only the inked pixels of each cell, since everything else on a sheet
// is transparent. It is keyed by whatever the sheet is made from; a file
// with another key, another layout, or damage anywhere is not used, and the
// sheet is made again and saved over it. Depends on the glyph-sheet
// generator and the cache folder.
#include <allegro5/allegro.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "q7f/core/cache.h"
#include "q7f/internal/font.h"

// ---------------------------------------------------------------- constants and types

namespace {

constexpr unsigned char MAGIC[8] = {'Q', '7', 'F', 'G', 'L', 'Y', 'P', 'H'};
// Raised whenever the file layout changes.
constexpr std::uint32_t FORMAT_VERSION = 1;
// The largest sheet the generator makes.
constexpr std::uint32_t MAX_SHEET_SIZE = 16384;
// Larger files are not read: no sheet the game uses comes near this.
constexpr std::size_t MAX_FILE_BYTES = 64u << 20;
constexpr int GLYPH_FIELDS = 8;
constexpr std::size_t HEADER_BYTES = sizeof MAGIC + 4 + 8 + 4;
constexpr std::size_t TABLE_BYTES = Q7F_FONT_GLYPHS * GLYPH_FIELDS * 4;
constexpr std::size_t HASH_BYTES = 8;
constexpr int PIXEL_BYTES = 4;
// Red, green, blue, alpha, one byte each, in this order on every machine.
constexpr int PIXEL_FORMAT = ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE;

// Little-endian fields appended to a byte string.
struct Writer {
  std::vector<unsigned char> bytes;
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; i++) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; i++) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
};

// Little-endian fields read from a byte string the caller has sized.
struct Reader {
  const unsigned char *at;
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= static_cast<std::uint32_t>(*at++) << (8 * i);
    return v;
  }
  std::uint64_t u64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; i++) v |= static_cast<std::uint64_t>(*at++) << (8 * i);
    return v;
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
};

// A sheet as read from a file, checked.
struct CachedSheet {
  int size = 0;
  Q7F_FONT_GLYPH glyph[Q7F_FONT_GLYPHS] = {};
  const unsigned char *pixels = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

// A glyph whose cell lies on the sheet and whose ink lies in its cell.
bool glyph_fits(const Q7F_FONT_GLYPH &g, int size) {
  const bool cell = g.x >= 0 && g.y >= 0 && g.width > 0 && g.height > 0 && g.width <= size - g.x &&
                    g.height <= size - g.y;
  const bool blank = g.ink_x == 0 && g.ink_y == 0 && g.ink_width == 0 && g.ink_height == 0;
  const bool ink = g.ink_x >= 0 && g.ink_y >= 0 && g.ink_width > 0 && g.ink_height > 0 &&
                   g.ink_width <= g.width - g.ink_x && g.ink_height <= g.height - g.ink_y;
  return cell && (blank || ink);
}

std::uint64_t ink_bytes(const Q7F_FONT_GLYPH &g) {
  return static_cast<std::uint64_t>(g.ink_width) * static_cast<std::uint64_t>(g.ink_height) * PIXEL_BYTES;
}

// Reads and checks every field before anything is made from the file.
bool parse_sheet(const std::vector<unsigned char> &bytes, std::uint64_t key, CachedSheet *sheet) {
  if (bytes.size() < HEADER_BYTES + TABLE_BYTES + HASH_BYTES) return false;
  const std::size_t body = bytes.size() - HASH_BYTES;
  if (Reader{bytes.data() + body}.u64() != q7f_hash_bytes(bytes.data(), body)) return false;
  if (std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0) return false;
  Reader in{bytes.data() + sizeof MAGIC};
  if (in.u32() != FORMAT_VERSION || in.u64() != key) return false;
  const std::uint32_t size = in.u32();
  if (size == 0 || size > MAX_SHEET_SIZE) return false;
  sheet->size = static_cast<int>(size);
  std::uint64_t pixels = 0;
  for (Q7F_FONT_GLYPH &g : sheet->glyph) {
    g = {nullptr, in.i32(), in.i32(), in.i32(), in.i32(), in.i32(), in.i32(), in.i32(), in.i32()};
    if (!glyph_fits(g, sheet->size)) return false;
    pixels += ink_bytes(g);
  }
  sheet->pixels = in.at;
  return pixels == body - HEADER_BYTES - TABLE_BYTES;
}

// Copies each glyph's ink into the cleared sheet; false when it cannot be
// locked.
bool fill_sheet(ALLEGRO_BITMAP *bitmap, const CachedSheet &sheet) {
  ALLEGRO_LOCKED_REGION *region = al_lock_bitmap(bitmap, PIXEL_FORMAT, ALLEGRO_LOCK_WRITEONLY);
  if (!region) return false;
  auto *data = static_cast<unsigned char *>(region->data);
  for (int y = 0; y < sheet.size; y++) std::memset(data + y * region->pitch, 0, sheet.size * PIXEL_BYTES);
  const unsigned char *from = sheet.pixels;
  for (const Q7F_FONT_GLYPH &g : sheet.glyph) {
    const std::size_t row_bytes = static_cast<std::size_t>(g.ink_width) * PIXEL_BYTES;
    for (int y = 0; y < g.ink_height; y++) {
      unsigned char *to = data + (g.y + g.ink_y + y) * region->pitch + (g.x + g.ink_x) * PIXEL_BYTES;
      std::memcpy(to, from, row_bytes);
      from += row_bytes;
    }
  }
  al_unlock_bitmap(bitmap);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- public functions

Q7F_GENERATED_FONT *_q7f_load_cached_font(const char *name, std::uint64_t key, const char *source, int size,
                                          float size_multiplier, float outline) {
  std::vector<unsigned char> bytes;
  CachedSheet sheet;
  if (!q7f_read_cache_file(name, MAX_FILE_BYTES, &bytes) || !parse_sheet(bytes, key, &sheet)) return nullptr;
  Q7F_GENERATED_FONT *font = _q7f_new_generated_font(source, size, size_multiplier, outline);
  if (!font) return nullptr;
  font->sheet = al_create_bitmap(sheet.size, sheet.size);
  bool made = font->sheet && fill_sheet(font->sheet, sheet);
  for (int c = 0; made && c < Q7F_FONT_GLYPHS; c++) {
    Q7F_FONT_GLYPH &g = font->glyph[c];
    g = sheet.glyph[c];
    g.bitmap = al_create_sub_bitmap(font->sheet, g.x, g.y, g.width, g.height);
    made = g.bitmap != nullptr;
  }
  if (made) return font;
  destroy_font_old(font);
  return nullptr;
}

bool _q7f_save_cached_font(const char *name, std::uint64_t key, Q7F_GENERATED_FONT *font) {
  if (!font || !font->sheet) return false;
  const int size = al_get_bitmap_width(font->sheet);
  if (size <= 0 || size != al_get_bitmap_height(font->sheet) || size > static_cast<int>(MAX_SHEET_SIZE)) return false;
  Writer out;
  out.bytes.assign(MAGIC, MAGIC + sizeof MAGIC);
  out.u32(FORMAT_VERSION);
  out.u64(key);
  out.u32(static_cast<std::uint32_t>(size));
  std::uint64_t pixels = 0;
  for (const Q7F_FONT_GLYPH &g : font->glyph) {
    if (!glyph_fits(g, size)) return false;
    for (int field : {g.x, g.y, g.width, g.height, g.ink_x, g.ink_y, g.ink_width, g.ink_height}) {
      out.u32(static_cast<std::uint32_t>(field));
    }
    pixels += ink_bytes(g);
  }
  if (pixels > MAX_FILE_BYTES) return false;
  ALLEGRO_LOCKED_REGION *region = al_lock_bitmap(font->sheet, PIXEL_FORMAT, ALLEGRO_LOCK_READONLY);
  if (!region) return false;
  const auto *data = static_cast<const unsigned char *>(region->data);
  for (const Q7F_FONT_GLYPH &g : font->glyph) {
    for (int y = 0; y < g.ink_height; y++) {
      const unsigned char *row = data + (g.y + g.ink_y + y) * region->pitch + (g.x + g.ink_x) * PIXEL_BYTES;
      out.bytes.insert(out.bytes.end(), row, row + static_cast<std::size_t>(g.ink_width) * PIXEL_BYTES);
    }
  }
  al_unlock_bitmap(font->sheet);
  out.u64(q7f_hash_bytes(out.bytes.data(), out.bytes.size()));
  return q7f_write_cache_file(name, out.bytes);
}
