// Tests of animations on disk: the file's first bytes, the byte-identical
// round trip with embedded images, images and sidecars as animations,
// threaded loads, saves that fail without touching the old file, and a table
// of damaged and hostile files.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "q7f/extras/animation.h"
#include "q7f/core/raii.h"
#include "q7f/graphics/resource.h"
#include "support/framework.h"
#include "support/images.h"

namespace {

using q7f_test::rgba;

// A colour that differs in every pixel; pixel (3, 2) is (150, 80, 120), which the sidecar test
// checks.
ALLEGRO_COLOR pattern(int x, int y) { return al_map_rgb(50 * x, 40 * y, 120); }

// Little-endian pieces of an animation file, written by hand so that a test
// can say exactly what a damaged file holds.
class FileBytes {
 public:
  // The header is the five signature bytes, six zero bytes and one version byte: 12 bytes,
  // matching the expected prefix in the first test.
  FileBytes &header(int8_t version = 1) {
    bytes_.append("OCDAS", 5).append(6, '\0');
    bytes_ += static_cast<char>(version);
    return *this;
  }
  // Integers are written low byte first; a negative value goes through its unsigned form, so
  // i16(-1) writes FF FF.
  FileBytes &i16(int16_t v) { return le(static_cast<uint16_t>(v), 2); }
  FileBytes &i32(int32_t v) { return le(static_cast<uint32_t>(v), 4); }
  // A float is stored as text after a single length byte, with no terminator.
  FileBytes &text_float(const char *text) {
    bytes_ += static_cast<char>(std::string(text).size());
    bytes_ += text;
    return *this;
  }
  // An embedded image: its length, then the PNG's bytes.
  FileBytes &image(const std::string &png) { return i32(static_cast<int32_t>(png.size())).raw(png); }
  // A frame whose floats are all 1 but the one at index odd, which is odd_text.
  FileBytes &frame(int16_t bitmap, int32_t ticks, int32_t flags = 0, int odd = -1, const char *odd_text = "") {
    // A frame is laid out as a two-byte bitmap index, six length-prefixed floats, four-byte ticks
    // and four-byte flags. The default odd of -1 matches no index, so every float reads 1.000000.
    i16(bitmap);
    for (int i = 0; i < 6; i++) text_float(i == odd ? odd_text : "1.000000");
    return i32(ticks).i32(flags);
  }
  FileBytes &raw(const std::string &more) {
    bytes_ += more;
    return *this;
  }
  const std::string &bytes() const { return bytes_; }

 private:
  // Writes the n lowest bytes of v, lowest first; 0x12345678 with n = 4 gives 78 56 34 12.
  FileBytes &le(uint32_t v, int n) {
    for (int i = 0; i < n; i++) bytes_ += static_cast<char>((v >> (8 * i)) & 0xFF);
    return *this;
  }
  std::string bytes_;
};

// Every test gets a 4 x 3 PNG in its own temporary folder, with the PNG's bytes kept in png_ for
// building files by hand.
class AnimationFiles : public q7f_test::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // Both images are loaded from the same file, so the two bitmaps hold identical pixels.
    ASSERT_TRUE(q7f_test::write_png(dir_.file("pattern.png"), 4, 3, pattern));
    png_ = q7f_test::read_file(dir_.file("pattern.png"));
    ASSERT_FALSE(png_.empty());
  }
  // Two embedded images, three frames, played once.
  Q7F_ANIMATION *make_animation() {
    Q7F_ANIMATION *animation = q7f_create_animation();
    for (const char *name : {"pattern.png", "pattern.png"}) {
      q7f_animation_add_bitmap(animation, q7f_load_bitmap(dir_.file(name).c_str(), 0, false));
    }
    // Width and height of -1 take the bitmap's size. The ticks are 3, 0 and 5, so the frame list
    // holds 8 entries, and the frame of 0 ticks never shows.
    q7f_animation_add_frame(animation, 0, 1.5f, -2, 0, -1, -1, 0.25f, 3, 0);
    q7f_animation_add_frame(animation, 1, 0, 0, 4, 8, 6, 0, 0, ALLEGRO_FLIP_VERTICAL);
    q7f_animation_add_frame(animation, 1, -1, 7, 0, 2, 2, 0, 5, ALLEGRO_FLIP_HORIZONTAL);
    // The play-once flag is set directly on the data, so the round trip shows that it is saved.
    animation->data->flags = Q7F_ANIMATION_FLAG_ONCE;
    return animation;
  }
  q7f_test::TempDir dir_;
  std::string png_;
};

