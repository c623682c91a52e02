// Tests of cached glyph sheets: a sheet read back from the cache is the one
// the generator drew; a damaged, truncated, foreign or differently keyed
// file is ignored and made again; a changed definition or source font makes
// a new sheet; writers racing on one file never leave half of it; what a
// killed writer left behind is cleared once no writer can still be at it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "q7f/core/cache.h"
#include "q7f/text/font.h"
#include "q7f/internal/font.h"
#include "support/font_fixtures.h"
#include "support/framework.h"

namespace {

using q7f_test::Pixels;
using Bytes = std::vector<unsigned char>;

// The layout the cache file is checked against; the tests change fields in
// place and seal the file again to reach the checks behind the hash.
constexpr size_t HEADER = 8 + 4 + 8 + 4;
// The size field follows an 8-byte lead, the 4-byte format version at offset 8 and the 8-byte key
// at offset 12, so it sits at offset 20.
constexpr size_t SIZE_FIELD = 8 + 4 + 8;
// 256 glyph records of eight 4-byte fields, 32 bytes each, so glyph c starts at HEADER + c * 32:
// glyph 65 at 24 + 2080 = 2104, its x at offset 0 and its ink width at offset 24.
constexpr size_t TABLE = 256 * 8 * 4;
// The last 8 bytes hold the hash of everything before them.
constexpr size_t HASH = 8;

class FontCache : public q7f_test::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    saved_cache_home_ = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    // Sends the cache into a private folder, so the cache files appear under cache/marblo and each
    // test starts with it empty.
    setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    ASSERT_TRUE(q7f_test::link_system_ttf(fonts.file("dot.ttf")));
    // grid.png is a bitmap font with 8 by 16 cells, which some tests later redraw with other
    // cells.
    ASSERT_TRUE(q7f_test::write_bitmap_font(fonts.file("grid.png"), 8, 16));
  }
  void TearDown() override {
    setenv("XDG_CACHE_HOME", saved_cache_home_.c_str(), 1);
    FrameworkTest::TearDown();
  }
  std::string definition(const std::string &text) {
    EXPECT_TRUE(q7f_test::write_file(fonts.file("font.ini"), text));
    return fonts.file("font.ini");
  }
  // The one cache file there is, or "".
  std::string cache_file() const {
    std::string found;
    // Keeps the last entry seen; callers rely on the folder holding just one file.
    for (const auto &entry : std::filesystem::directory_iterator(cache.path() + "/marblo")) found = entry.path();
    return found;
  }
  Bytes cache_bytes() const {
    Bytes bytes;
    EXPECT_TRUE(q7f_read_file_bytes(cache_file().c_str(), 1u << 30, &bytes));
    return bytes;
  }
  q7f_test::TempDir cache, fonts;

 private:
  std::string saved_cache_home_;
};

// The size defaults to 12, matching the size that the direct cache loads in this file pass.
auto *load(const std::string &path, int size = 12) {
  return static_cast<Q7F_GENERATED_FONT *>(q7f_load_font_data(path.c_str(), Q7F_FONT_TYPE_Q7F, size, 0));
}

void expect_same_sheet(Q7F_GENERATED_FONT *a, Q7F_GENERATED_FONT *b) {
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  for (int c = 0; c < Q7F_FONT_GLYPHS; c++) {
    const Q7F_FONT_GLYPH &x = a->glyph[c], &y = b->glyph[c];
    // Placement and ink box of every glyph must match exactly; the second font's bitmap need only
    // exist, since pixels are compared through the whole sheet below.
    ASSERT_EQ((std::array{x.x, x.y, x.width, x.height, x.ink_x, x.ink_y, x.ink_width, x.ink_height}),
              (std::array{y.x, y.y, y.width, y.height, y.ink_x, y.ink_y, y.ink_width, y.ink_height}))
        << "glyph " << c;
    ASSERT_NE(y.bitmap, nullptr);
  }
  EXPECT_FLOAT_EQ(a->scale, b->scale);
  EXPECT_FLOAT_EQ(a->outline, b->outline);
  EXPECT_FLOAT_EQ(a->size_multiplier, b->size_multiplier);
  EXPECT_TRUE(q7f_test::pixels_of(a->sheet) == q7f_test::pixels_of(b->sheet));
}

