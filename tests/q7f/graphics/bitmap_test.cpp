// Tests of framework bitmaps: padding geometry with and without sidecars,
// embedded bitmaps and their reload from stream offsets, threaded loads,
// bad input, resizing and drawing through the view.
#include "q7f/graphics/bitmap.h"
#include "q7f/q7f.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "q7f/graphics/resource.h"
#include "q7f/core/view.h"
#include "support/framework.h"
#include "support/images.h"
#include "q7f/internal/bitmap.h"

namespace {

using q7f_test::rgba;

// Expected values in the packing that q7f_test::pixel_rgba returns, built with the same rgba
// helper.
constexpr uint32_t RED = rgba(255, 0, 0, 255);
constexpr uint32_t CLEAR = rgba(0, 0, 0, 0);
constexpr uint32_t GREEN = rgba(0, 255, 0, 255);
constexpr uint32_t BLUE = rgba(0, 0, 255, 255);
constexpr uint32_t WHITE = rgba(255, 255, 255, 255);

// Half the side of the quadrant fixture being written.
int quadrant_half = 4;

// Red, green, blue and white quarters, clockwise from the top-left but for
// white at the bottom right: every turn and every misplaced region shows.
ALLEGRO_COLOR quadrant_pixel(int x, int y) {
  // x and y from quadrant_half on count as right and bottom: with a half of 4, columns 0 to 3 are
  // left and 4 to 7 are right.
  bool right = x >= quadrant_half, bottom = y >= quadrant_half;
  if (!bottom) return right ? al_map_rgb(0, 255, 0) : al_map_rgb(255, 0, 0);
  return right ? al_map_rgb(255, 255, 255) : al_map_rgb(0, 0, 255);
}

// Every channel within the tolerance: the rasteriser blends at edges.
testing::AssertionResult near_pixel(uint32_t actual, uint32_t expected, unsigned tolerance = 8) {
  // Compares the four bytes at shifts 0, 8, 16 and 24, subtracting the smaller from the larger so
  // the unsigned values cannot wrap. 0x80 against 0x7A differs by 6 and passes at the default of
  // 8.
  for (int shift = 0; shift < 32; shift += 8) {
    unsigned a = actual >> shift & 0xFF, e = expected >> shift & 0xFF;
    if ((a > e ? a - e : e - a) > tolerance) {
      // The failure message shows both packed values in hex.
      return testing::AssertionFailure() << std::hex << "pixel 0x" << actual << ", expected 0x" << expected;
    }
  }
  return testing::AssertionSuccess();
}

struct PixelAt {
  int x, y;
  uint32_t colour;
};

class Bitmaps : public q7f_test::FrameworkTest {
 protected:
  // An offscreen target cleared to transparent, drawn on without a transform.
  ALLEGRO_BITMAP *begin_canvas(int w, int h) {
    // State is stored before the target changes, and end_canvas restores it before destroying the
    // canvas, so the target never points at a freed bitmap. Only one canvas may be open at a time,
    // since canvas_ and state_ are single fields.
    canvas_ = al_create_bitmap(w, h);
    al_store_state(&state_, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_TRANSFORM);
    al_set_target_bitmap(canvas_);
    // Cleared to transparent, so a pixel still CLEAR after a draw was not touched.
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    return canvas_;
  }
  void end_canvas() {
    al_restore_state(&state_);
    al_destroy_bitmap(canvas_);
    canvas_ = nullptr;
  }
  // An 8 x 8 unit fixture of four quarters, padded on every side; at twice
  // the pixels a sidecar gives it the same size in drawing units.
  Q7F_BITMAP *load_quadrants(bool twice) {
    // 8 pixels at 1x and 16 at 2x. quadrant_half is global because quadrant_pixel is passed to
    // write_png as a plain function, so it is set before writing.
    int pixels = twice ? 16 : 8;
    quadrant_half = pixels / 2;
    std::string image = dir_.file(twice ? "q2x.png" : "q.png");
    if (!q7f_test::write_png(image, pixels, pixels, quadrant_pixel)) return nullptr;
    std::string load = image;
    if (twice) {
      load = dir_.file("q2x.ini");
      // The sidecar names the image and asks for 8 x 8 drawing units, so the 16-pixel image draws
      // at the size of the 8-pixel one.
      if (!q7f_test::write_file(load, "[Bitmap]\nfilename = q2x.png\ntarget_width = 8\ntarget_height = 8\n")) {
        return nullptr;
      }
    }
    // Loads through the sidecar when there is one, otherwise the png itself.
    return q7f_load_bitmap(load.c_str(), Q7F_BITMAP_PAD_ALL, false);
  }
  // A temporary folder for this test's fixtures.
  q7f_test::TempDir dir_;
  ALLEGRO_BITMAP *canvas_ = nullptr;
  ALLEGRO_STATE state_;
};

TEST_F(Bitmaps, PaddingGeometryAtOneAndTwoTimesScale) {
  struct Case {
    const char *name;
    int pixels;
    const char *sidecar;
    int stored;
    float scale;
    float scaled_padding;
  };
  // Padding adds one pixel on each side: 32 becomes 34 and 64 becomes 66. With a 32-unit target
  // the 64-pixel image has scale 32 / 64 = 0.5, so one padding pixel is 0.5 units.
  const Case cases[] = {
      {"ball.png", 32, nullptr, 34, 1.0f, 1.0f},
      {"ball2x.png", 64, "ball2x.ini", 66, 0.5f, 0.5f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(q7f_test::write_solid_png(dir_.file(c.name), c.pixels, c.pixels, al_map_rgb(255, 0, 0)));
    std::string load = dir_.file(c.name);
    if (c.sidecar) {
      ASSERT_TRUE(q7f_test::write_file(dir_.file(c.sidecar), std::string("[Bitmap]\nfilename = ") + c.name +
                                                                "\ntarget_width = 32\ntarget_height = 32\n"));
      load = dir_.file(c.sidecar);
    }
    Q7F_BITMAP *bp = q7f_load_bitmap(load.c_str(), Q7F_BITMAP_PAD_ALL, false);
    ASSERT_NE(bp, nullptr);
    EXPECT_EQ(al_get_bitmap_width(bp->bitmap), c.stored);
    EXPECT_EQ(al_get_bitmap_height(bp->bitmap), c.stored);
    EXPECT_FLOAT_EQ(bp->target_width, 32.0f);
    EXPECT_FLOAT_EQ(bp->target_height, 32.0f);
    EXPECT_FLOAT_EQ(bp->scale_x, c.scale);
    EXPECT_FLOAT_EQ(bp->scaled_left, c.scaled_padding);
    EXPECT_FLOAT_EQ(bp->scaled_bottom, c.scaled_padding);
    // q7f_get_bitmap_width gives the unpadded pixel width, 32 or 64, not the target or the stored
    // width.
    EXPECT_EQ(q7f_get_bitmap_width(bp), c.pixels);
    // The image's own pixels cover (10, 10) to (42, 42); nothing lands
    // beyond the padding.
    ALLEGRO_BITMAP *canvas = begin_canvas(64, 64);
    q7f_draw_bitmap(bp, al_map_rgb(255, 255, 255), 10, 10, 0, 0);
    EXPECT_EQ(q7f_test::pixel_rgba(canvas, 10, 10), RED);
    EXPECT_EQ(q7f_test::pixel_rgba(canvas, 41, 41), RED);
    EXPECT_EQ(q7f_test::pixel_rgba(canvas, 8, 8), CLEAR);
    EXPECT_EQ(q7f_test::pixel_rgba(canvas, 43, 43), CLEAR);
    // Only at scale 1 are the pixels just outside the image, 9 and 42, checked; at 0.5 the padding
    // is half a unit, and those pixels are left unchecked.
    if (c.scale == 1.0f) {
      EXPECT_EQ(q7f_test::pixel_rgba(canvas, 9, 9), CLEAR);
      EXPECT_EQ(q7f_test::pixel_rgba(canvas, 42, 42), CLEAR);
    }
    end_canvas();
    q7f_destroy_bitmap(bp);
  }
}

TEST_F(Bitmaps, SidecarsNameTheirImageInTheirSectionOrInBitmap) {
  struct Case {
    const char *sidecar_name;
    const char *text;
    const char *suffix;
    bool loads;
  };
  // A sidecar with no section still loads. A "#big" suffix picks section big, whose target_width 5
  // is used while filename still comes from [Bitmap]. With filename only in another section, the
  // load fails. A .ini.cfg name loads. A missing filename, an absent image or an absent sidecar
  // fails.
  const Case cases[] = {
      {"a.ini", "filename = img.png\n", "", true},
      {"b.ini", "[big]\ntarget_width = 5\n[Bitmap]\nfilename = img.png\n", "#big", true},
      {"c.ini", "[big]\ntarget_width = 5\n[other]\nfilename = img.png\n", "#big", false},
      {"d.ini.cfg", "[Bitmap]\nfilename = img.png\n", "", true},
      {"e.ini", "[Bitmap]\ntarget_width = 5\n", "", false},
      {"f.ini", "[Bitmap]\nfilename = nothing_here.png\n", "", false},
      {"never_written.ini", nullptr, "", false},
  };
  ASSERT_TRUE(q7f_test::write_solid_png(dir_.file("img.png"), 8, 4, al_map_rgb(0, 255, 0)));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sidecar_name);
    if (c.text) {
      ASSERT_TRUE(q7f_test::write_file(dir_.file(c.sidecar_name), c.text));
    }
    // Read before each load, to show that a failed load registers no resource and a destroy
    // removes the one a load added.
    int before = _q7f_resources;
    Q7F_BITMAP *bp = q7f_load_bitmap((dir_.file(c.sidecar_name) + c.suffix).c_str(), 0, false);
    EXPECT_EQ(bp != nullptr, c.loads);
    if (!bp) {
      EXPECT_EQ(_q7f_resources, before);
      continue;
    }
    EXPECT_EQ(al_get_bitmap_width(bp->bitmap), 8);
    // Only the "#big" case has a section that gives target_width.
    if (std::strcmp(c.suffix, "#big") == 0) {
      EXPECT_FLOAT_EQ(bp->target_width, 5.0f);
    }
    q7f_destroy_bitmap(bp);
    EXPECT_EQ(_q7f_resources, before);
  }
}

