// Start-up and tear-down: per-user folders, both configuration files, the
// option table, safe saving, the data folder search and failure lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "q7f/q7f.h"
#include "support/framework.h"

namespace fs = std::filesystem;
using q7f_test::read_file;
using q7f_test::start_framework;
using q7f_test::stop_framework;
using q7f_test::write_file;

namespace {

// Where the framework keeps its files in this test's private HOME.
struct Files {
  // Copies of q7f_config_filename and q7f_user_data_filename, kept as strings so the paths stay
  // usable after stop_framework.
  std::string settings, user_data;
};

// Starts and stops the framework once, only to learn where it keeps its two files, so that a test
// can edit or remove them before its real start. A failed start fails the calling test.
Files framework_files() {
  EXPECT_TRUE(start_framework());
  Files files{q7f_config_filename, q7f_user_data_filename};
  stop_framework();
  return files;
}

TEST(Startup, FirstStartMakesTheFoldersAndQuittingWritesTheSettings) {
  Files files = framework_files();
  // Both folders are removed so that the next start has to make them again.
  fs::remove_all(fs::path(files.settings).parent_path());
  fs::remove_all(fs::path(files.user_data).parent_path());

  ASSERT_TRUE(start_framework());
  EXPECT_TRUE(fs::is_directory(fs::path(files.settings).parent_path()));
  EXPECT_TRUE(fs::is_directory(fs::path(files.user_data).parent_path()));
  EXPECT_EQ(fs::path(files.settings).filename(), "settings.ini");
  EXPECT_EQ(fs::path(files.settings).parent_path().filename(), "config");
  EXPECT_EQ(fs::path(files.user_data).filename(), "user_data.ini");
  // Option 0 is set to 1 so that the saved file can be searched for "Key 0=1"; the file is read
  // only after stop_framework.
  q7f_set_option(0, 1);
  q7f_exit();
  EXPECT_TRUE(q7f_quit);
  stop_framework();

  std::string settings = read_file(files.settings);
  EXPECT_NE(settings.find("window_pos_x"), std::string::npos);
  EXPECT_NE(settings.find("window_pos_y"), std::string::npos);
  // On writing, the key and value are expected with no spaces around the equals sign, though
  // spaced entries are accepted on reading.
  EXPECT_NE(settings.find("Key 0=1"), std::string::npos) << settings;
  EXPECT_TRUE(fs::exists(files.user_data));
}

TEST(Startup, OptionsAreReadAsNumbersAndNonNumbersReadAsZero) {
  Files files = framework_files();
  // Key 5 holds a non-number, Key 63 a negative number, and Key 7 is absent, so that zero from
  // text can be told apart from no entry.
  ASSERT_TRUE(write_file(files.settings, "[Options]\nKey 0 = 1\nKey 5 = banana\nKey 63 = -7\nKey 64 = 9\n"));
  ASSERT_TRUE(start_framework());
  EXPECT_EQ(q7f_option[0], 1);
  EXPECT_EQ(q7f_option[5], 0);
  // Set even though its value reads as 0, unlike the absent Key 7 below.
  EXPECT_TRUE(q7f_option_is_set(5));
  EXPECT_EQ(q7f_option[63], -7);
  EXPECT_FALSE(q7f_option_is_set(7));
  stop_framework();
}

TEST(Startup, AnOptionSurvivesARestartOnlyOnceSaved) {
  Files files = framework_files();
  // With the file gone, anything found in it before the save can only come from this run.
  fs::remove(files.settings);
  ASSERT_TRUE(start_framework());
  q7f_set_option(3, 42);
  EXPECT_EQ(q7f_option[3], 42);
  std::string before = read_file(files.settings);
  EXPECT_EQ(before.find("Key 3"), std::string::npos) << "nothing is written before a save";
  // Only stop_framework saves here, yet the restart reads 42, so tear-down must write the options.
  stop_framework();
  ASSERT_TRUE(start_framework());
  EXPECT_EQ(q7f_option[3], 42);
  stop_framework();
}

TEST(Startup, AMalformedFileStartsFromAnEmptyConfiguration) {
  Files files = framework_files();
  // The length is given explicitly because the text begins with a NUL byte, which would otherwise
  // end the string at once.
  ASSERT_TRUE(write_file(files.settings, std::string("\x00\xff[[[\n=\n[Options\nKey 1\n", 24)));
  ASSERT_TRUE(write_file(files.user_data, "garbage without sections = ok\n\x01\x02"));
  ASSERT_TRUE(start_framework());
  EXPECT_EQ(q7f_option[1], 0);
  stop_framework();
  // Even after a malformed file, tear-down leaves a settings file behind.
  EXPECT_TRUE(fs::exists(files.settings));
}

TEST(Startup, AFailedSaveReportsFalseAndLeavesNoTemporaryFile) {
  Files files = framework_files();
  ASSERT_TRUE(start_framework());
  EXPECT_TRUE(q7f_save_config());
  // A folder in the file's place cannot be replaced by a rename.
  fs::remove(files.settings);
  // The folder is given a child so that it is not empty; the save must then fail and take its
  // temporary file with it.
  fs::create_directories(files.settings + "/occupied");
  EXPECT_FALSE(q7f_save_config());
  size_t entries = 0;
  for (const auto &entry : fs::directory_iterator(fs::path(files.settings).parent_path())) {
    (void)entry;
    entries++;
  }
  // The temporary file written before the rename would be a second entry here.
  EXPECT_EQ(entries, 1u) << "only the folder in the way remains";
  fs::remove_all(files.settings);
  // With the folder gone, saving works again, so a failed save leaves nothing that blocks later
  // ones.
  EXPECT_TRUE(q7f_save_config());
  stop_framework();
}

TEST(Startup, SavingWithoutAConfigurationIsFalse) {
  // No framework is started, so there is no configuration to write and both saves must report
  // false.
  EXPECT_FALSE(q7f_save_config());
  EXPECT_FALSE(q7f_save_user_data());
}

TEST(Startup, SetupDirectoriesCreatesTheWholeChain) {
  q7f_test::TempDir dir;
  std::string deep = dir.file("a/b/c/d");
  q7f_setup_directories(deep.c_str());
  EXPECT_TRUE(fs::is_directory(deep));
  // A second call on an existing chain must not fail or disturb it.
  q7f_setup_directories(deep.c_str());
  EXPECT_TRUE(fs::is_directory(deep));
}

TEST(Startup, TheDataFolderIsFoundInTheWorkingDirectoryFirst) {
  q7f_test::TempDir dir;
  fs::path saved = fs::current_path();
  // The data folder is recognised by the marker file data/q7f.dat inside it.
  fs::create_directories(dir.file("data"));
  write_file(dir.file("data/q7f.dat"), "");
  fs::current_path(dir.path());
  ASSERT_TRUE(start_framework());
  EXPECT_EQ(fs::current_path(), fs::path(dir.path()));
  stop_framework();
  fs::current_path(saved);
}

TEST(Startup, TheResourcesFolderIsUsedWhenTheWorkingDirectoryHasNoData) {
  q7f_test::TempDir dir;
  fs::path saved = fs::current_path();
  // readlink does not end its result with a NUL, so the buffer starts zeroed and one byte is held
  // back.
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  fs::path resources = fs::path(self).parent_path();
  fs::path marker = resources / "data" / "q7f.dat";
  // The marker is made beside the test binary only when absent, and only then removed, so an
  // existing one is left alone.
  bool made = !fs::exists(marker);
  if (made) {
    fs::create_directories(marker.parent_path());
    write_file(marker.string(), "");
  }
  fs::current_path(dir.path());
  ASSERT_TRUE(start_framework());
  // Both paths are made canonical because the executable's path and the working directory may
  // reach the same folder through different links.
  EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(resources));
  stop_framework();
  fs::current_path(saved);
  if (made) fs::remove_all(marker.parent_path());
}