ino_t inode(const std::string &path) {
  struct stat info {};
  // Returns 0 when stat fails. A file replaced by a rename gets a new inode, so an unchanged inode
  // shows the file was read, not written again.
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

void put_u32(Bytes *bytes, size_t at, uint32_t value) {
  // Little-endian, the byte order in which the key is read back from the file.
  for (int i = 0; i < 4; i++) (*bytes)[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Writes the hash over the changed bytes, as a file saved that way would have.
void seal(Bytes *bytes) {
  // The hash covers every byte but its own 8 and is stored little-endian, so a changed field
  // passes the hash check and reaches the checks behind it.
  const uint64_t hash = q7f_hash_bytes(bytes->data(), bytes->size() - HASH);
  for (int i = 0; i < 8; i++) (*bytes)[bytes->size() - HASH + i] = static_cast<unsigned char>(hash >> (8 * i));
}

TEST_F(FontCache, SheetReadFromTheCacheIsTheOneGenerated) {
  // Covers a TrueType font with a size multiplier, one with an outline, an outline colour and a
  // scale, and a bitmap font with an outline.
  const char *definitions[] = {
      "filename = dot.ttf\nsize_multiplier = 2\n",
      "filename = dot.ttf\noutline = 1.5\noutline_color = #ff0000\nscale = 0.75\n",
      "filename = grid.png\noutline = 0.5\noutline_color = #00ff00\n",
  };
  for (const char *text : definitions) {
    SCOPED_TRACE(text);
    const std::string path = definition(text);
    Q7F_GENERATED_FONT *generated = load(path);
    const std::string file = cache_file();
    ASSERT_FALSE(file.empty());
    Q7F_GENERATED_FONT *cached = load(path);
    // Read, not made and saved again: the file is still the same one.
    EXPECT_EQ(inode(file), inode(cache_file()));
    expect_same_sheet(generated, cached);
    destroy_font_old(generated);
    destroy_font_old(cached);
  }
}

TEST_F(FontCache, DamagedForeignOrOtherKeyFilesAreIgnoredAndMadeAgain) {
  const std::string path = definition("filename = grid.png\noutline = 1\n");
  Q7F_GENERATED_FONT *reference = load(path);
  const std::string file = cache_file();
  const std::string name = std::filesystem::path(file).filename();
  const Bytes good = cache_bytes();
  uint64_t key = 0;
  // The key is the 8 bytes at offset 12, read little-endian, and is passed to the direct loads so
  // that they check files against this font.
  for (int i = 0; i < 8; i++) key |= static_cast<uint64_t>(good[12 + i]) << (8 * i);
  // A sheet for another size, saved under this font's name.
  destroy_font_old(load(path, 13));
  // The size-13 file is read into other_key and then deleted, leaving the folder with one file
  // again.
  Bytes other_key;
  for (const auto &entry : std::filesystem::directory_iterator(cache.path() + "/marblo")) {
    if (entry.path() == file) continue;
    ASSERT_TRUE(q7f_read_file_bytes(entry.path().c_str(), 1u << 30, &other_key));
    std::filesystem::remove(entry.path());
  }
  ASSERT_FALSE(other_key.empty());
  Bytes png;
  ASSERT_TRUE(q7f_read_file_bytes(fonts.file("grid.png").c_str(), 1u << 20, &png));

  struct Case {
    const char *name;
    std::function<Bytes(Bytes)> damage;
  };
  // Each case overwrites the file and a direct load must refuse it. The cases that seal their
  // bytes keep the hash valid so that the version, size and glyph checks are what reject them;
  // 0xFFFFFFF0 as a signed 32-bit x is -16.
  const Case cases[] = {
      {"empty", [](Bytes) { return Bytes{}; }},
      {"truncated to the header", [](Bytes b) { return Bytes(b.begin(), b.begin() + HEADER); }},
      {"last byte cut", [](Bytes b) { return Bytes(b.begin(), b.end() - 1); }},
      {"a pixel flipped", [](Bytes b) { b[HEADER + TABLE + 40] ^= 0x10; return b; }},
      {"text", [](Bytes) { return Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'h', 'e', 'e', 't'}; }},
      {"a PNG image", [&](Bytes) { return png; }},
      {"another font's sheet", [&](Bytes) { return other_key; }},
      {"another format version", [](Bytes b) { put_u32(&b, 8, 99); seal(&b); return b; }},
      {"a sheet of a billion pixels", [](Bytes b) { put_u32(&b, SIZE_FIELD, 1u << 30); seal(&b); return b; }},
      {"a sheet too small for its glyphs", [](Bytes b) { put_u32(&b, SIZE_FIELD, 16); seal(&b); return b; }},
      {"a glyph left of the sheet", [](Bytes b) { put_u32(&b, HEADER + 65 * 32, 0xFFFFFFF0u); seal(&b); return b; }},
      {"ink wider than its cell", [](Bytes b) { put_u32(&b, HEADER + 65 * 32 + 24, 5000); seal(&b); return b; }},
      {"bytes after the pixels", [](Bytes b) { b.insert(b.end() - HASH, 4, 0); seal(&b); return b; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(q7f_write_cache_file(name.c_str(), c.damage(good)));
    EXPECT_EQ(_q7f_load_cached_font(name.c_str(), key, fonts.file("grid.png").c_str(), 12, 1.0f, 1.0f), nullptr);
  }
  // A load finds the last of them unusable, makes the sheet again and saves
  // it whole over the damaged file.
  Q7F_GENERATED_FONT *font = load(path);
  expect_same_sheet(reference, font);
  EXPECT_TRUE(cache_bytes() == good);
  destroy_font_old(font);
  // And the untouched file is read as it is.
  EXPECT_NE(font = _q7f_load_cached_font(name.c_str(), key, fonts.file("grid.png").c_str(), 12, 1.0f, 1.0f), nullptr);
  expect_same_sheet(reference, font);
  destroy_font_old(font);
  destroy_font_old(reference);
}

TEST_F(FontCache, ChangedDefinitionOrSourceFontMakesANewSheet) {
  struct Case {
    const char *name;
    const char *text;  // the definition afterwards
    int cell_w, cell_h, grey;  // the source font afterwards
  };
  constexpr const char *BEFORE = "filename = grid.png\noutline = 1\n";
  // Each case restores the 8 by 16 font and BEFORE, then changes one thing. The source font case
  // keeps the definition text, so only the font file itself tells the cached sheet is stale.
  constexpr Case cases[] = {
      {"outline", "filename = grid.png\noutline = 2\n", 8, 16, 255},
      {"outline colour", "filename = grid.png\noutline = 1\noutline_color = #0000ff\n", 8, 16, 255},
      {"source font", BEFORE, 6, 10, 200},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(q7f_test::write_bitmap_font(fonts.file("grid.png"), 8, 16));
    const std::string path = definition(BEFORE);
    Q7F_GENERATED_FONT *old = load(path);
    ASSERT_NE(old, nullptr);
    const Pixels old_sheet = q7f_test::pixels_of(old->sheet);
    destroy_font_old(old);
    const Bytes before = cache_bytes();
    definition(c.text);
    ASSERT_TRUE(q7f_test::write_bitmap_font(fonts.file("grid.png"), c.cell_w, c.cell_h, c.grey));
    // The old sheet is not used; the new one is saved in its place.
    Q7F_GENERATED_FONT *font = load(path);
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(cache_bytes() == before);
    EXPECT_FALSE(q7f_test::pixels_of(font->sheet) == old_sheet);
    destroy_font_old(font);
  }
}

TEST_F(FontCache, WritersRacingOnOneFileNeverLeaveHalfOfIt) {
  const std::string path = definition("filename = grid.png\noutline = 1\n");
  Q7F_GENERATED_FONT *reference = load(path);
  const Bytes good = cache_bytes();
  const std::string name = std::filesystem::path(cache_file()).filename();
  std::atomic<bool> writing{true};
  std::atomic<int> partial_reads{0};
  std::thread reader([&] {
    while (writing) {
      Bytes seen;
      // All writers write the same bytes, so a successful read that differs can only be a
      // half-written file.
      if (q7f_read_cache_file(name.c_str(), 1u << 30, &seen) && seen != good) partial_reads++;
    }
  });
  auto writer = [&] {
    // Two threads replace the same file 40 times each while the reader keeps reading it.
    for (int i = 0; i < 40; i++) EXPECT_TRUE(q7f_write_cache_file(name.c_str(), good));
  };
  std::thread first(writer), second(writer);
  first.join();
  second.join();
  writing = false;
  reader.join();
  EXPECT_EQ(partial_reads, 0);
  // No temporary file left beside it, and the sheet loads from it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache.path() + "/marblo"),
                          std::filesystem::directory_iterator()), 1);
  const ino_t written = inode(cache_file());
  Q7F_GENERATED_FONT *font = load(path);
  // The load takes the sheet from the raced file instead of writing it again.
  EXPECT_EQ(inode(cache_file()), written);
  expect_same_sheet(reference, font);
  destroy_font_old(font);
  destroy_font_old(reference);
}

TEST_F(FontCache, ReplacementsLeftByKilledWritersAreClearedOnceStale) {
  namespace fs = std::filesystem;
  struct Case {
    const char *name;
    int age_seconds;
    bool folder, cleared;
  };
  // Only a sheet name followed by a dot and a six-character suffix of letters and digits, older
  // than the threshold, is cleared; 30 seconds is too young and 120 is old enough. A
  // five-character suffix, a dash in the suffix, another base name, an empty base name and a
  // folder are all kept.
  const Case cases[] = {
      {"glyphs-0123456789abcdef.aZ09xY", 120, false, true},
      {"glyphs-0123456789abcdef.bZ09xY", 30, false, false},  // a writer may be at work on it
      {"glyphs-0123456789abcdef", 120, false, false},        // a sheet itself
      {"glyphs-0123456789abcdef.aZ09x", 120, false, false},
      {"glyphs-0123456789abcdef.aZ-9xY", 120, false, false},
      {"notes.old.aZ09xY", 120, false, false},
      {".aZ09xY", 120, false, false},
      {"glyphs-0123456789abcdef.cZ09xY", 120, true, false},
  };
  const std::string folder = cache.path() + "/marblo";
  ASSERT_TRUE(fs::create_directory(folder));
  for (const Case &c : cases) {
    const std::string path = folder + "/" + c.name;
    ASSERT_TRUE(c.folder ? fs::create_directory(path) : q7f_test::write_file(path, "x"));
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(c.age_seconds));
  }
  // The stale files are expected to be gone once this call returns the folder's path.
  ASSERT_EQ(q7f_cache_folder(), folder);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::exists(folder + "/" + c.name), !c.cleared);
  }
}

