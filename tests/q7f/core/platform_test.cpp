// Platform shims: opening an address leaves no process behind, and the
// legacy text conversion.
#include "q7f/core/platform.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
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

// Each byte is the Latin-1 character of that code: bytes from 0x80 on take
// two UTF-8 bytes, and a character that does not fit whole is left out.
TEST(WindowsText, Latin1BecomesUtf8WithinTheBuffer) {
  struct Case {
    const char *what;
    const char *text;
    int size;
    const char *expected;
  };
  constexpr Case cases[] = {
      {"plain ASCII", "Marblo 1", 16, "Marblo 1"},
      {"e acute", "caf\xe9", 16, "caf\xc3\xa9"},
      {"the first and last codes of two bytes", "\x80\xff", 16, "\xc2\x80\xc3\xbf"},
      {"cut at the buffer's end", "abcdef", 4, "abc"},
      {"a character that does not fit whole", "ab\xe9", 4, "ab"},
      {"one that just fits", "ab\xe9", 5, "ab\xc3\xa9"},
      {"room only for the terminator", "abc", 1, ""},
      {"no text", nullptr, 8, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(q7f_windows_text_to_utf8(c.text, buffer, c.size), buffer);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(buffer[c.size], 'x') << "nothing is written past size bytes";
  }
}

}  // namespace