TEST_F(AnimationFiles, SavedFileBeginsWithSignatureAndVersion) {
  Q7F_ANIMATION *animation = make_animation();
  ASSERT_TRUE(q7f_save_animation(animation, dir_.file("a.ani").c_str()));
  q7f_destroy_animation(animation);
  // The expected prefix is built with an explicit length because it contains zero bytes, which a
  // plain string literal would stop at.
  const std::string expected("OCDAS\0\0\0\0\0\0\x01", 12);
  EXPECT_EQ(q7f_test::read_file(dir_.file("a.ani")).substr(0, 12), expected);
}

TEST_F(AnimationFiles, RoundTripWithEmbeddedImagesIsByteIdentical) {
  Q7F_ANIMATION *original = make_animation();
  ASSERT_TRUE(q7f_save_animation(original, dir_.file("first.ani").c_str()));
  // The false argument asks for a load on the calling thread; the threaded test passes true.
  Q7F_ANIMATION *loaded = q7f_load_animation(dir_.file("first.ani").c_str(), 0, false);
  ASSERT_NE(loaded, nullptr);
  ASSERT_TRUE(q7f_save_animation(loaded, dir_.file("second.ani").c_str()));
  // Saving the loaded copy must give the very same bytes, so nothing the saver writes is lost or
  // altered by a load.
  EXPECT_EQ(q7f_test::read_file(dir_.file("first.ani")), q7f_test::read_file(dir_.file("second.ani")));

  ASSERT_EQ(loaded->data->bitmaps, 2);
  ASSERT_EQ(loaded->data->frames, 3);
  EXPECT_EQ(loaded->data->flags, Q7F_ANIMATION_FLAG_ONCE);
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    const Q7F_ANIMATION_FRAME &a = *original->data->frame[i], &b = *loaded->data->frame[i];
    EXPECT_EQ(b.bitmap, a.bitmap);
    EXPECT_FLOAT_EQ(b.x, a.x);
    EXPECT_FLOAT_EQ(b.y, a.y);
    EXPECT_FLOAT_EQ(b.z, a.z);
    EXPECT_FLOAT_EQ(b.width, a.width);
    EXPECT_FLOAT_EQ(b.height, a.height);
    EXPECT_FLOAT_EQ(b.angle, a.angle);
    EXPECT_EQ(b.ticks, a.ticks);
    EXPECT_EQ(b.flags, a.flags);
  }
  // 3 + 0 + 5 ticks give a frame list of 8.
  EXPECT_EQ(loaded->data->frame_list_size, 8);
  EXPECT_EQ(q7f_test::read_pixels(loaded->data->bitmap[1]->bitmap),
            q7f_test::read_pixels(original->data->bitmap[1]->bitmap));
  q7f_destroy_animation(original);
  q7f_destroy_animation(loaded);
}