TEST_F(Bitmaps, UndecodableImagesGiveNull) {
  ASSERT_TRUE(q7f_test::write_file(dir_.file("broken.png"), "this is not a picture"));
  ASSERT_TRUE(q7f_test::write_file(dir_.file("broken.ini"), "filename = broken.png\n"));
  // Each name is tried synchronously and threaded. A load may still return a record for bad input,
  // and that record must end with no bitmap.
  for (const char *name : {"broken.png", "broken.ini", "absent.png"}) {
    for (bool threaded : {false, true}) {
      SCOPED_TRACE(name);
      Q7F_BITMAP *bp = q7f_load_bitmap(dir_.file(name).c_str(), Q7F_BITMAP_PAD_ALL, threaded);
      if (bp) {
        // A threaded load learns of the failure once it has finished.
        while (q7f_object_loading(bp->loader) && !q7f_object_ready(bp->loader)) al_rest(0.001);
        // Once the load has failed, update reports false and no bitmap is left in the record.
        EXPECT_FALSE(q7f_update_bitmap(bp));
        EXPECT_EQ(bp->bitmap, nullptr);
        q7f_destroy_bitmap(bp);
      }
    }
  }
}

// A file with a four-byte header and two embedded images, green then blue;
// returns the offsets of the two records.
std::pair<int, int> write_embedded_file(const std::string &path) {
  ALLEGRO_FILE *fp = al_fopen(path.c_str(), "wb");
  al_fwrite(fp, "HEAD", 4);
  ALLEGRO_BITMAP *green = q7f_test::make_solid_bitmap(6, 6, al_map_rgb(0, 255, 0));
  ALLEGRO_BITMAP *blue = q7f_test::make_solid_bitmap(5, 3, al_map_rgb(0, 0, 255));
  // Offsets are taken just before each save: first is 4, right after "HEAD".
  int first = static_cast<int>(al_ftell(fp));
  EXPECT_TRUE(q7f_save_allegro_bitmap_f(fp, green));
  int second = static_cast<int>(al_ftell(fp));
  EXPECT_TRUE(q7f_save_allegro_bitmap_f(fp, blue));
  al_destroy_bitmap(green);
  al_destroy_bitmap(blue);
  al_fclose(fp);
  return {first, second};
}

