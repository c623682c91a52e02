// Screenshots into the player's pictures folder, numbered on after the
// highest one already there so that no earlier shot is overwritten.
// Depends on the framework's core for the display.
#include "src/app/screenshot.h"

#include <allegro5/allegro.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "q7f/core/debug.h"
#include "q7f/q7f.h"
#include "src/main.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *PICTURES_KEY = "XDG_PICTURES_DIR=";
constexpr const char *HOME_PREFIX = "$HOME";
constexpr const char *GAME_FOLDER = "Marblo";
constexpr const char *NAME_PREFIX = "screen_";
constexpr const char *NAME_SUFFIX = ".png";
// Larger numbers are not ours to continue from: a name that large is junk.
constexpr long MAX_NUMBER = 1000000000;

// An unset variable reads as empty, the same as one set to nothing.
std::string environment(const char *name) {
  const char *value = std::getenv(name);
  return value ? value : "";
}

// A missing or unreadable file yields empty text, which names no folder.
std::string read_text(const fs::path &file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// N of a name "screen_N.png" with N plain decimal digits, else -1.
long number_in_name(const std::string &name) {
  // Example: "screen_12.png" gives 12. "screen_.png" is too short, and "screen_-3.png" has a
  // non-digit, so both give -1.
  const std::string prefix = NAME_PREFIX, suffix = NAME_SUFFIX;
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return -1;
  }
  std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // Ten digits at most, and anything from MAX_NUMBER up is refused, so highest + 1 in
  // mrb_next_screenshot_number still fits an int.
  if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  long number = std::strtol(digits.c_str(), nullptr, 10);
  return number < MAX_NUMBER ? number : -1;
}

}  // namespace

// Each matching line replaces the folder from an earlier one, so the last valid line wins. A line
// whose value is refused leaves the earlier result in place.
std::string mrb_pictures_folder_from_user_dirs(const std::string &text, const std::string &home) {
  std::istringstream lines(text);
  std::string line, folder;
  while (std::getline(lines, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, std::string(PICTURES_KEY).size(), PICTURES_KEY) != 0) continue;
    std::string value = line.substr(start + std::string(PICTURES_KEY).size());
    // Only values wrapped in double quotes are taken.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    // Only "$HOME/..." and absolute paths are valid; "$HOME/" alone means
    // the folder is switched off.
    if (value.compare(0, 5, HOME_PREFIX) == 0) {
      std::string rest = value.substr(5);
      // "$HOMEfoo" is refused because the rest must start with '/'. With home "/home/a",
      // "$HOME/Pictures" becomes "/home/a/Pictures".
      if (rest.empty() || rest == "/" || rest.front() != '/' || home.empty()) continue;
      folder = home + rest;
    } else if (!value.empty() && value.front() == '/') {
      folder = value;
    }
  }
  return folder;
}

std::string mrb_screenshot_folder() {
  std::string home = environment("HOME");
  std::string config = environment("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise ~/.config is used.
  if (config.empty() || config.front() != '/') config = home.empty() ? "" : home + "/.config";
  std::string pictures;
  if (!config.empty()) pictures = mrb_pictures_folder_from_user_dirs(read_text(fs::path(config) / "user-dirs.dirs"), home);
  if (pictures.empty()) {
    if (home.empty()) return "";
    pictures = home + "/Pictures";
  }
  return (fs::path(pictures) / GAME_FOLDER).string();
}

int mrb_next_screenshot_number(const std::string &folder) {
  long highest = -1;
  std::error_code error;
  // An error opening the folder or stepping through it ends the scan, so an unreadable folder
  // gives 0.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    long number = number_in_name(entry->path().filename().string());
    if (number > highest) highest = number;
  }
  return static_cast<int>(highest + 1);
}

bool mrb_save_screenshot() {
  if (!q7f_display) return false;
  std::string folder = mrb_screenshot_folder();
  std::error_code error;
  // The comma runs create_directories and then tests its error code; a folder that already exists
  // is no error.
  if (folder.empty() || (fs::create_directories(folder, error), error)) {
    q7f_debug_message("Could not make a folder for screenshots%s%s.\n", folder.empty() ? "" : ": ", folder.c_str());
    return false;
  }
  // Taking the larger value keeps numbers rising within a run even if files were removed from the
  // folder meanwhile.
  mrb_screenshot_count = std::max(mrb_screenshot_count, mrb_next_screenshot_number(folder));
  std::string path =
      (fs::path(folder) / (NAME_PREFIX + std::to_string(mrb_screenshot_count) + NAME_SUFFIX)).string();
  bool saved = al_save_bitmap(path.c_str(), al_get_backbuffer(q7f_display));
  // The count only moves on success, so a failed number is tried again next time.
  if (saved) mrb_screenshot_count++;
  q7f_debug_message(saved ? "Screenshot saved to %s\n" : "Could not save the screenshot %s\n", path.c_str());
  return saved;
}
