// File and path helpers and the two stream encodings.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_memfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "q7f/extras/collision.h"
#include "q7f/core/file.h"
#include "q7f/extras/tilemap.h"
#include "q7f/extras/vector.h"
#include "support/framework.h"

namespace {

class FileTest : public testing::Test {
 protected:
  // Allegro is initialised once for the whole suite before any test uses its file routines.
  static void SetUpTestSuite() { al_init(); }
};

// The filename is the part after the last '/' or '\\', and it is null when the path ends in a
// separator. The extension starts at the last '.'. With no '.', the whole path comes back, as
// "noperiod" and "ends/with/" show.
TEST_F(FileTest, PathPartsAreFoundFromTheEnd) {
  struct Case {
    const char *path;
    const char *filename;  // null: none
    const char *extension;
  };
  constexpr Case cases[] = {
      {"data/fonts/kongtext_1x.ini", "kongtext_1x.ini", ".ini"},
      {"archive.tar.gz", "archive.tar.gz", ".gz"},
      {"noperiod", "noperiod", "noperiod"},
      {"folder\\name.png", "name.png", ".png"},
      {"ends/with/", nullptr, "ends/with/"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    const char *filename = q7f_get_path_filename(c.path);
    if (c.filename) {
      ASSERT_NE(filename, nullptr);
      EXPECT_STREQ(filename, c.filename);
    } else {
      EXPECT_EQ(filename, nullptr);
    }
    EXPECT_STREQ(q7f_get_path_extension(c.path), c.extension);
  }
}

TEST_F(FileTest, FloatIsALengthByteAndItsText) {
  char buffer[64] = {};
  ALLEGRO_FILE *file = al_open_memfile(buffer, sizeof buffer, "rw");
  ASSERT_TRUE(q7f_fwrite_float(file, 1.5f));
  // A float is stored as a length byte followed by its text with six decimals. For 1.5 that is the
  // byte 8, then the eight characters "1.500000".
  EXPECT_EQ(buffer[0], 8);
  EXPECT_EQ(std::string(buffer + 1, 8), "1.500000");
  // Rewinding the memfile lets the same bytes be read back as 1.5.
  al_fseek(file, 0, ALLEGRO_SEEK_SET);
  EXPECT_FLOAT_EQ(q7f_fread_float(file), 1.5f);
  // No loader takes "nan" or "inf" back, so they are never written.
  for (float odd : {std::nanf(""), INFINITY, -INFINITY}) {
    SCOPED_TRACE(odd);
    al_fseek(file, 0, ALLEGRO_SEEK_SET);
    // NaN and both infinities are refused with false.
    EXPECT_FALSE(q7f_fwrite_float(file, odd));
  }
  al_fclose(file);
}

TEST_F(FileTest, SavedFilesAreWholeOrUntouched) {
  q7f_test::TempDir dir;
  const std::string path = dir.file("kept.bin");
  // Builds a writer that puts text into the file and then reports the given result. A false result
  // stands for a writer that fails after writing.
  auto writes = [](const char *text, bool result) {
    return [text, result](ALLEGRO_FILE *file) { return al_fputs(file, text) >= 0 && result; };
  };
  // The mode argument sets the permissions of a newly created file. A later save without it keeps
  // whatever mode the file then has.
  ASSERT_TRUE(q7f_save_file(path.c_str(), writes("first", true), 0600));
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0600));
  std::filesystem::permissions(path, std::filesystem::perms(0640));
  ASSERT_TRUE(q7f_save_file(path.c_str(), writes("second", true)));
  EXPECT_EQ(q7f_test::read_file(path), "second");
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640)) << "a saved file keeps its mode";
  // This writer writes "third" but reports false, so the save fails and the file keeps "second".
  // The save into a folder that does not exist fails too.
  EXPECT_FALSE(q7f_save_file(path.c_str(), writes("third", false)));
  EXPECT_FALSE(q7f_save_file(dir.file("no/such/folder").c_str(), writes("fourth", true)));
  EXPECT_EQ(q7f_test::read_file(path), "second");
  // Exactly one entry remains in the folder, so neither failed save left a temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file is left";
}