// A plain image, or an ini file naming one, loads as an animation of one frame. Text after '#'
// names the section to read, as b.ini#big reads target_height 9 from [big] and the image from
// [Bitmap]. A file without such a section, or a missing image, is refused.
TEST_F(AnimationFiles, ImagesAndSidecarsLoadAsOneFrame) {
  ASSERT_TRUE(q7f_test::write_file(dir_.file("a.ini"), "[Animation]\nfilename = pattern.png\ntarget_width = 8\n"));
  ASSERT_TRUE(q7f_test::write_file(dir_.file("b.ini"), "[big]\ntarget_height = 9\n[Bitmap]\nfilename = pattern.png\n"));
  ASSERT_TRUE(q7f_test::write_file(dir_.file("c.ini"), "[Other]\nfilename = pattern.png\n"));
  struct Case {
    const char *name;
    bool loads;
    float width, height;
  };
  const Case cases[] = {
      {"pattern.png", true, 4, 3},
      {"a.ini", true, 8, 3},
      {"b.ini#big", true, 4, 9},
      {"c.ini", false, 0, 0},
      {"missing.png", false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Q7F_ANIMATION *animation = q7f_load_animation(dir_.file(c.name).c_str(), 0, false);
    ASSERT_EQ(animation != nullptr, c.loads);
    if (!animation) continue;
    ASSERT_EQ(animation->data->frames, 1);
    EXPECT_EQ(animation->data->frame_list_size, 1);
    EXPECT_FLOAT_EQ(animation->data->frame[0]->width, c.width);
    EXPECT_FLOAT_EQ(animation->data->frame[0]->height, c.height);
    // With a frame list of one entry, tick 9 still lands on the only frame, whose pixel (3, 2)
    // must be the pattern's (150, 80, 120).
    EXPECT_EQ(q7f_test::pixel_rgba(q7f_animation_get_bitmap(animation, 9)->bitmap, 3, 2),
              rgba(150, 80, 120, 255));
    q7f_destroy_animation(animation);
  }
}

// A threaded load returns at once with a one-frame placeholder; each q7f_update_animation call
// checks the worker until the loaded data replaces it.
TEST_F(AnimationFiles, ThreadedLoadShowsThePlaceholderUntilUpdated) {
  Q7F_ANIMATION *original = make_animation();
  ASSERT_TRUE(q7f_save_animation(original, dir_.file("a.ani").c_str()));
  q7f_destroy_animation(original);
  Q7F_ANIMATION *animation = q7f_load_animation(dir_.file("a.ani").c_str(), 0, true);
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->data->frames, 1) << "the placeholder";
  // The wait is capped at 10000 rests of one millisecond, so a stuck loader fails the test rather
  // than hanging it.
  for (int wait = 0; wait < 10000 && animation->data->frames == 1; wait++) {
    EXPECT_TRUE(q7f_update_animation(animation));
    al_rest(0.001);
  }
  EXPECT_EQ(animation->data->frames, 3);
  // Once the load is done, the bitmaps must not be memory bitmaps.
  EXPECT_EQ(al_get_bitmap_flags(animation->data->bitmap[0]->bitmap) & ALLEGRO_MEMORY_BITMAP, 0);
  q7f_destroy_animation(animation);

  // Destroyed while the worker may still run: nothing leaks.
  q7f_destroy_animation(q7f_load_animation(dir_.file("a.ani").c_str(), 0, true));
  Q7F_ANIMATION *missing = q7f_load_animation(dir_.file("missing.ani").c_str(), 0, true);
  ASSERT_NE(missing, nullptr);
  while (!q7f_object_ready(missing->loader)) al_rest(0.001);
  EXPECT_FALSE(q7f_update_animation(missing));
  EXPECT_EQ(q7f_animation_get_frame(missing, 0), nullptr);
  q7f_destroy_animation(missing);
}

