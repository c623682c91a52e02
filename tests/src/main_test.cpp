// The marblo program as a player starts it: it opens its window on a screen
// with a window manager, and the window's close button ends it cleanly with
// the settings written.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/framework.h"
#include "support/x11.h"

extern char **environ;

namespace {

const bool screen_ready = q7f_test::start_private_screen_with_window_manager();

std::string program() {
  const char *folder = std::getenv("MARBLO_BINARY_DIR");
  return std::string(folder ? folder : ".") + "/marblo";
}

// Waits for the process to end; -1 when it is still running after the time,
// and then it is killed if asked.
int wait_for_exit(pid_t pid, std::chrono::seconds limit, bool kill_late) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (kill_late) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return -1;
}

unsigned long wait_for_window(const std::string &title, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (unsigned long window = q7f_test::find_window(title)) return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

TEST(Program, TheCloseButtonEndsItAndTheSettingsAreWritten) {
  ASSERT_TRUE(screen_ready);
  std::string settings = q7f_test::settings_file();
  std::remove(settings.c_str());

  std::string path = program();
  char *argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
  unsigned long window = wait_for_window("Marblo", std::chrono::seconds(20));
  ASSERT_NE(window, 0u);
  // A click that lands while the window is still settling may be lost, so
  // click again, as a player would.
  int status = -1;
  for (int i = 0; i < 10 && status < 0; i++) {
    ASSERT_TRUE(q7f_test::close_window(window));
    status = wait_for_exit(pid, std::chrono::seconds(2), i == 9);
  }
  EXPECT_EQ(status, 0);

  std::string text = q7f_test::read_file(settings);
  EXPECT_NE(text.find("window_pos_x"), std::string::npos) << text;
  EXPECT_NE(text.find("window_pos_y"), std::string::npos) << text;
}

}  // namespace
