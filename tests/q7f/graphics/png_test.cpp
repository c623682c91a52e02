// PNG images are read in full before Allegro loads them: damaged or cut
// images are refused, and an image inside a stream is found by its chunks.
#include "q7f/internal/png.h"

#include <allegro5/allegro_memfile.h>
#include <png.h>

#include <string>
#include <vector>

#include "support/framework.h"
#include "support/images.h"

namespace {

using Bytes = std::vector<unsigned char>;

class Png : public q7f_test::FrameworkTest {
 protected:
  // A 7 x 5 solid red image as a PNG file's bytes.
  static Bytes red_png() {
    q7f_test::TempDir dir;
    ALLEGRO_BITMAP *image = q7f_test::make_solid_bitmap(7, 5, al_map_rgb(255, 0, 0));
    bool saved = al_save_bitmap(dir.file("red.png").c_str(), image);
    al_destroy_bitmap(image);
    if (!saved) return {};
    std::string text = q7f_test::read_file(dir.file("red.png"));
    return Bytes(text.begin(), text.end());
  }
  // A grey image of zeros, written at libpng's best compression: a few
  // bytes can claim a very large image.
  static Bytes grey_png(png_uint_32 width, png_uint_32 height) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
          static_cast<Bytes *>(png_get_io_ptr(p))->insert(static_cast<Bytes *>(png_get_io_ptr(p))->end(), data,
                                                          data + n);
        },
        nullptr);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(width, 0);
    for (png_uint_32 y = 0; y < height; y++) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
  }
  // Where the first IDAT chunk's data starts.
  static size_t idat_data(const Bytes &png) {
    for (size_t at = 8; at + 8 <= png.size();) {
      size_t length = (size_t{png[at]} << 24) | (size_t{png[at + 1]} << 16) | (size_t{png[at + 2]} << 8) | png[at + 3];
      if (std::string(png.begin() + at + 4, png.begin() + at + 8) == "IDAT") return at + 8;
      at += length + 12;
    }
    return 0;
  }
};

TEST_F(Png, OnlyWholeImagesPass) {
  Bytes whole = red_png();
  ASSERT_FALSE(whole.empty());
  size_t idat = idat_data(whole);
  ASSERT_GT(idat, 0u);
  Bytes damaged = whole;
  damaged[idat + 2] ^= 0x5a;
  Bytes cut(whole.begin(), whole.begin() + static_cast<long>(idat + 4));
  Bytes no_end(whole.begin(), whole.end() - 12);
  Bytes not_png = whole;
  not_png[1] = 'Q';
  struct Case {
    const char *what;
    const Bytes &bytes;
    bool whole;
  };
  const Case cases[] = {
      {"whole", whole, true},     {"image data damaged", damaged, false}, {"cut in the image data", cut, false},
      {"no end chunk", no_end, false}, {"no signature", not_png, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(_q7f_png_is_whole(c.bytes.data(), c.bytes.size()), c.whole);
    Bytes copy = c.bytes;
    ALLEGRO_BITMAP *loaded = _q7f_load_png_from_memory(copy.data(), copy.size());
    EXPECT_EQ(loaded != nullptr, c.whole);
    if (loaded) al_destroy_bitmap(loaded);
  }
}

// Decoding costs 4 bytes a pixel, so a header is believed only as far as
// the file's bytes can carry at deflate's best ratio, and no side may pass
// 16384 or the display's largest texture.
TEST_F(Png, ImagesLargerThanTheirBytesCanCarryAreNotDecoded) {
  int largest = al_get_display_option(al_get_current_display(), ALLEGRO_MAX_BITMAP_SIZE);
  ASSERT_GT(largest, 0);
  struct Case {
    const char *what;
    png_uint_32 width, height;
    bool loads;
  };
  const Case cases[] = {
      {"small image", 30, 20, true},
      {"claims 1000 times its bytes", 4096, 4096, false},
      {"wider than the display's largest texture", static_cast<png_uint_32>(largest) + 1, 1, false},
      {"taller than any texture may be", 1, 16385, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes image = grey_png(c.width, c.height);
    ASSERT_FALSE(image.empty());
    ALLEGRO_FILE *fp = al_open_memfile(image.data(), static_cast<int64_t>(image.size()), "rb");
    ALLEGRO_BITMAP *loaded = _q7f_load_png_f(fp);
    al_fclose(fp);
    EXPECT_EQ(loaded != nullptr, c.loads);
    if (loaded) al_destroy_bitmap(loaded);
  }
  // Whatever the framework writes itself passes: a flat image is the best
  // case for compression.
  ALLEGRO_BITMAP *flat = q7f_test::make_solid_bitmap(1024, 1024, al_map_rgba(0, 0, 0, 0));
  q7f_test::TempDir dir;
  ASSERT_TRUE(al_save_bitmap(dir.file("flat.png").c_str(), flat));
  al_destroy_bitmap(flat);
  std::string text = q7f_test::read_file(dir.file("flat.png"));
  ALLEGRO_BITMAP *loaded = _q7f_load_png_from_memory(text.data(), text.size());
  EXPECT_NE(loaded, nullptr);
  if (loaded) al_destroy_bitmap(loaded);
}

TEST_F(Png, AnImageInAStreamEndsAtItsEndChunk) {
  Bytes stream = red_png();
  size_t image_size = stream.size();
  for (char c : std::string("and more")) stream.push_back(static_cast<unsigned char>(c));
  ALLEGRO_FILE *fp = al_open_memfile(stream.data(), static_cast<int64_t>(stream.size()), "rb");
  ALLEGRO_BITMAP *image = _q7f_load_png_f(fp);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(al_get_bitmap_width(image), 7);
  EXPECT_EQ(q7f_test::pixel_rgba(image, 6, 4), q7f_test::rgba(255, 0, 0, 255));
  EXPECT_EQ(al_ftell(fp), static_cast<int64_t>(image_size));
  al_destroy_bitmap(image);
  // Cut before its end, the stream holds no image.
  al_fseek(fp, 0, ALLEGRO_SEEK_SET);
  ALLEGRO_FILE *cut = al_open_memfile(stream.data(), static_cast<int64_t>(image_size - 1), "rb");
  EXPECT_EQ(_q7f_load_png_f(cut), nullptr);
  al_fclose(cut);
  al_fclose(fp);
}

}  // namespace