// A save that fails must not cost the file it would have replaced, whichever
// of the framework's formats it writes.
TEST_F(FileTest, EverySaverKeepsTheOldFileWhenASaveFails) {
  // Each object is spoiled with one value no loader reads back, such as NaN, infinity or a zero
  // size, so every saver must refuse it.
  Q7F_VECTOR_OBJECT *object = q7f_create_vector_object();
  q7f_add_vector_segment(object, std::nanf(""), 0, 0, 1, 1, 0, al_map_rgb(1, 2, 3), 1);
  Q7F_VECTOR_FONT *font = q7f_create_vector_font();
  Q7F_VECTOR_OBJECT *letter = q7f_create_vector_object();
  q7f_add_vector_segment(letter, 0, 0, 0, 1, 1, 0, al_map_rgb(1, 2, 3), 1);
  q7f_add_vector_character(font, 'A', letter, INFINITY);
  Q7F_TILESET *tileset = q7f_create_tileset(16, 16);
  tileset->width = 0;  // no loader takes a tile size of 0 back
  Q7F_TILEMAP *tilemap = q7f_create_tilemap(2, 2, 1);
  tilemap->layer[0]->x = INFINITY;
  Q7F_COLLISION_TILEMAP *map = q7f_create_collision_tilemap(2, 2, 16, 16);
  map->tile_width = 0;
  Q7F_COLLISION_OBJECT *body = q7f_create_collision_object(0, 0, 32, 32, 32, 32, 0);
  body->left.point[0].x = std::nanf("");
  struct Case {
    const char *what;
    std::function<bool(const char *)> save;
  };
  const Case cases[] = {
      {"vector object", [&](const char *path) { return q7f_save_vector_object(object, path); }},
      {"vector font", [&](const char *path) { return q7f_save_vector_font(font, path); }},
      {"tileset", [&](const char *path) { return q7f_save_tileset(tileset, path); }},
      {"tilemap", [&](const char *path) { return q7f_save_tilemap(tilemap, path); }},
      {"collision map", [&](const char *path) { return q7f_save_collision_tilemap(map, path); }},
      {"collision object", [&](const char *path) { return q7f_save_collision_object(body, path); }},
  };
  q7f_test::TempDir dir;
  const std::string path = dir.file("kept.bin");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(q7f_test::write_file(path, "the previous file"));
    EXPECT_FALSE(c.save(path.c_str()));
    EXPECT_EQ(q7f_test::read_file(path), "the previous file");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file is left";
  }
  // The two widths set to 0 are put back to 16 before the objects are destroyed.
  tileset->width = 16;
  map->tile_width = 16;
  q7f_destroy_vector_object(object);
  q7f_destroy_vector_font(font);
  q7f_destroy_tileset(tileset);
  q7f_destroy_tilemap(tilemap);
  q7f_destroy_collision_tilemap(map);
  q7f_destroy_collision_object(body);
}

TEST_F(FileTest, StringsRoundTripAndBadLengthsGiveNull) {
  char buffer[64] = {};
  ALLEGRO_FILE *file = al_open_memfile(buffer, sizeof buffer, "rw");
  ASSERT_TRUE(q7f_save_string_f(file, "marble"));
  ASSERT_TRUE(q7f_save_string_f(file, nullptr));
  // The length prefix is two bytes, low byte first: "marble" starts with 6 then 0.
  EXPECT_EQ(buffer[0], 6);
  EXPECT_EQ(buffer[1], 0);
  al_fseek(file, 0, ALLEGRO_SEEK_SET);
  char *text = q7f_load_string_f(file);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "marble");
  std::free(text);
  text = q7f_load_string_f(file);
  ASSERT_NE(text, nullptr);
  // A string saved as null loads back as an empty string, not as null.
  EXPECT_STREQ(text, "");
  std::free(text);
  al_fclose(file);

  // A negative length and a length past the end of the stream.
  const unsigned char broken[][4] = {{0xFF, 0xFF, 'a', 'b'}, {0x10, 0x00, 'a', 'b'}};
  for (const auto &bytes : broken) {
    unsigned char copy[4];
    // al_open_memfile takes a non-const buffer, so the const bytes are copied first.
    std::memcpy(copy, bytes, sizeof copy);
    ALLEGRO_FILE *in = al_open_memfile(copy, sizeof copy, "r");
    EXPECT_EQ(q7f_load_string_f(in), nullptr);
    al_fclose(in);
  }
}

TEST_F(FileTest, HelpersReadCopyAndRemoveFiles) {
  q7f_test::TempDir dir;
  ASSERT_TRUE(q7f_test::write_file(dir.file("a.bin"), std::string("\x01\x02\xff", 3)));
  // The checksum is the sum of the bytes as unsigned values: 1 + 2 + 255 = 258. A missing file
  // gives 0, and so does its size.
  EXPECT_EQ(q7f_checksum_file(dir.file("a.bin").c_str()), 1 + 2 + 255);
  EXPECT_EQ(q7f_checksum_file(dir.file("missing").c_str()), 0);
  EXPECT_EQ(q7f_file_size(dir.file("a.bin").c_str()), 3);
  EXPECT_EQ(q7f_file_size(dir.file("missing").c_str()), 0);
  EXPECT_GT(q7f_get_file_mtime(dir.file("a.bin").c_str()), 0);

  EXPECT_TRUE(q7f_copy_file(dir.file("a.bin").c_str(), dir.file("b.bin").c_str()));
  EXPECT_EQ(q7f_test::read_file(dir.file("b.bin")), q7f_test::read_file(dir.file("a.bin")));
  EXPECT_FALSE(q7f_copy_file(dir.file("missing").c_str(), dir.file("c.bin").c_str()));

  char name[1024];
  ASSERT_NE(q7f_get_filename(dir.path().c_str(), "a.bin", name, sizeof name), nullptr);
  EXPECT_EQ(std::string(name), dir.file("a.bin"));
  // A 4-byte buffer cannot hold the joined path, so the call returns null instead of a cut-off
  // name.
  EXPECT_EQ(q7f_get_filename(dir.path().c_str(), "a.bin", name, 4), nullptr);
  ALLEGRO_FILE *file = q7f_open_file(dir.path().c_str(), "a.bin", "rb");
  ASSERT_NE(file, nullptr);
  al_fclose(file);
}