TEST_F(FontCache, WithoutAUsableCacheFolderFontsStillLoad) {
  ASSERT_TRUE(q7f_test::write_file(cache.file("a file"), "x"));
  // A plain file where the package's cache folder would go, so that the folder cannot be made.
  ASSERT_TRUE(q7f_test::write_file(cache.file("marblo"), "not a folder"));
  struct Case {
    const char *name;
    std::string cache_home, home;
  };
  const Case cases[] = {
      {"cache home is a file", cache.file("a file"), cache.path()},
      {"the package's folder is a file", cache.path(), cache.path()},
      {"no cache home and no home", "", ""},
      {"relative cache home, home a file", "relative", cache.file("a file")},
  };
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    setenv("XDG_CACHE_HOME", c.cache_home.c_str(), 1);
    setenv("HOME", c.home.c_str(), 1);
    // An empty path means no cache folder, and writes to the cache then fail.
    EXPECT_EQ(q7f_cache_folder(), "");
    EXPECT_FALSE(q7f_write_cache_file("glyphs", {1, 2, 3}));
  }
  // Generated as ever, only not kept.
  Q7F_GENERATED_FONT *font = load(definition("filename = grid.png\n"));
  EXPECT_NE(font, nullptr);
  destroy_font_old(font);
  setenv("HOME", home.c_str(), 1);
  // The file in the folder's place is left untouched by the failed writes and the load.
  EXPECT_EQ(q7f_test::read_file(cache.file("marblo")), "not a folder");
}

}  // namespace
