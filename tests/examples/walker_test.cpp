// The walker example as a user runs it, on a screen with a window manager:
// held arrow keys walk Pip over the hill, and it ends standing on the ground
// that the example's own collision map describes. Standing, its screen
// matches its reference image.
#include <gtest/gtest.h>

#include <poll.h>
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
#include "q7f/extras/collision.h"
#include "support/framework.h"
#include "support/game_program.h"
#include "support/reference_images.h"
#include "support/x11.h"

extern char **environ;

namespace {

const bool screen_ready = q7f_test::start_private_screen_with_window_manager();

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The window is read back from the screen as drawn by software OpenGL: the
// same pixels every run, but for rounding along the edges of the lettering.
constexpr q7f_test::Tolerance WALKER_TOLERANCE = {8, 4};

using q7f_test::binary_dir;
using q7f_test::run_command;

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

  // Collects output until it holds `count` more lines starting with the
  // label than it did at the call, or the time runs out; false then. The
  // example prints a status line every 60 ticks, so this waits in game time,
  // however slowly a loaded machine runs it.
  bool wait_for_lines(const std::string &label, int count, std::chrono::seconds limit) {
    int wanted = lines(label) + count;
    for (auto deadline = Clock::now() + limit; Clock::now() < deadline;) {
      if (lines(label) >= wanted) return true;
      pollfd ready{output_, POLLIN, 0};
      if (poll(&ready, 1, 100) > 0 && !collect()) return lines(label) >= wanted;
    }
    return false;
  }

  // Waits for the end and returns everything printed, or "" when it did not end.
  std::string finish(std::chrono::seconds limit) {
    for (auto deadline = Clock::now() + limit; Clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        while (collect()) {
        }
        return text_;
      }
    }
    return "";
  }

 private:
  // Reads what is there; false at the end of the output.
  bool collect() {
    char buffer[512];
    ssize_t n = read(output_, buffer, sizeof buffer);
    if (n <= 0) return false;
    text_.append(buffer, static_cast<size_t>(n));
    return true;
  }
  int lines(const std::string &label) const {
    int found = 0;
    for (size_t at = text_.find(label); at != std::string::npos; at = text_.find(label, at + 1)) found++;
    return found;
  }

  pid_t pid_ = 0;
  int output_ = -1;
  std::string text_;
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
  // Pip starts in the air and has landed by its first status line.
  ASSERT_TRUE(example.wait_for_lines("status:", 1, 60s)) << "the example never ran a second";
  // Standing still, the screen holds both tilemap layers, Pip, its name and
  // the title; only the flowers open and close, so one of the pictures
  // taken over their cycle is the reference's.
  testing::AssertionResult shown = testing::AssertionFailure();
  for (auto until = Clock::now() + 3s; !shown && Clock::now() < until; std::this_thread::sleep_for(20ms)) {
    shown = q7f_test::matches_reference(q7f_test::capture_window(window), "walker_example",
                                        WALKER_TOLERANCE);
  }
  EXPECT_TRUE(shown);
  ASSERT_TRUE(run_command({"xdotool", "windowfocus", "--sync", id}));
  ASSERT_TRUE(run_command({"xdotool", "keydown", "Right"}));
  // At least two whole seconds of game time with the key held.
  bool walked = example.wait_for_lines("status:", 3, 60s);
  ASSERT_TRUE(run_command({"xdotool", "keyup", "Right"}));
  ASSERT_TRUE(walked);
  ASSERT_TRUE(run_command({"xdotool", "key", "Escape"}));
  std::string output = example.finish(30s);
  ASSERT_FALSE(output.empty()) << "the example did not end";

  Position start = last_position(output, "start"), end = last_position(output, "end");
  ASSERT_TRUE(start.found) << output;
  ASSERT_TRUE(end.found) << output;
  // Over 120 ticks at a pixel and a half a tick: well past the slope at x 128.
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
