#include "fuzz/fuzz_support.h"

#include <allegro5/allegro_memfile.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "q7f/q7f.h"

namespace marblo_fuzz {

namespace {

std::string scratch_folder;

}  // namespace

void start() {
  if (!scratch_folder.empty()) return;
  const char *tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/marblo-fuzz.XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  scratch_folder = pattern + "/";
  // The framework makes its per-user folders, reads its configuration files
  // and keeps its cache there, never in the user's own.
  std::string home = scratch_folder + "home";
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CACHE_HOME");
  unsetenv("DISPLAY");
  if (!q7f_initialize("Marblo", 540, 520, 60.0, nullptr, nullptr, Q7F_NO_DISPLAY, nullptr)) {
    std::fprintf(stderr, "the framework did not start\n");
    std::abort();
  }
  // Scratch files are named relative to nothing the framework changes to.
  al_set_standard_file_interface();
}

const std::string &scratch() { return scratch_folder; }

void remove_scratch() {
  std::error_code ignored;
  if (!scratch_folder.empty()) std::filesystem::remove_all(scratch_folder, ignored);
}

std::string write_file(const char *name, const uint8_t *data, size_t size) {
  std::string path = scratch_folder + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  return path;
}

ALLEGRO_FILE *open_bytes(const uint8_t *data, size_t size, std::string *keep) {
  // Allegro cannot open a memory file of no bytes: an empty input is an
  // empty file on disk.
  if (size == 0) {
    static const std::string empty = write_file("empty", nullptr, 0);
    return al_fopen(empty.c_str(), "rb");
  }
  keep->assign(reinterpret_cast<const char *>(data), size);
  return al_open_memfile(keep->data(), static_cast<int64_t>(size), "rb");
}

std::string saved_bytes(size_t capacity, const std::function<bool(ALLEGRO_FILE *)> &save) {
  std::string buffer(capacity, '\0');
  ALLEGRO_FILE *file = al_open_memfile(buffer.data(), static_cast<int64_t>(capacity), "wb");
  if (!file) return {};
  bool saved = save(file);
  int64_t length = al_ftell(file);
  al_fclose(file);
  if (!saved || length <= 0) return {};
  buffer.resize(static_cast<size_t>(length));
  return buffer;
}

void require_same(const std::string &first, const std::string &second, const char *what) {
  if (first == second) return;
  std::fprintf(stderr, "%s: saving what was read back gave other bytes (%zu and %zu bytes)\n", what, first.size(),
               second.size());
  std::abort();
}

}  // namespace marblo_fuzz
