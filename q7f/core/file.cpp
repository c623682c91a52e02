// File and path helpers and the two stream encodings of the framework's
// loaders. Depends on the library's file and file-system access, and on
// POSIX for links and removal.
#include "q7f/core/file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------- internal functions

namespace {

constexpr int MAX_PATH_LENGTH = 1023;
constexpr int MAX_FLOAT_TEXT = 255;

std::string join(const char *path, const char *filename) {
  ALLEGRO_PATH *folder = al_create_path_for_directory(path);
  al_set_path_filename(folder, filename);
  std::string joined = al_path_cstr(folder, '/');
  al_destroy_path(folder);
  return joined;
}

struct FsEntry {
  ALLEGRO_FS_ENTRY *entry;
  explicit FsEntry(const char *name) : entry(al_create_fs_entry(name)) {}
  ~FsEntry() {
    if (entry) al_destroy_fs_entry(entry);
  }
  FsEntry(const FsEntry &) = delete;
  FsEntry &operator=(const FsEntry &) = delete;
  bool exists() const { return entry && al_fs_entry_exists(entry); }
};

// A symbolic link is never followed: through one, a walk would leave the
// tree it was given.
bool is_link(const char *name) {
  struct stat status;
  return lstat(name, &status) == 0 && S_ISLNK(status.st_mode);
}

bool fits(const char *path) { return std::strlen(path) <= static_cast<size_t>(MAX_PATH_LENGTH); }

// Files and links go at once; folders are collected to be removed once
// empty, parents before children as the walk meets them.
void remove_files(const char *name, bool is_folder, void *data) {
  if (is_folder) {
    static_cast<std::vector<std::string> *>(data)->push_back(name);
  } else {
    unlink(name);
  }
}

// The folder that holds path, "." for a bare name.
std::string folder_of(const std::string &path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Only a flushed folder keeps a rename across a power cut.
bool sync_folder(const std::string &folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

}  // namespace

// ---------------------------------------------------------------- public functions

ALLEGRO_FILE *q7f_open_file(const char *path, const char *filename, const char *mode) {
  return al_fopen(join(path, filename).c_str(), mode);
}

char *q7f_get_filename(const char *path, const char *filename, char *buffer, int size) {
  std::string joined = join(path, filename);
  if (size <= 0 || joined.size() >= static_cast<size_t>(size)) return nullptr;
  std::memcpy(buffer, joined.c_str(), joined.size() + 1);
  return buffer;
}

int q7f_checksum_file(const char *name) {
  ALLEGRO_FILE *file = al_fopen(name, "rb");
  if (!file) return 0;
  unsigned sum = 0;
  for (int c; (c = al_fgetc(file)) != EOF;) sum += static_cast<unsigned>(c);
  al_fclose(file);
  return static_cast<int>(sum);
}

bool q7f_copy_file(const char *from, const char *to) {
  ALLEGRO_FILE *in = al_fopen(from, "rb");
  if (!in) return false;
  ALLEGRO_FILE *out = al_fopen(to, "wb");
  if (!out) {
    al_fclose(in);
    return false;
  }
  bool ok = true;
  for (int c; ok && (c = al_fgetc(in)) != EOF;) ok = al_fputc(out, c) != EOF;
  al_fclose(in);
  return al_fclose(out) && ok;
}

bool q7f_save_file(const char *path, const std::function<bool(ALLEGRO_FILE *)> &write, mode_t new_mode) {
  if (!path || !*path || !write) return false;
  std::string temp = std::string(path) + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  struct stat old_file;
  fchmod(fd, stat(path, &old_file) == 0 ? (old_file.st_mode & 07777) : new_mode);
  // The stream owns the descriptor; a duplicate stays for the flush to disk.
  int sync_fd = dup(fd);
  ALLEGRO_FILE *file = sync_fd >= 0 ? al_fopen_fd(fd, "wb") : nullptr;
  bool ok = file != nullptr;
  if (ok) {
    ok = write(file) && al_fflush(file) && !al_ferror(file);
    ok = al_fclose(file) && ok;
  } else {
    close(fd);
  }
  if (sync_fd >= 0) {
    ok = ok && fsync(sync_fd) == 0;
    close(sync_fd);
  }
  if (!ok || std::rename(temp.c_str(), path) != 0) {
    unlink(temp.c_str());
    return false;
  }
  // The file is in place; a folder that cannot be flushed is not a failed save.
  sync_folder(folder_of(path));
  return true;
}

int q7f_file_size(const char *name) {
  FsEntry entry(name);
  return entry.exists() ? static_cast<int>(al_get_fs_entry_size(entry.entry)) : 0;
}

int q7f_get_file_mtime(const char *name) {
  FsEntry entry(name);
  return entry.exists() ? static_cast<int>(al_get_fs_entry_mtime(entry.entry)) : 0;
}

const char *q7f_get_path_filename(const char *path) {
  const char *slash = std::strrchr(path, '/');
  const char *backslash = std::strrchr(path, '\\');
  const char *last = std::max(slash, backslash);
  if (!last) return path;
  return last[1] ? last + 1 : nullptr;
}

const char *q7f_get_path_extension(const char *path) {
  const char *period = std::strrchr(path, '.');
  return period ? period : path;
}

float q7f_fread_float(ALLEGRO_FILE *file) {
  int length = al_fgetc(file);
  if (length <= 0) return 0.0f;
  char text[MAX_FLOAT_TEXT + 1];
  size_t read = al_fread(file, text, static_cast<size_t>(length));
  text[read] = '\0';
  return static_cast<float>(std::atof(text));
}

bool q7f_fwrite_float(ALLEGRO_FILE *file, float value) {
  // "nan" and "inf" would be written, but no loader takes them back.
  if (!std::isfinite(value)) return false;
  char text[MAX_FLOAT_TEXT + 1];
  int length = std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  // Huge values print more digits than one length byte can count.
  if (length < 0 || length > MAX_FLOAT_TEXT) return false;
  if (al_fputc(file, length) == EOF) return false;
  return al_fwrite(file, text, static_cast<size_t>(length)) == static_cast<size_t>(length);
}

char *q7f_load_string_f(ALLEGRO_FILE *file) {
  int16_t length = al_fread16le(file);
  if (al_feof(file) || length < 0) return nullptr;
  char *text = static_cast<char *>(std::malloc(static_cast<size_t>(length) + 1));
  if (!text) return nullptr;
  size_t read = al_fread(file, text, static_cast<size_t>(length));
  if (read != static_cast<size_t>(length)) {
    std::free(text);
    return nullptr;
  }
  text[length] = '\0';
  return text;
}

bool q7f_save_string_f(ALLEGRO_FILE *file, const char *text) {
  size_t length = text ? std::strlen(text) : 0;
  if (length > INT16_MAX) return false;
  if (al_fwrite16le(file, static_cast<int16_t>(length)) != 2) return false;
  return length == 0 || al_fwrite(file, text, length) == length;
}

bool q7f_scan_files(const char *path, Q7F_SCAN_PROC callback, bool recursing, void *data) {
  // A cut path names another folder (its parent, when cut after a "/").
  if (!path || !fits(path)) return false;
  std::string folder(path);
  if (!folder.empty() && folder.back() == '/') {
    // "." and ".." are never entered.
    if (recursing && folder.size() >= 2 && folder[folder.size() - 2] == '.') return false;
    folder.pop_back();
  }
  FsEntry entry(folder.c_str());
  if (!entry.entry || !al_open_directory(entry.entry)) return false;
  while (ALLEGRO_FS_ENTRY *child = al_read_directory(entry.entry)) {
    std::string name = al_get_fs_entry_name(child);
    bool is_folder = (al_get_fs_entry_mode(child) & ALLEGRO_FILEMODE_ISDIR) && !is_link(name.c_str());
    al_destroy_fs_entry(child);
    callback(name.c_str(), is_folder, data);
    if (is_folder) q7f_scan_files(name.c_str(), callback, true, data);
  }
  al_close_directory(entry.entry);
  return true;
}

void q7f_remove_directory(const char *path) {
  if (!path || !fits(path)) return;
  // A link given as the folder is removed itself, never what it points to.
  if (is_link(path)) {
    unlink(path);
    return;
  }
  std::vector<std::string> folders;
  q7f_scan_files(path, remove_files, false, &folders);
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) rmdir(folder->c_str());
  rmdir(path);
}

float q7f_distance(float x1, float y1, float x2, float y2) { return std::hypot(x2 - x1, y2 - y1); }