TEST_F(Bitmaps, EmbeddedBitmapsReloadFromTheirOffsets) {
  std::string path = dir_.file("pack.dat");
  auto [first, second] = write_embedded_file(path);
  ALLEGRO_FILE *fp = al_fopen(path.c_str(), "rb");
  al_fseek(fp, first, ALLEGRO_SEEK_SET);
  Q7F_BITMAP *green = q7f_load_bitmap_f(fp, path.c_str(), 0);
  // Loading the first record leaves the stream at the second, so the records read back to back.
  ASSERT_EQ(al_ftell(fp), second);
  Q7F_BITMAP *blue = q7f_load_bitmap_f(fp, path.c_str(), 0);
  al_fclose(fp);
  ASSERT_NE(green, nullptr);
  ASSERT_NE(blue, nullptr);
  // After the unload and reload each bitmap comes back from its own offset; widths 6 and 5 and the
  // colours show the two were not swapped.
  q7f_unload_resources();
  EXPECT_EQ(green->bitmap, nullptr);
  q7f_reload_resources();
  ASSERT_NE(green->bitmap, nullptr);
  ASSERT_NE(blue->bitmap, nullptr);
  EXPECT_EQ(al_get_bitmap_width(green->bitmap), 6);
  EXPECT_EQ(al_get_bitmap_width(blue->bitmap), 5);
  EXPECT_EQ(q7f_test::pixel_rgba(green->bitmap, 0, 0), rgba(0, 255, 0, 255));
  EXPECT_EQ(q7f_test::pixel_rgba(blue->bitmap, 4, 2), rgba(0, 0, 255, 255));
  q7f_destroy_bitmap(green);
  q7f_destroy_bitmap(blue);
}

