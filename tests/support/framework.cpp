// Starting and stopping the framework for tests, and temporary folders.
#include "support/framework.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "q7f/loop.h"

namespace q7f_test {

bool start_framework(unsigned flags, int width, int height, Q7F_APP_PROC logic, Q7F_APP_PROC render, void *data) {
  return q7f_initialize("Marblo", width, height, 60.0, logic, render, flags, data);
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

std::string settings_file() {
  if (!q7f_initialize("Marblo", 540, 520, 60.0, nullptr, nullptr, Q7F_NO_DISPLAY, nullptr)) return "";
  std::string name = q7f_config_filename;
  stop_framework();
  return name;
}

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
