// The user's cache folder and its files, and the clearing of replacements
// whose writers were killed. Depends on the framework's state (the package
// name) and the crash-safe save of the file helpers.
#include "q7f/core/cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "q7f/core/file.h"
#include "q7f/core/state.h"

// ---------------------------------------------------------------- constants

namespace {

// Only the player reads what the program caches for them.
constexpr mode_t FOLDER_MODE = 0700;
constexpr mode_t FILE_MODE = 0600;

// A cache file is replaced through "<name>.XXXXXX" beside it; a writer
// killed before its rename leaves that file behind. Older than this, no
// writer (of this or another copy of the program) is still busy with it.
constexpr auto STALE_AFTER = std::chrono::minutes(1);
constexpr std::size_t TEMPORARY_SUFFIX = 6;

constexpr std::uint64_t HASH_OFFSET = 0xcbf29ce484222325ull;
constexpr std::uint64_t HASH_PRIME = 0x100000001b3ull;

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

bool make_folder(const std::string &path) {
  return mkdir(path.c_str(), FOLDER_MODE) == 0 || errno == EEXIST;
}

// A cache name is one plain file name: nothing that leaves the folder.
bool plain_name(const char *name) {
  return name && *name && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
         std::strcmp(name, "..") != 0;
}

std::string cache_file(const char *name) {
  if (!plain_name(name)) return {};
  const std::string folder = q7f_cache_folder();
  return folder.empty() ? std::string() : folder + "/" + name;
}

// "<name>.XXXXXX" as the file helpers' save makes it: letters and digits
// after the one dot.
bool temporary_name(const std::string &name) {
  const std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string::npos || name.size() - dot - 1 != TEMPORARY_SUFFIX) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

void remove_stale_temporary_files(const std::string &folder) {
  namespace fs = std::filesystem;
  const auto now = fs::file_time_type::clock::now();
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code ignored;
    if (!entry->is_regular_file(ignored) || entry->is_symlink(ignored)) continue;
    if (!temporary_name(entry->path().filename().string())) continue;
    const auto written = entry->last_write_time(ignored);
    if (!ignored && now - written > STALE_AFTER) fs::remove(entry->path(), ignored);
  }
}

// Once a run for each folder: what a killed writer left does not grow
// while the program runs, and the folder is read by loader threads too.
void clear_stale_once(const std::string &folder) {
  static std::mutex lock;
  static std::string cleared;
  const std::lock_guard<std::mutex> hold(lock);
  if (cleared == folder) return;
  remove_stale_temporary_files(folder);
  cleared = folder;
}

}  // namespace

// ---------------------------------------------------------------- public functions

std::string q7f_cache_folder() {
  if (!q7f_package_name || !plain_name(q7f_package_name)) return {};
  std::string base;
  const char *xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char *home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    base = std::string(home) + "/.cache";
    if (!make_folder(base)) return {};
  }
  // The base itself is the user's; only our own folder is made below it.
  const std::string folder = base + "/" + q7f_package_name;
  struct stat info;
  if (!make_folder(folder) || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  clear_stale_once(folder);
  return folder;
}

bool q7f_read_file_bytes(const char *path, std::size_t limit, std::vector<unsigned char> *bytes) {
  if (!path || !bytes) return false;
  std::FILE *file = std::fopen(path, "rb");
  if (!file) return false;
  bytes->clear();
  bool ok = true;
  unsigned char buffer[65536];
  for (std::size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    ok = bytes->size() + n <= limit;
    if (ok) bytes->insert(bytes->end(), buffer, buffer + n);
  }
  ok = ok && !std::ferror(file);
  std::fclose(file);
  if (!ok) bytes->clear();
  return ok;
}

bool q7f_read_cache_file(const char *name, std::size_t limit, std::vector<unsigned char> *bytes) {
  const std::string path = cache_file(name);
  return !path.empty() && q7f_read_file_bytes(path.c_str(), limit, bytes);
}

bool q7f_write_cache_file(const char *name, const std::vector<unsigned char> &bytes) {
  const std::string path = cache_file(name);
  if (path.empty()) return false;
  return q7f_save_file(
      path.c_str(),
      [&bytes](ALLEGRO_FILE *file) { return al_fwrite(file, bytes.data(), bytes.size()) == bytes.size(); },
      FILE_MODE);
}

std::uint64_t q7f_hash_bytes(const void *data, std::size_t size, std::uint64_t seed) {
  // FNV-1a over whole 64-bit words, then the bytes left over: the sheets
  // are megabytes, and a byte at a time would cost milliseconds at start-up.
  std::uint64_t hash = HASH_OFFSET ^ seed;
  const auto *bytes = static_cast<const unsigned char *>(data);
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    hash = (hash ^ word) * HASH_PRIME;
    hash ^= hash >> 29;
  }
  for (; i < size; i++) hash = (hash ^ bytes[i]) * HASH_PRIME;
  return hash;
}