// Every failing save must leave the earlier file byte for byte, and no other file may stay behind
// in the folder.
TEST_F(AnimationFiles, FailedSaveLeavesThePreviousFileInPlace) {
  const std::string path = dir_.file("kept.ani");
  ASSERT_TRUE(q7f_test::write_file(path, "the previous file"));
  Q7F_ANIMATION *unsaveable = make_animation();
  // Deleting bitmap 1 while frames 1 and 2 still name it makes the animation impossible to save.
  ASSERT_TRUE(q7f_animation_delete_bitmap(unsaveable, 1));  // frames still name bitmap 1
  Q7F_ANIMATION *unreadable = make_animation();
  // The image is freed and the pointer cleared, so bitmap 0 exists but has nothing to encode.
  ASSERT_TRUE(q7f_destroy_resource(unreadable->data->bitmap[0]->bitmap));
  unreadable->data->bitmap[0]->bitmap = nullptr;
  Q7F_ANIMATION *valid = make_animation();
  Q7F_ANIMATION *not_a_number = make_animation();
  // Non-finite floats are refused on save, matching the load test that refuses nan and inf.
  not_a_number->data->frame[2]->y = std::nanf("");
  Q7F_ANIMATION *infinite = make_animation();
  infinite->data->frame[1]->width = INFINITY;
  struct Case {
    const char *what;
    Q7F_ANIMATION *animation;
    std::string path;
  };
  const Case cases[] = {
      {"a frame names a deleted bitmap", unsaveable, path},
      {"a frame's position is not a number", not_a_number, path},
      {"a frame's width is infinite", infinite, path},
      {"a bitmap has no image", unreadable, path},
      {"the folder does not exist", valid, dir_.file("no/such/folder.ani")},
      {"no animation", nullptr, path},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(q7f_save_animation(c.animation, c.path.c_str()));
    EXPECT_EQ(q7f_test::read_file(path), "the previous file");
  }
  int entries = 0;
  for (const auto &entry : std::filesystem::directory_iterator(dir_.path())) entries += entry.is_regular_file();
  // Two files are expected: pattern.png, written in SetUp, and kept.ani.
  EXPECT_EQ(entries, 2) << "no temporary file is left behind";
  q7f_destroy_animation(unsaveable);
  q7f_destroy_animation(unreadable);
  q7f_destroy_animation(valid);
  q7f_destroy_animation(not_a_number);
  q7f_destroy_animation(infinite);
}