TEST_F(Bitmaps, SavingAnEmbeddedBitmapUsesNoSharedFile) {
  // What blocks a fixed scratch name in the data folder blocks nothing.
  ALLEGRO_PATH *data = al_clone_path(q7f_data_path);
  al_set_path_filename(data, "q7saver.png");
  std::string fixed = al_path_cstr(data, '/');
  al_destroy_path(data);
  // create_directories returns false if the path already exists, so a folder left behind makes
  // this fail instead of passing unnoticed. While the folder exists, no file of that name can be
  // made there.
  ASSERT_TRUE(std::filesystem::create_directories(fixed));
  ALLEGRO_BITMAP *image = q7f_test::make_solid_bitmap(3, 3, al_map_rgb(255, 0, 0));
  std::string path = dir_.file("saved.dat");
  ALLEGRO_FILE *out = al_fopen(path.c_str(), "wb");
  EXPECT_TRUE(q7f_save_allegro_bitmap_f(out, image));
  al_fclose(out);
  al_destroy_bitmap(image);
  // The folder is removed before the load, which reads only saved.dat.
  std::filesystem::remove(fixed);
  ALLEGRO_FILE *in = al_fopen(path.c_str(), "rb");
  // Read back with the Allegro-level loader; width 3 shows the record is whole.
  ALLEGRO_BITMAP *loaded = q7f_load_allegro_bitmap_f(in, 0);
  al_fclose(in);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(al_get_bitmap_width(loaded), 3);
  al_destroy_bitmap(loaded);
}

// A record at offset 0 must reload too, not only records further into a file.
TEST_F(Bitmaps, EmbeddedBitmapAtTheStartOfAFileReloads) {
  std::string path = dir_.file("alone.dat");
  ALLEGRO_FILE *out = al_fopen(path.c_str(), "wb");
  ALLEGRO_BITMAP *image = q7f_test::make_solid_bitmap(3, 3, al_map_rgb(255, 0, 0));
  ASSERT_TRUE(q7f_save_allegro_bitmap_f(out, image));
  al_destroy_bitmap(image);
  al_fclose(out);
  ALLEGRO_FILE *fp = al_fopen(path.c_str(), "rb");
  Q7F_BITMAP *bp = q7f_load_bitmap_f(fp, path.c_str(), 0);
  al_fclose(fp);
  ASSERT_NE(bp, nullptr);
  q7f_unload_resources();
  q7f_reload_resources();
  ASSERT_NE(bp->bitmap, nullptr);
  EXPECT_EQ(q7f_test::pixel_rgba(bp->bitmap, 2, 2), RED);
  q7f_destroy_bitmap(bp);
}

