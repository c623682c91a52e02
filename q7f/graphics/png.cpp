// Damaged PNG images are refused before Allegro's loader sees them. When
// libpng stops part-way through an image, that loader keeps the bitmap it
// had already made (still listed for destruction at shut-down), so each
// damaged image cost memory until the program ended: a long run over
// hostile files used it all up. libpng reads the image once here, into a
// single row, with its own limits on size.
#include "q7f/internal/png.h"

#include <allegro5/allegro_memfile.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "q7f/core/raii.h"

namespace {

// The largest image file read from a stream; larger ones are refused.
constexpr std::size_t MAX_PNG_FILE = 256u << 20;
// No side longer than this is decoded, whatever the display could hold.
constexpr std::uint32_t MAX_PNG_SIDE = 16384;
// Deflate never expands its input more than 1032 times, and every image
// becomes 4 bytes a pixel once decoded (the framework's own images are
// written that way too), so no real image of n bytes holds more than
// n * 1032 / 4 pixels: a header that claims more lies about what follows.
constexpr std::uint64_t MAX_DEFLATE_RATIO = 1032;
constexpr std::uint64_t DECODED_PIXEL_BYTES = 4;
// The signature, then IHDR's length and name, then its width and height.
constexpr std::size_t IHDR_WIDTH_AT = 16;
constexpr std::array<unsigned char, 8> SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

struct Source {
  const unsigned char *data;
  std::size_t size;
  std::size_t at;
};

struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Source source{};
  std::vector<png_byte> row;
  ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
};

void read_bytes(png_structp png, png_bytep out, png_size_t count) {
  auto *source = static_cast<Source *>(png_get_io_ptr(png));
  if (count > source->size - source->at) png_error(png, "cut short");
  std::memcpy(out, source->data + source->at, count);
  source->at += count;
}

// Errors end the read quietly; the caller reports the image as damaged.
void stop_on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore_warning(png_structp, png_const_charp) {}

// Everything that may end in a long jump happens in here, and the state it
// changes lives in *reader, outside this frame.
bool read_every_row(Reader *reader) {
  if (setjmp(png_jmpbuf(reader->png))) return false;
  png_set_read_fn(reader->png, &reader->source, read_bytes);
  png_read_info(reader->png, reader->info);
  int passes = png_set_interlace_handling(reader->png);
  png_read_update_info(reader->png, reader->info);
  reader->row.resize(png_get_rowbytes(reader->png, reader->info));
  png_uint_32 height = png_get_image_height(reader->png, reader->info);
  for (int pass = 0; pass < passes; pass++) {
    for (png_uint_32 y = 0; y < height; y++) png_read_row(reader->png, reader->row.data(), nullptr);
  }
  png_read_end(reader->png, nullptr);
  return true;
}

std::uint32_t big_endian(const unsigned char *bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

bool append(ALLEGRO_FILE *fp, std::vector<unsigned char> *out, std::size_t count) {
  // Read in pieces, so that a length field that lies costs no more memory
  // than the stream really holds.
  constexpr std::size_t PIECE = 64 * 1024;
  while (count > 0) {
    std::size_t piece = count < PIECE ? count : PIECE;
    std::size_t at = out->size();
    out->resize(at + piece);
    if (al_fread(fp, out->data() + at, piece) != piece) return false;
    count -= piece;
  }
  return true;
}

// The bytes of one PNG file, from its signature to the end of its IEND
// chunk; false when the stream ends first or the file is too large.
bool read_png_bytes(ALLEGRO_FILE *fp, std::vector<unsigned char> *out) {
  if (!append(fp, out, SIGNATURE.size()) || std::memcmp(out->data(), SIGNATURE.data(), SIGNATURE.size()) != 0) {
    return false;
  }
  for (;;) {
    std::size_t header = out->size();
    if (!append(fp, out, 8)) return false;
    std::uint32_t length = big_endian(out->data() + header);
    bool last = std::memcmp(out->data() + header + 4, "IEND", 4) == 0;
    // Chunk data and its check value.
    std::size_t rest = std::size_t{length} + 4;
    if (length > 0x7fffffffu || out->size() + rest > MAX_PNG_FILE) return false;
    if (!append(fp, out, rest)) return false;
    if (last) return true;
  }
}

// The largest side a decoded image may have: the display's largest texture
// when there is a display, and never more than MAX_PNG_SIDE.
std::uint32_t largest_side() {
  ALLEGRO_DISPLAY *display = al_is_system_installed() ? al_get_current_display() : nullptr;
  int texture = display ? al_get_display_option(display, ALLEGRO_MAX_BITMAP_SIZE) : 0;
  return texture > 0 && static_cast<std::uint32_t>(texture) < MAX_PNG_SIDE ? static_cast<std::uint32_t>(texture)
                                                                           : MAX_PNG_SIDE;
}

}  // namespace

bool _q7f_png_size_is_plausible(const void *data, std::size_t size) {
  if (!data || size < IHDR_WIDTH_AT + 8) return false;
  const auto *bytes = static_cast<const unsigned char *>(data);
  std::uint32_t width = big_endian(bytes + IHDR_WIDTH_AT);
  std::uint32_t height = big_endian(bytes + IHDR_WIDTH_AT + 4);
  std::uint32_t side = largest_side();
  if (width == 0 || height == 0 || width > side || height > side) return false;
  return std::uint64_t{width} * height * DECODED_PIXEL_BYTES <= std::uint64_t{size} * MAX_DEFLATE_RATIO;
}

bool _q7f_png_is_whole(const void *data, std::size_t size) {
  if (!data || size < SIGNATURE.size() || png_sig_cmp(static_cast<png_const_bytep>(data), 0, SIGNATURE.size()) != 0) {
    return false;
  }
  Reader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, stop_on_error, ignore_warning);
  if (!reader.png) return false;
  reader.info = png_create_info_struct(reader.png);
  if (!reader.info) return false;
  reader.source = {static_cast<const unsigned char *>(data), size, 0};
  return read_every_row(&reader);
}

ALLEGRO_BITMAP *_q7f_load_png_from_memory(void *data, std::size_t size) {
  if (!_q7f_png_size_is_plausible(data, size) || !_q7f_png_is_whole(data, size)) return nullptr;
  Q7fFilePtr memory{al_open_memfile(data, static_cast<int64_t>(size), "rb")};
  return memory ? al_load_bitmap_f(memory.get(), ".png") : nullptr;
}

ALLEGRO_BITMAP *_q7f_load_png_f(ALLEGRO_FILE *fp) {
  std::vector<unsigned char> bytes;
  if (!fp || !read_png_bytes(fp, &bytes)) return nullptr;
  return _q7f_load_png_from_memory(bytes.data(), bytes.size());
}
