// Starting and stopping the framework for tests, and temporary folders.
#include "support/framework.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>

#include "q7f/loop.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace q7f_test {

namespace {

// The leak check runs at exit before the library's own exit hooks, which
// this registers after: they orphan records of their audio and OpenGL
// drivers while tearing them down, and unload drivers whose leaks then
// cannot be named. What the project itself loses is unreachable either way.
void check_leaks_before_library_exit() {
#if defined(__SANITIZE_ADDRESS__)
  static const bool registered = std::atexit([] { __lsan_do_leak_check(); }) == 0;
  (void)registered;
#endif
}

}  // namespace

bool start_framework(unsigned flags, int width, int height, Q7F_APP_PROC logic, Q7F_APP_PROC render, void *data) {
  bool started = q7f_initialize("Marblo", width, height, 60.0, logic, render, flags, data);
  check_leaks_before_library_exit();
  return started;
}

void stop_framework() {
  q7f_finish();
  q7f_event_handler_proc = nullptr;
  q7f_queued_call_proc = nullptr;
  q7f_queued_call_data = nullptr;
  q7f_halted = 0;
  _q7f_logic_ticks = 0;
  _q7f_last_timer_tick_timestamp = 0;
}

namespace {

struct FrameworkFiles {
  std::string settings, user_data;
};

// Where the framework keeps its two files under the private HOME of the
// moment, learnt once by starting it without a display. Tests poll these
// files while a game runs and writes them, so the framework must not start
// again then: its start removes unfinished saves, which may be the game's
// save in progress, and its tear-down would write back the files as it
// read them, over what the game saved since.
FrameworkFiles framework_files() {
  static std::map<std::string, FrameworkFiles> known;
  std::string home;
  for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    const char *value = std::getenv(variable);
    home += std::string(value ? value : "") + "\n";
  }
  if (auto found = known.find(home); found != known.end()) return found->second;
  if (!q7f_initialize("Marblo", 540, 520, 60.0, nullptr, nullptr, Q7F_NO_DISPLAY, nullptr)) return {};
  FrameworkFiles files{q7f_config_filename, q7f_user_data_filename};
  // Only the names are wanted: nothing is saved on the way down.
  for (ALLEGRO_CONFIG **config : {&q7f_config, &q7f_user_data}) {
    if (*config) al_destroy_config(*config);
    *config = nullptr;
  }
  stop_framework();
  return known[home] = files;
}

}  // namespace

std::string settings_file() { return framework_files().settings; }

std::string user_data_file() { return framework_files().user_data; }

bool write_settings(const std::string &text) {
  std::string name = settings_file();
  return !name.empty() && write_file(name, text);
}

TempDir::TempDir() {
  char folder[] = "/tmp/marblo-test.XXXXXX";
  if (mkdtemp(folder)) path_ = folder;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

bool write_file(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace q7f_test