TEST_F(Bitmaps, BadEmbeddedLengthsGiveNull) {
  struct Case {
    const char *what;
    int32_t length;
    int bytes_after;
  };
  const Case cases[] = {
      {"zero", 0, 16}, {"negative", -8, 16}, {"past the end", 1000, 16}, {"not a png", 16, 16}, {"cut short", 4, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir_.file("bad.dat");
    ALLEGRO_FILE *out = al_fopen(path.c_str(), "wb");
    al_fwrite32le(out, c.length);
    for (int i = 0; i < c.bytes_after; i++) al_fputc(out, 'z');
    al_fclose(out);
    ALLEGRO_FILE *fp = al_fopen(path.c_str(), "rb");
    EXPECT_EQ(q7f_load_allegro_bitmap_f(fp, Q7F_BITMAP_PAD_ALL), nullptr);
    // The first load moved the position, so the stream goes back to 0 for the second loader.
    al_fseek(fp, 0, ALLEGRO_SEEK_SET);
    int before = _q7f_resources;
    EXPECT_EQ(q7f_load_bitmap_f(fp, path.c_str(), 0), nullptr);
    // A failed embedded load leaves the resource count unchanged.
    EXPECT_EQ(_q7f_resources, before);
    al_fclose(fp);
  }
}

TEST_F(Bitmaps, ThreadedLoadShowsThePlaceholderUntilUpdated) {
  ASSERT_TRUE(q7f_test::write_solid_png(dir_.file("late.png"), 32, 32, al_map_rgb(255, 0, 0)));
  ASSERT_NE(_q7f_bitmap_placeholder, nullptr);
  EXPECT_EQ(q7f_test::pixel_rgba(_q7f_bitmap_placeholder, 0, 0), rgba(255, 255, 255, 255));
  int before = _q7f_resources;
  Q7F_BITMAP *bp = q7f_load_bitmap(dir_.file("late.png").c_str(), Q7F_BITMAP_PAD_ALL, true);
  ASSERT_NE(bp, nullptr);
  // A threaded load hands back the placeholder at once.
  EXPECT_EQ(bp->bitmap, _q7f_bitmap_placeholder);
  while (!q7f_object_ready(bp->loader)) {
    // Update returns true while the worker is still running.
    EXPECT_TRUE(q7f_update_bitmap(bp));
    al_rest(0.001);
  }
  EXPECT_TRUE(q7f_update_bitmap(bp));
  ASSERT_NE(bp->bitmap, _q7f_bitmap_placeholder);
  // 32 plus one padding pixel on each side gives 34, and the updated bitmap is a display bitmap,
  // not a memory one.
  EXPECT_EQ(al_get_bitmap_width(bp->bitmap), 34);
  EXPECT_FALSE(al_get_bitmap_flags(bp->bitmap) & ALLEGRO_MEMORY_BITMAP);
  EXPECT_FLOAT_EQ(bp->target_width, 32.0f);
  // The finished load adds exactly one resource, which the destroy removes.
  EXPECT_EQ(_q7f_resources, before + 1);
  q7f_destroy_bitmap(bp);
  EXPECT_EQ(_q7f_resources, before);
}

TEST_F(Bitmaps, DestroyingARecordThatHoldsThePlaceholderKeepsThePlaceholder) {
  ASSERT_TRUE(q7f_test::write_solid_png(dir_.file("p.png"), 4, 4, al_map_rgb(255, 0, 0)));
  ALLEGRO_BITMAP *placeholder = _q7f_bitmap_placeholder;
  // Destroyed before the update: the worker's image goes with the record.
  Q7F_BITMAP *bp = q7f_load_bitmap(dir_.file("p.png").c_str(), 0, true);
  ASSERT_NE(bp, nullptr);
  q7f_destroy_bitmap(bp);
  // The shared placeholder is not destroyed with the record: its pointer and its white pixel are
  // both unchanged.
  EXPECT_EQ(_q7f_bitmap_placeholder, placeholder);
  EXPECT_EQ(q7f_test::pixel_rgba(placeholder, 0, 0), rgba(255, 255, 255, 255));
}

TEST_F(Bitmaps, PlaceholderComesBackWhiteAfterDisplayLoss) {
  q7f_unload_resources();
  // Unloading releases the placeholder too; the reload makes a new white one.
  EXPECT_EQ(_q7f_bitmap_placeholder, nullptr);
  q7f_reload_resources();
  ASSERT_NE(_q7f_bitmap_placeholder, nullptr);
  EXPECT_EQ(q7f_test::pixel_rgba(_q7f_bitmap_placeholder, 0, 0), rgba(255, 255, 255, 255));
}

TEST_F(Bitmaps, CreatedAndWrappedBitmapsHaveTheirGeometry) {
  struct Case {
    int w, h;
    float target_w, target_h;
    int flags;
    int stored_w;
    float scale_x, scaled_left;
  };
  // -1 targets keep the pixel size at scale 1. PAD_ALL adds a pixel on each side, 32 to 34. A 16 x
  // 8 target for 32 x 16 pixels gives scale 16 / 32 = 0.5, so one padding pixel is 0.5 units.
  constexpr Case cases[] = {
      {32, 16, -1, -1, 0, 32, 1.0f, 0.0f},
      {32, 16, -1, -1, Q7F_BITMAP_PAD_ALL, 34, 1.0f, 1.0f},
      {32, 16, 16, 8, Q7F_BITMAP_PAD_LEFT, 34, 0.5f, 0.5f},
  };
  for (const Case &c : cases) {
    Q7F_BITMAP *bp = q7f_create_bitmap(c.w, c.h, c.target_w, c.target_h, c.flags);
    ASSERT_NE(bp, nullptr);
    EXPECT_EQ(al_get_bitmap_width(bp->bitmap), c.stored_w);
    EXPECT_FLOAT_EQ(bp->scale_x, c.scale_x);
    EXPECT_FLOAT_EQ(bp->scaled_left, c.scaled_left);
    // Right padding equals scale_x only when the flags include Q7F_BITMAP_PAD_RIGHT, and is 0
    // otherwise.
    EXPECT_FLOAT_EQ(bp->scaled_right, 0.0f + (c.flags & Q7F_BITMAP_PAD_RIGHT ? c.scale_x : 0.0f));
    q7f_destroy_bitmap(bp);
  }
  // A zero width gives null.
  EXPECT_EQ(q7f_create_bitmap(0, 5, -1, -1, 0), nullptr);
  // Wrapping an existing bitmap gives a record with no loader, a target equal to its pixel size of
  // 7 and a scale of 1.
  Q7F_BITMAP *wrapped = q7f_encapsulate_bitmap(al_create_bitmap(7, 3));
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(wrapped->loader, nullptr);
  EXPECT_FLOAT_EQ(wrapped->target_width, 7.0f);
  EXPECT_FLOAT_EQ(wrapped->scale_y, 1.0f);
  q7f_destroy_bitmap(wrapped);
}

// Column 0 is black and every other column white.
ALLEGRO_COLOR black_to_white(int x, int) { return x == 0 ? al_map_rgb(0, 0, 0) : al_map_rgb(255, 255, 255); }

TEST_F(Bitmaps, ResizingGivesTheRequestedSize) {
  for (bool hq : {false, true}) {
    ALLEGRO_BITMAP *bitmap = q7f_test::make_bitmap(2, 1, black_to_white);
    // With hq both false and true, the 2 x 1 image becomes a 4 x 2 memory bitmap.
    ASSERT_TRUE(q7f_resize_bitmap(&bitmap, 4, 2, hq, ALLEGRO_MEMORY_BITMAP));
    EXPECT_EQ(al_get_bitmap_width(bitmap), 4);
    EXPECT_EQ(al_get_bitmap_height(bitmap), 2);
    if (hq) {
      // Column 2 samples half way between the two source pixels.
      EXPECT_EQ(q7f_test::pixel_rgba(bitmap, 0, 0), rgba(0, 0, 0, 255));
      // The top byte of the packed pixel; in grey the colour channels are equal, so it must be
      // near half of 255.
      unsigned grey = q7f_test::pixel_rgba(bitmap, 2, 1) >> 24;
      EXPECT_NEAR(grey, 128u, 1u);
    }
    al_destroy_bitmap(bitmap);
  }
}

TEST_F(Bitmaps, SqueezingMakesASquareOfTheLargestSize) {
  ALLEGRO_BITMAP *bitmap = q7f_test::make_solid_bitmap(64, 16, al_map_rgb(1, 2, 3));
  int w = 0, h = 0;
  // Reports the original 64 x 16 through w and h and makes the bitmap a 32 x 32 square.
  ASSERT_TRUE(_q7f_squeeze_bitmap_to(&bitmap, 32, &w, &h));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 16);
  EXPECT_EQ(al_get_bitmap_width(bitmap), 32);
  EXPECT_EQ(al_get_bitmap_height(bitmap), 32);
  // A null height is accepted; w then reports 32, the size the bitmap had going in.
  ASSERT_TRUE(q7f_squeeze_bitmap(&bitmap, &w, nullptr));
  EXPECT_EQ(w, 32);
  al_destroy_bitmap(bitmap);
}

