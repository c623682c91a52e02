// Test helpers for code that needs the framework running: start it on the
// virtual display and tear it down again, and temporary folders.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "q7f/q7f.h"

namespace q7f_test {

// The flags the game passes, less the devices that a test must not depend on.
inline constexpr unsigned WINDOWED_FLAGS = Q7F_USE_KEYBOARD | Q7F_USE_MOUSE | Q7F_FORCE_ASPECT;

// Starts the framework with a 540 x 520 virtual display unless told otherwise.
bool start_framework(unsigned flags = WINDOWED_FLAGS, int width = 540, int height = 520,
                     Q7F_APP_PROC logic = nullptr, Q7F_APP_PROC render = nullptr, void *data = nullptr);
// Tears the framework down and clears what a test may have left behind.
void stop_framework();

// The full name of "settings.ini" in this process's private HOME.
std::string settings_file();
// The full name of "user_data.ini" in this process's private HOME.
std::string user_data_file();
// Replaces "settings.ini" with this text before the framework starts.
bool write_settings(const std::string &text);

// Brings the framework up for each test of a suite and down after it.
class FrameworkTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(start_framework(flags())); }
  void TearDown() override { stop_framework(); }
  virtual unsigned flags() const { return WINDOWED_FLAGS; }
};

// A folder removed with everything in it when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  // The path of a file inside the folder.
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes text to a file; false when it cannot be written.
bool write_file(const std::string &path, const std::string &text);
// The whole file, or an empty text when it cannot be read.
std::string read_file(const std::string &path);

}  // namespace q7f_test
