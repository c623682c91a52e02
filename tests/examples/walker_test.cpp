// The walker example as a user runs it, on a screen with a window manager:
// held arrow keys walk Pip over the hill, and it ends standing on the ground
// that the example's own collision map describes.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "examples/walker_data.h"
#include "q7f/collision.h"
#include "support/framework.h"
#include "support/x11.h"

extern char **environ;

namespace {

const bool screen_ready = q7f_test::start_private_screen_with_window_manager();

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string binary_dir() {
  const char *folder = std::getenv("MARBLO_BINARY_DIR");
  return folder ? folder : ".";
}

bool run(std::vector<std::string> words) {
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The example in its own process, its output collected through a pipe. The
// sanitizers' leak check is left to the unit tests: the example's graphics
// and input drivers leave records that only a slow full stack walk tells
// apart from ours.
class Example {
 public:
  Example() {
    std::string path = binary_dir() + "/examples/walker";
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char *> variables;
    static std::string no_leak_check = "ASAN_OPTIONS=detect_leaks=0";
    for (char **variable = environ; *variable; ++variable) {
      if (std::string(*variable).rfind("ASAN_OPTIONS=", 0) != 0) variables.push_back(*variable);
    }
    variables.push_back(no_leak_check.data());
    variables.push_back(nullptr);
    char *argv[] = {path.data(), nullptr};
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, variables.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    output_ = fds[0];
  }
  ~Example() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }
  Example(const Example &) = delete;
  Example &operator=(const Example &) = delete;

  unsigned long window() {
    for (auto deadline = Clock::now() + 30s; pid_ > 0 && Clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
      if (unsigned long window = q7f_test::find_window("Walker")) return window;
    }
    return 0;
  }

  // Waits for the end and returns everything printed, or "" when it did not end.
  std::string finish(std::chrono::seconds limit) {
    for (auto deadline = Clock::now() + limit; Clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = read(output_, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
        return text;
      }
    }
    return "";
  }

 private:
  pid_t pid_ = 0;
  int output_ = -1;
};

struct Position {
  float x = 0, y = 0;
  bool found = false;
};

// The position on the last line that starts with the label.
Position last_position(const std::string &output, const std::string &label) {
  Position p;
  size_t at = output.rfind(label + ": x ");
  if (at != std::string::npos) p.found = std::sscanf(output.c_str() + at + label.size(), ": x %f y %f", &p.x, &p.y) == 2;
  return p;
}

TEST(WalkerExample, HeldKeysWalkPipOverTheHillAndItEndsOnTheGround) {
  ASSERT_TRUE(screen_ready);
  Example example;
  unsigned long window = example.window();
  ASSERT_NE(window, 0u);
  std::string id = std::to_string(window);
  // Pip starts in the air and lands first.
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(run({"xdotool", "windowfocus", "--sync", id}));
  ASSERT_TRUE(run({"xdotool", "keydown", "Right"}));
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(run({"xdotool", "keyup", "Right"}));
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(run({"xdotool", "key", "Escape"}));
  std::string output = example.finish(10s);
  ASSERT_FALSE(output.empty()) << "the example did not end";

  Position start = last_position(output, "start"), end = last_position(output, "end");
  ASSERT_TRUE(start.found) << output;
  ASSERT_TRUE(end.found) << output;
  // Three seconds at a pixel and a half a tick, less what starting and
  // stopping the key take: well past the slope at x 128.
  EXPECT_GT(end.x - start.x, 160) << output;
  EXPECT_NE(output.find("on the ground\n", output.rfind("end: ")), std::string::npos) << output;

  // The example's own collision map agrees that Pip stands there.
  std::string map_path = binary_dir() + "/examples/" + walker_map::DATA_FOLDER + "/" + walker_map::COLLISION_FILE;
  std::unique_ptr<Q7F_COLLISION_TILEMAP, void (*)(Q7F_COLLISION_TILEMAP *)> map(
      q7f_load_collision_tilemap(map_path.c_str()), q7f_destroy_collision_tilemap);
  ASSERT_NE(map, nullptr) << map_path;
  std::unique_ptr<Q7F_COLLISION_OBJECT, void (*)(Q7F_COLLISION_OBJECT *)> body(
      q7f_create_collision_object(walker_map::BODY_LEFT, 0, walker_map::BODY_WIDTH, walker_map::TILE,
                                  walker_map::POINT_SPACING, walker_map::POINT_SPACING, 0),
      q7f_destroy_collision_object);
  body->x = end.x;
  body->y = end.y;
  EXPECT_NEAR(q7f_get_tilemap_walk_position(body.get(), map.get(), 1), end.y, 1.0f) << output;
}

}  // namespace