TEST_F(Bitmaps, NothingIsDrawnBehindTheViewer) {
  ALLEGRO_BITMAP *image = q7f_test::make_solid_bitmap(4, 4, al_map_rgb(255, 0, 0));
  al_convert_bitmap(image);
  Q7F_BITMAP *bp = q7f_encapsulate_bitmap(image);
  ALLEGRO_BITMAP *canvas = begin_canvas(16, 16);
  // A z of minus the view's virtual width; none of the three draws at that depth touch the canvas.
  float behind = -static_cast<float>(q7f_current_view->virtual_width);
  q7f_draw_bitmap(bp, al_map_rgb(255, 255, 255), 2, 2, behind, 0);
  q7f_draw_scaled_bitmap(bp, al_map_rgb(255, 255, 255), 2, 2, behind, 8, 8, 0);
  q7f_draw_rotated_bitmap(bp, al_map_rgb(255, 255, 255), 0, 0, 2, 2, behind, 0, 0);
  EXPECT_EQ(q7f_test::pixel_rgba(canvas, 3, 3), CLEAR);
  // The same scaled draw at z 0 covers 8 x 8 pixels from (2, 2), so 2 to 9 on each axis: (3, 3)
  // and (8, 8) are red and (11, 11) is clear.
  q7f_draw_scaled_bitmap(bp, al_map_rgb(255, 255, 255), 2, 2, 0, 8, 8, 0);
  EXPECT_EQ(q7f_test::pixel_rgba(canvas, 3, 3), RED);
  EXPECT_EQ(q7f_test::pixel_rgba(canvas, 8, 8), RED);
  EXPECT_EQ(q7f_test::pixel_rgba(canvas, 11, 11), CLEAR);
  end_canvas();
  q7f_destroy_bitmap(bp);
}