TEST_F(AnimationFiles, DamagedAndHostileFilesAreRefused) {
  // The reference file holds a header, one bitmap with its PNG, one frame of 2 ticks on bitmap 0,
  // and flags 0; each damaged case below alters it or builds a variant.
  const std::string valid = FileBytes().header().i16(1).image(png_).i16(1).frame(0, 2).i32(0).bytes();
  std::string random(300, '\0');
  // A fixed seed makes the random bytes the same on every run.
  srand(7);
  for (char &c : random) c = static_cast<char>(rand());
  // The image length claims 1 << 30 bytes while only the PNG follows, so the reader must refuse it
  // rather than trust the length.
  std::string long_image = FileBytes().header().i16(1).i32(1 << 30).raw(png_).bytes();
  struct Case {
    const char *what;
    std::string bytes;
    bool loads;
    int frames;
  };
  // "Only the signature" keeps 11 of the 12 header bytes. "Cut inside the image" keeps 30 bytes:
  // 12 of header, 2 of count, 4 of length and 12 of PNG. Cutting 10 bytes removes the flags, the
  // ticks and 2 characters of the last float. A version above 1 still loads, with no frames. A
  // total of 1024 ticks loads while 1025 is refused. A frame of INT32_MIN ticks never shows and
  // adds nothing to the total.
  const Case cases[] = {
      {"the valid file the others spoil", valid, true, 1},
      {"an empty file", "", false, 0},
      {"random bytes", random, false, 0},
      {"only the signature", valid.substr(0, 11), false, 0},
      {"cut inside the image", valid.substr(0, 30), false, 0},
      {"cut inside the frame", valid.substr(0, valid.size() - 10), false, 0},
      {"cut before the flags", valid.substr(0, valid.size() - 2), false, 0},
      {"a negative version", FileBytes().header(-1).i16(0).i16(0).i32(0).bytes(), false, 0},
      {"a newer version", FileBytes().header(2).raw("anything").bytes(), true, 0},
      {"257 bitmaps", FileBytes().header().i16(257).bytes() + std::string(2000, '\0'), false, 0},
      {"a negative bitmap count", FileBytes().header().i16(-1).i16(0).i32(0).bytes(), false, 0},
      {"an image longer than the file", long_image, false, 0},
      {"a negative image length", FileBytes().header().i16(1).i32(-5).raw(png_).bytes(), false, 0},
      {"1025 frames", FileBytes().header().i16(1).image(png_).i16(1025).bytes() + std::string(20000, '\0'), false, 0},
      {"more frames than bytes", FileBytes().header().i16(1).image(png_).i16(1000).frame(0, 1).i32(0).bytes(), false, 0},
      {"a negative frame count", FileBytes().header().i16(1).image(png_).i16(-3).i32(0).bytes(), false, 0},
      {"a frame naming the bitmap count", FileBytes().header().i16(1).image(png_).i16(1).frame(1, 1).i32(0).bytes(), false, 0},
      {"a frame naming a negative bitmap", FileBytes().header().i16(1).image(png_).i16(1).frame(-1, 1).i32(0).bytes(), false, 0},
      {"a frame without bitmaps", FileBytes().header().i16(0).i16(1).frame(0, 1).i32(0).bytes(), false, 0},
      {"1024 ticks in all", FileBytes().header().i16(1).image(png_).i16(2).frame(0, 1000).frame(0, 24).i32(0).bytes(), true, 2},
      {"1025 ticks in all", FileBytes().header().i16(1).image(png_).i16(2).frame(0, 1000).frame(0, 25).i32(0).bytes(), false, 0},
      {"a huge tick count", FileBytes().header().i16(1).image(png_).i16(1).frame(0, INT32_MAX).i32(0).bytes(), false, 0},
      {"negative ticks never show", FileBytes().header().i16(1).image(png_).i16(2).frame(0, INT32_MIN).frame(0, 3).i32(0).bytes(), true, 2},
      {"a position that is not a number", FileBytes().header().i16(1).image(png_).i16(1).frame(0, 1, 0, 0, "nan").i32(0).bytes(), false, 0},
      {"an infinite width", FileBytes().header().i16(1).image(png_).i16(1).frame(0, 1, 0, 3, "inf").i32(0).bytes(), false, 0},
      {"a height too large for a float", FileBytes().header().i16(1).image(png_).i16(1).frame(0, 1, 0, 4, "1e39").i32(0).bytes(), false, 0},
      {"a float longer than its text", FileBytes().header().i16(1).image(png_).i16(1).i16(0).raw("\xff" "1.0").bytes(), false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_.file("hostile.ani");
    ASSERT_TRUE(q7f_test::write_file(path, c.bytes));
    Q7F_ANIMATION *animation = q7f_load_animation(path.c_str(), 0, false);
    ASSERT_EQ(animation != nullptr, c.loads);
    if (!animation) continue;
    EXPECT_EQ(animation->data->frames, c.frames);
    EXPECT_LE(animation->data->frame_list_size, Q7F_ANIMATION_MAX_TICKS);
    // Every animation that loads is drawn at ticks -2 to 2, including negative ones, and one
    // without frames must leave the canvas clear.
    ALLEGRO_BITMAP *canvas = al_create_bitmap(4, 4);
    {
      Q7F_DRAWING_STATE state;
      q7f_target_bitmap_untransformed(canvas);
      al_clear_to_color(al_map_rgba(0, 0, 0, 0));
      for (int tick = -2; tick < 3; tick++) q7f_draw_animation(animation, al_map_rgb(255, 255, 255), tick, 0, 0, 0, 0);
    }
    if (c.frames == 0) {
      EXPECT_EQ(q7f_test::pixel_rgba(canvas, 0, 0), rgba(0, 0, 0, 0)) << "nothing to draw";
    }
    al_destroy_bitmap(canvas);
    q7f_destroy_animation(animation);
  }
}

// On load, only the play-once bit of the stored flags is kept: the shared bit is dropped, and -1,
// with every bit set, keeps play-once alone.
TEST_F(AnimationFiles, OnlyThePlayOnceBitOfAFilesFlagsIsKept) {
  struct Case {
    int32_t flags;
    int kept;
  };
  const Case cases[] = {{0, 0}, {Q7F_ANIMATION_FLAG_ONCE, Q7F_ANIMATION_FLAG_ONCE},
                        {Q7F_ANIMATION_FLAG_SHARED, 0}, {-1, Q7F_ANIMATION_FLAG_ONCE}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    const std::string path = dir_.file("flags.ani");
    ASSERT_TRUE(q7f_test::write_file(path, FileBytes().header().i16(1).image(png_).i16(1).frame(0, 1).i32(c.flags).bytes()));
    Q7F_ANIMATION *animation = q7f_load_animation(path.c_str(), 0, false);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->data->flags, c.kept);
    // Under the leak checker: the bitmaps of a file marked shared are freed.
    q7f_destroy_animation(animation);
  }
}

}  // namespace
