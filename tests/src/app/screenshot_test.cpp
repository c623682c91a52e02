// Screenshots: the pictures folder found as the desktop names it, numbering
// after the highest shot already there, and saving with the path printed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "src/main.h"
#include "src/app/screenshot.h"
#include "support/framework.h"

namespace fs = std::filesystem;

namespace {

// Each case gives the text of user-dirs.dirs and the home folder; an empty expected folder means
// no usable pictures line was found, so a default must be used.
TEST(PicturesFolder, IsReadFromUserDirsAsTheDesktopWritesIt) {
  struct Case {
    const char *name, *text, *folder;
  };
  constexpr Case cases[] = {
      {"under home", "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ann/Bilder"},
      {"absolute", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/data/pics\"\n", "/data/pics"},
      {"indented, the last line wins", "  XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/ann/B"},
      {"switched off", "XDG_PICTURES_DIR=\"$HOME/\"\n", ""},
      {"relative", "XDG_PICTURES_DIR=\"Pictures\"\n", ""},
      {"no quotes", "XDG_PICTURES_DIR=$HOME/Pictures\n", ""},
      {"glued to the variable", "XDG_PICTURES_DIR=\"$HOMEPictures\"\n", ""},
      {"commented out", "# XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", ""},
      {"empty file", "", ""},
      {"binary junk", "\x01\x02XDG_PICTURES_DIR=\"\n\"\xff", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mrb_pictures_folder_from_user_dirs(c.text, "/home/ann"), c.folder);
  }
}

// The next number is one past the highest N among files named exactly screen_N.png; for example,
// 0, 7 and 3 give 8.
TEST(ScreenshotNumber, ContinuesAfterTheHighestShotThere) {
  struct Case {
    const char *name;
    std::vector<std::string> files;
    int next;
  };
  const Case cases[] = {
      {"empty folder", {}, 0},
      {"gaps", {"screen_0.png", "screen_7.png", "screen_3.png"}, 8},
      {"other names", {"screen_x.png", "screen_2.png.bak", "screen_-4.png", "shot_9.png", "screen_.png"}, 0},
      {"absurd number", {"screen_99999999999999.png", "screen_1.png"}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    q7f_test::TempDir folder;
    // Each case gets a fresh empty folder, so files from earlier cases never count.
    for (const std::string &file : c.files) ASSERT_TRUE(q7f_test::write_file(folder.file(file), "x"));
    EXPECT_EQ(mrb_next_screenshot_number(folder.path()), c.next);
  }
  // A folder that cannot be read counts as empty and starts at 0.
  EXPECT_EQ(mrb_next_screenshot_number("/nonexistent/folder"), 0);
}

// Both paths come from the environment when the fixture is built, so HOME and XDG_CONFIG_HOME must
// be set for these tests.
class Screenshot : public q7f_test::FrameworkTest {
 protected:
  // user-dirs.dirs is removed so that later tests find the default pictures folder again.
  void TearDown() override {
    fs::remove(user_dirs_);
    FrameworkTest::TearDown();
  }
  std::string home_ = std::getenv("HOME");
  std::string user_dirs_ = std::string(std::getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs";
};

TEST_F(Screenshot, GoesIntoThePicturesFolderNumberedOnAndSaysWhere) {
  struct Case {
    const char *user_dirs;  // null: no user-dirs.dirs at all
    const char *pictures;   // below HOME
  };
  // Without a user-dirs.dirs the folder is Pictures under HOME; with one naming $HOME/Bilder, it
  // is Bilder.
  constexpr Case cases[] = {{nullptr, "/Pictures"}, {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/Bilder"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pictures);
    fs::remove(user_dirs_);
    if (c.user_dirs) {
      fs::create_directories(fs::path(user_dirs_).parent_path());
      ASSERT_TRUE(q7f_test::write_file(user_dirs_, c.user_dirs));
    }
    fs::path folder = home_ + c.pictures + "/Marblo";
    EXPECT_EQ(mrb_screenshot_folder(), folder.string());
    // The folder is emptied and made again, so the only earlier shot is the one planted below.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // A shot from an earlier run is kept, and the numbers go on after it.
    ASSERT_TRUE(q7f_test::write_file((folder / "screen_4.png").string(), "earlier"));
    // With the count at 0, the two saves that follow come out as screen_5 and screen_6, one past
    // the planted screen_4.png.
    mrb_screenshot_count = 0;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(mrb_save_screenshot());
    EXPECT_TRUE(mrb_save_screenshot());
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(q7f_test::read_file((folder / "screen_4.png").string()), "earlier");
    for (const char *name : {"screen_5.png", "screen_6.png"}) {
      EXPECT_TRUE(fs::exists(folder / name)) << name;
      EXPECT_NE(printed.find((folder / name).string()), std::string::npos) << printed;
    }
  }
}

// A regular file sits where the folder must be made, so the save can neither create the folder nor
// write into it.
TEST_F(Screenshot, AFolderThatCannotBeMadeIsReportedNotFatal) {
  fs::create_directories(fs::path(user_dirs_).parent_path());
  // A file where the folder should be.
  std::string blocked = home_ + "/blocked";
  ASSERT_TRUE(q7f_test::write_file(blocked, "a file"));
  ASSERT_TRUE(q7f_test::write_file(user_dirs_, "XDG_PICTURES_DIR=\"$HOME/blocked\"\n"));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(mrb_save_screenshot());
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Could not"), std::string::npos) << printed;
  EXPECT_EQ(q7f_test::read_file(blocked), "a file");
  // This file is removed here because TearDown only removes user-dirs.dirs.
  fs::remove(blocked);
}

}  // namespace
