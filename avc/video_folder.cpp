// Where captured videos go. The videos folder comes from the XDG user-dirs
// file the desktop keeps ("XDG_VIDEOS_DIR=\"$HOME/Videos\""), read here
// directly so that nothing else has to be run, with ~/Videos as the fallback.
#include "avc/video_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

// ---------------------------------------------------------------- constants

namespace {

constexpr const char *VIDEOS_KEY = "XDG_VIDEOS_DIR=";
constexpr const char *HOME_PREFIX = "$HOME";
constexpr const char *FALLBACK_FOLDER = "/Videos";
constexpr int MAX_NUMBERED_NAMES = 10000;

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

std::string environment(const char *name) {
  const char *value = std::getenv(name);
  return value ? value : "";
}

std::string user_dirs_file(const std::string &home) {
  std::string config = environment("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') config = home + "/.config";
  return config + "/user-dirs.dirs";
}

// The folder a "XDG_VIDEOS_DIR=..." line names: a quoted absolute path or
// one starting with $HOME; anything else is not trusted.
std::string folder_from_line(const std::string &line, const std::string &home) {
  if (line.rfind(VIDEOS_KEY, 0) != 0) return "";
  std::string value = line.substr(std::char_traits<char>::length(VIDEOS_KEY));
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return "";
  value = value.substr(1, value.size() - 2);
  if (value.rfind(HOME_PREFIX, 0) == 0) {
    std::string rest = value.substr(std::char_traits<char>::length(HOME_PREFIX));
    if (!rest.empty() && rest[0] != '/') return "";
    return home.empty() ? "" : home + rest;
  }
  return !value.empty() && value[0] == '/' ? value : "";
}

std::string numbered_name(const std::string &name, int number) {
  if (number == 0) return name;
  size_t dot = name.rfind('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  return stem + "_" + std::to_string(number) + extension;
}

bool is_plain_name(const char *name) {
  std::string text = name ? name : "";
  return !text.empty() && text != "." && text != ".." && text.find('/') == std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------- public functions

std::string avc_videos_folder() {
  std::string home = environment("HOME");
  std::ifstream dirs(user_dirs_file(home));
  std::string line;
  while (std::getline(dirs, line)) {
    if (std::string folder = folder_from_line(line, home); !folder.empty()) return folder;
  }
  if (home.empty()) return "";
  return home + FALLBACK_FOLDER;
}

bool avc_reserve_file(const std::string &path) {
  // Created exclusively: a file that appears meanwhile is never replaced.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::string avc_reserve_video_file(const char *program_folder, const char *name) {
  if (!is_plain_name(program_folder) || !is_plain_name(name)) return "";
  std::string videos = avc_videos_folder();
  if (videos.empty()) return "";
  std::string folder = videos + "/" + program_folder;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error)) return "";
  for (int number = 0; number < MAX_NUMBERED_NAMES; number++) {
    std::string path = folder + "/" + numbered_name(name, number);
    if (avc_reserve_file(path)) return path;
    if (errno != EEXIST) return "";
  }
  return "";
}