TEST_F(Bitmaps, RotatedPaddedImageKeepsItsSizeAtAngleZero) {
  ASSERT_TRUE(q7f_test::write_solid_png(dir_.file("r.png"), 8, 8, al_map_rgb(255, 0, 0)));
  // 8 x 8 pixels, padded on every side.
  Q7F_BITMAP *bp = q7f_load_bitmap(dir_.file("r.png").c_str(), Q7F_BITMAP_PAD_ALL, false);
  ASSERT_NE(bp, nullptr);
  ALLEGRO_BITMAP *canvas = begin_canvas(32, 32);
  // Pivot at the image's top-left, placed at (10, 10): the same pixels as
  // an unrotated draw.
  q7f_draw_rotated_bitmap(bp, al_map_rgb(255, 255, 255), 0, 0, 10, 10, 0, 0, 0);
  // The image covers 10 to 10 + 8 - 1 = 17, and the padding adds no visible pixels.
  EXPECT_EQ(q7f_test::pixel_rgba(canvas, 10, 10), RED);
  EXPECT_EQ(q7f_test::pixel_rgba(canvas, 17, 17), RED);
  EXPECT_EQ(q7f_test::pixel_rgba(canvas, 18, 18), CLEAR);
  EXPECT_EQ(q7f_test::pixel_rgba(canvas, 9, 9), CLEAR);
  end_canvas();
  q7f_destroy_bitmap(bp);
}

