// Platform shims: opening an address leaves no process behind, and the
// legacy text conversion.
#include "q7f/platform.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/framework.h"

namespace fs = std::filesystem;

namespace {

// Children of this process, finished or not, as /proc lists them.
int child_processes() {
  int children = 0;
  const std::string parent = std::to_string(getpid());
  for (const fs::directory_entry &entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, name, state, ppid;
    // The name is in parentheses and has no spaces for the opener.
    if (stat >> pid >> name >> state >> ppid && ppid == parent) children++;
  }
  return children;
}

TEST(OpenUrl, TheOpenerIsReapedOnceItEnds) {
  q7f_test::TempDir dir;
  std::string opener = dir.file("xdg-open");
  ASSERT_TRUE(q7f_test::write_file(opener, "#!/bin/sh\nexit 0\n"));
  fs::permissions(opener, fs::perms::owner_all);
  const char *old_path = std::getenv("PATH");
  std::string saved = old_path ? old_path : "";
  setenv("PATH", (dir.path() + ":" + saved).c_str(), 1);

  for (int i = 0; i < 3; i++) EXPECT_TRUE(q7f_open_url("http://127.0.0.1:9/")) << i;
  EXPECT_FALSE(q7f_open_url(""));
  setenv("PATH", saved.c_str(), 1);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (child_processes() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(child_processes(), 0) << "finished openers stay as zombies";
}

}  // namespace
