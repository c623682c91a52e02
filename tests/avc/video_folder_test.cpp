// Where videos go: the XDG videos folder or ~/Videos, the program's folder
// in it, and names that never overwrite an earlier video.
#include "avc/video_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "support/framework.h"

namespace fs = std::filesystem;

namespace {

// A fresh HOME and XDG_CONFIG_HOME for each test, put back afterwards.
class VideoFolder : public testing::Test {
 protected:
  // Saves both variables, empty when unset, then points them at the fresh home and makes .config
  // so user-dirs files can be written there.
  void SetUp() override {
    for (const char *name : {"HOME", "XDG_CONFIG_HOME"}) {
      saved_[name] = std::getenv(name) ? std::getenv(name) : "";
    }
    setenv("HOME", home_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_.path() + "/.config").c_str(), 1);
    fs::create_directories(home_.path() + "/.config");
  }
  void TearDown() override {
    // A variable that was unset comes back set to an empty string.
    for (const auto &[name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }
  // user-dirs.dirs is read from XDG_CONFIG_HOME.
  void write_user_dirs(const std::string &text) {
    ASSERT_TRUE(q7f_test::write_file(home_.path() + "/.config/user-dirs.dirs", text));
  }
  q7f_test::TempDir home_;
  std::map<std::string, std::string> saved_;
};

TEST_F(VideoFolder, ComesFromTheUserDirsFileElseHomeVideos) {
  struct Case {
    const char *name;
    const char *user_dirs;  // null: no file
    std::string folder;     // below HOME unless absolute
  };
  // Only a double-quoted value that is absolute or starts with "$HOME/" is taken; anything else
  // falls back to HOME/Videos.
  const Case cases[] = {
      {"no user-dirs file", nullptr, "/Videos"},
      {"the desktop's usual line", "# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n",
       "/Filme"},
      {"an absolute folder", "XDG_VIDEOS_DIR=\"/srv/videos\"\n", "/srv/videos"},
      {"a relative folder is not trusted", "XDG_VIDEOS_DIR=\"videos\"\n", "/Videos"},
      {"an unquoted value is not trusted", "XDG_VIDEOS_DIR=$HOME/Clips\n", "/Videos"},
      {"$HOMEX is not $HOME", "XDG_VIDEOS_DIR=\"$HOMEX/a\"\n", "/Videos"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Removed before each case so no case sees the file of the one before.
    fs::remove(home_.path() + "/.config/user-dirs.dirs");
    if (c.user_dirs) write_user_dirs(c.user_dirs);
    // Only the /srv case is absolute; every other folder is appended to the temporary home.
    std::string expected = c.folder.rfind("/srv", 0) == 0 ? c.folder : home_.path() + c.folder;
    EXPECT_EQ(avc_videos_folder(), expected);
  }
}

TEST_F(VideoFolder, ReservedNamesCountUpAndNeverReplaceAVideo) {
  std::string folder = home_.path() + "/Videos/Marblo";
  std::string first = avc_reserve_video_file("Marblo", "myvideo.mp4");
  EXPECT_EQ(first, folder + "/myvideo.mp4");
  ASSERT_TRUE(q7f_test::write_file(first, "an earlier video"));
  // The second reservation skips the existing file and adds "_1" before the extension.
  EXPECT_EQ(avc_reserve_video_file("Marblo", "myvideo.mp4"), folder + "/myvideo_1.mp4");
  // Nothing was written at myvideo_1.mp4, yet the next call gets "_2", so reserving a name already
  // takes it.
  EXPECT_EQ(avc_reserve_video_file("Marblo", "myvideo.mp4"), folder + "/myvideo_2.mp4");
  EXPECT_EQ(q7f_test::read_file(first), "an earlier video");
}

TEST_F(VideoFolder, NoNameIsReservedWhereNoFolderCanBeMade) {
  struct Case {
    const char *name;
    const char *program_folder;
    const char *file;
  };
  const Case cases[] = {
      {"a file where the folder goes", "Marblo", "myvideo.mp4"},
      {"a folder name with a separator", "../Marblo", "myvideo.mp4"},
      {"a file name with a separator", "Marblo", "../myvideo.mp4"},
      {"an empty file name", "Marblo", ""},
  };
  fs::create_directories(home_.path() + "/Videos");
  // A plain file named Marblo blocks the program's folder for the first case.
  ASSERT_TRUE(q7f_test::write_file(home_.path() + "/Videos/Marblo", "not a folder"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // An empty string means no name was reserved.
    EXPECT_EQ(avc_reserve_video_file(c.program_folder, c.file), "");
  }
  // Without HOME no videos folder can be found, so no name is reserved; TearDown sets HOME back.
  unsetenv("HOME");
  EXPECT_EQ(avc_reserve_video_file("Clips", "myvideo.mp4"), "");
}

}  // namespace