// A region is given in drawing units from the unpadded top-left, at one and
// at two pixels a unit; its top-left lands on the given point.
TEST_F(Bitmaps, ARegionOfAPaddedBitmapDrawsOnlyThatRegion) {
  struct Case {
    const char *name;
    float sx, sy, sw, sh;
    uint32_t colour;
  };
  // Regions are in units from the unpadded top-left, 4 units per quarter. Drawn at (10, 10), a
  // region covers pixels 10 to 13, and the four CLEAR points sit one pixel outside its left, top,
  // right and bottom. At 2x each unit is two source pixels, so the same region reads 8 x 8 source
  // pixels.
  constexpr Case cases[] = {
      {"top-right quarter", 4, 0, 4, 4, GREEN},
      {"bottom-left quarter", 0, 4, 4, 4, BLUE},
      {"bottom-right quarter", 4, 4, 4, 4, WHITE},
  };
  for (bool twice : {false, true}) {
    Q7F_BITMAP *bp = load_quadrants(twice);
    ASSERT_NE(bp, nullptr);
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (twice ? " at 2x" : ""));
      ALLEGRO_BITMAP *canvas = begin_canvas(32, 32);
      q7f_draw_bitmap_region(bp, al_map_rgb(255, 255, 255), c.sx, c.sy, c.sw, c.sh, 10, 10, 0, 0);
      for (PixelAt p : {PixelAt{10, 10, c.colour}, PixelAt{13, 13, c.colour}, PixelAt{9, 11, CLEAR},
                        PixelAt{11, 9, CLEAR}, PixelAt{14, 12, CLEAR}, PixelAt{12, 14, CLEAR}}) {
        // near_pixel allows for blending at the region's edges.
        EXPECT_TRUE(near_pixel(q7f_test::pixel_rgba(canvas, p.x, p.y), p.colour)) << p.x << ", " << p.y;
      }
      end_canvas();
    }
    q7f_destroy_bitmap(bp);
  }
}

// Turned about its centre, which lands on (16, 16), and scaled per axis.
TEST_F(Bitmaps, RotatedAndScaledDrawsPutTheQuartersInPlace) {
  struct Case {
    const char *name;
    float angle, sx, sy;
    PixelAt pixels[8];
  };
  // About π / 2 radians.
  constexpr float QUARTER_TURN = 1.5707963f;
  // Pivot (4, 4), the image centre in units, lands on (16, 16). Twice as wide spans x 8 to 24 and
  // y 12 to 20, so (10, 14) is in the red top-left quarter while (6, 16), (26, 16), (16, 10) and
  // (16, 22) lie outside. The clockwise quarter turn at 2x spans 8 to 24 both ways and carries the
  // blue bottom-left quarter to the top-left.
  constexpr Case cases[] = {
      {"twice as wide",
       0,
       2,
       1,
       {{10, 14, RED}, {22, 14, GREEN}, {10, 18, BLUE}, {22, 18, WHITE}, {6, 16, CLEAR}, {26, 16, CLEAR},
        {16, 10, CLEAR}, {16, 22, CLEAR}}},
      {"a quarter turn clockwise at twice the size",
       QUARTER_TURN,
       2,
       2,
       {{12, 12, BLUE}, {20, 12, RED}, {20, 20, GREEN}, {12, 20, WHITE}, {6, 16, CLEAR}, {26, 16, CLEAR},
        {16, 6, CLEAR}, {16, 26, CLEAR}}},
  };
  for (bool twice : {false, true}) {
    Q7F_BITMAP *bp = load_quadrants(twice);
    ASSERT_NE(bp, nullptr);
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (twice ? " at 2x" : ""));
      ALLEGRO_BITMAP *canvas = begin_canvas(32, 32);
      // The pivot is given in drawing units, so the same call suits both the 1x and the 2x
      // fixtures.
      q7f_draw_scaled_rotated_bitmap(bp, al_map_rgb(255, 255, 255), 4, 4, 16, 16, 0, c.angle, c.sx, c.sy, 0);
      for (const PixelAt &p : c.pixels) {
        EXPECT_TRUE(near_pixel(q7f_test::pixel_rgba(canvas, p.x, p.y), p.colour)) << p.x << ", " << p.y;
      }
      end_canvas();
    }
    q7f_destroy_bitmap(bp);
  }
}

}  // namespace