// Scan callback: data points at two counters, with files counted at index 0 and folders at index
// 1.
void count(const char *, bool is_folder, void *data) {
  auto *counts = static_cast<int *>(data);
  counts[is_folder ? 1 : 0]++;
}

// The tree holds four files and the folders a, a/b, a/b/c and d. That gives four of each, and the
// root itself is not reported.
TEST_F(FileTest, ScanWalksDepthFirstAndRemoveDeletesEverything) {
  q7f_test::TempDir dir;
  std::string root = dir.file("tree");
  std::filesystem::create_directories(root + "/a/b/c");
  std::filesystem::create_directories(root + "/d");
  for (const char *file : {"/x", "/a/y", "/a/b/z", "/a/b/c/w"}) q7f_test::write_file(root + file, "1");

  int counts[2] = {};
  EXPECT_TRUE(q7f_scan_files(root.c_str(), count, false, counts));
  EXPECT_EQ(counts[0], 4);
  EXPECT_EQ(counts[1], 4);
  // A root that does not exist makes the scan return false.
  EXPECT_FALSE(q7f_scan_files((root + "/missing").c_str(), count, false, counts));

  q7f_remove_directory(root.c_str());
  EXPECT_FALSE(std::filesystem::exists(root));
}

// Links are reported as files and are not descended into. Removing the tree deletes the links
// themselves, not what they point to.
TEST_F(FileTest, LinksAreNeverFollowed) {
  q7f_test::TempDir dir;
  std::string root = dir.file("tree"), outside = dir.file("outside");
  std::filesystem::create_directories(root + "/a");
  std::filesystem::create_directories(outside);
  q7f_test::write_file(outside + "/keep", "1");
  q7f_test::write_file(root + "/a/x", "1");
  std::filesystem::create_directory_symlink(outside, root + "/a/folder_link");
  std::filesystem::create_symlink(outside + "/keep", root + "/file_link");

  int counts[2] = {};
  EXPECT_TRUE(q7f_scan_files(root.c_str(), count, false, counts));
  EXPECT_EQ(counts[0], 3) << "x and both links, as files";
  EXPECT_EQ(counts[1], 1) << "only a";

  q7f_remove_directory(root.c_str());
  EXPECT_FALSE(std::filesystem::exists(root));
  EXPECT_TRUE(std::filesystem::exists(outside + "/keep")) << "nothing outside the tree is deleted";

  // A link given as the folder to remove is itself removed, and the folder it points to is left
  // alone.
  std::filesystem::create_directory_symlink(outside, dir.file("root_link"));
  q7f_remove_directory(dir.file("root_link").c_str());
  EXPECT_FALSE(std::filesystem::is_symlink(dir.file("root_link")));
  EXPECT_TRUE(std::filesystem::exists(outside + "/keep")) << "a link given as the folder goes itself";
}

TEST_F(FileTest, APathTooLongIsRefusedNotCut) {
  q7f_test::TempDir dir;
  std::string root = dir.file("tree");
  std::filesystem::create_directories(root + "/victim");
  q7f_test::write_file(root + "/keep", "1");
  // Cut to 1023 bytes this would end in "/" and name the tree itself.
  std::string long_path = root + std::string(1023 - root.size(), '/') + "victim";
  int counts[2] = {};
  EXPECT_FALSE(q7f_scan_files(long_path.c_str(), count, false, counts));
  // Because the path is refused, removal deletes nothing, and the tree's keep file survives.
  q7f_remove_directory(long_path.c_str());
  EXPECT_TRUE(std::filesystem::exists(root + "/keep"));
}

TEST_F(FileTest, CopyingReportsAWriteThatFails) {
  q7f_test::TempDir dir;
  // The 64 KiB source is used because /dev/full opens without complaint but rejects every write
  // for lack of space. Only a copy that checks its writes can report that.
  ASSERT_TRUE(q7f_test::write_file(dir.file("a.bin"), std::string(64 * 1024, 'm')));
  struct Case {
    std::string to;
    bool copied;
  };
  const Case cases[] = {
      {dir.file("b.bin"), true},
      {"/dev/full", false},
      {dir.file("no/such/folder/b.bin"), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.to);
    EXPECT_EQ(q7f_copy_file(dir.file("a.bin").c_str(), c.to.c_str()), c.copied);
  }
}

// A 3-4-5 triangle: the points differ by 3 across and 4 down, so the distance is 5.
TEST(Distance, IsTheStraightLine) { EXPECT_FLOAT_EQ(q7f_distance(1, 2, 4, 6), 5.0f); }

}  // namespace