TEST(Startup, NoDisplayIsRecordedWhenAsked) {
  ASSERT_TRUE(start_framework(Q7F_NO_DISPLAY));
  EXPECT_TRUE(q7f_flags & Q7F_NO_DISPLAY);
  EXPECT_EQ(q7f_display, nullptr);
  stop_framework();
}

TEST(Startup, ATitleTooLongForItsBufferFailsStartUp) {
  const std::string title(1024, 't');
  // The pair fixes the limit: 1024 characters fail and 1023 pass, so the title and its terminator
  // must fit in 1024 bytes. stop_framework after the failure checks that tear-down copes with a
  // failed start.
  EXPECT_FALSE(q7f_initialize(title.c_str(), 540, 520, 60.0, nullptr, nullptr, Q7F_NO_DISPLAY, nullptr));
  stop_framework();
  const std::string fits(1023, 't');
  EXPECT_TRUE(q7f_initialize(fits.c_str(), 540, 520, 60.0, nullptr, nullptr, Q7F_NO_DISPLAY, nullptr));
  stop_framework();
}

using StartupDeathTest = testing::Test;

TEST(StartupDeathTest, WithoutASoundDeviceStartUpSucceedsWithoutSound) {
  // The threadsafe style runs the death test in a freshly started copy of the binary, so the child
  // does not inherit this process's state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
        bool started = start_framework(Q7F_USE_SOUND | Q7F_USE_KEYBOARD);
        bool sound = q7f_flags & Q7F_USE_SOUND;
        stop_framework();
        std::exit(started && !sound ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(StartupDeathTest, AMissingDisplayPrintsItsLineAndTearDownCopes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("DISPLAY", ":9999", 1);
        testing::internal::CaptureStdout();
        bool started = start_framework();
        stop_framework();
        std::string printed = testing::internal::GetCapturedStdout();
        std::fputs(printed.c_str(), stderr);
        std::exit(started ? 1 : 0);
      },
      testing::ExitedWithCode(0), "^(Could not initialize Allegro!|Failed to create display!)\n$");
}

}  // namespace
