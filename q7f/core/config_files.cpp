// The two configuration files, "settings.ini" and "user_data.ini", and the
// option table kept in the first. Saving never leaves a damaged file: it
// goes through the framework's one crash-safe file writer. Depends on the shared
// state and the configuration reader.
#include <allegro5/allegro.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "q7f/core/config.h"
#include "q7f/core/file.h"
#include "q7f/core/state.h"
#include "q7f/core/config_files.h"
#include "q7f/internal/core.h"

// ---------------------------------------------------------------- internal functions

namespace {

// The configuration files always go through the standard file access, even
// while the program reads its data through another file interface.
ALLEGRO_CONFIG *load_config_file(const char *filename) {
  const ALLEGRO_FILE_INTERFACE *saved = al_get_new_file_interface();
  al_set_standard_file_interface();
  ALLEGRO_CONFIG *config = q7f_load_config_file(filename);
  al_set_new_file_interface(saved);
  return config ? config : al_create_config();
}

// Settings and user data are the player's own: a new file is theirs alone.
bool save_config_file(const char *filename, const ALLEGRO_CONFIG *config) {
  if (!config || !filename[0]) return false;
  return q7f_save_file(
      filename, [config](ALLEGRO_FILE *file) { return al_save_config_file_f(file, config); }, 0600);
}

// A save killed between making its temporary file and the rename leaves
// that file behind ("settings.ini.XXXXXX").
void remove_unfinished_saves(const char *filename) {
  namespace fs = std::filesystem;
  const fs::path target(filename);
  const std::string prefix = target.filename().string() + ".";
  const size_t temp_length = prefix.size() + 6;
  std::error_code error;
  for (fs::directory_iterator entry(target.parent_path(), error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.size() == temp_length && name.compare(0, prefix.size(), prefix) == 0) {
      std::error_code ignored;
      fs::remove(entry->path(), ignored);
    }
  }
}

void read_options() {
  for (int i = 0; i < Q7F_MAX_OPTIONS; i++) {
    char key[64];
    std::snprintf(key, sizeof key, "Key %d", i);
    if (const char *value = al_get_config_value(q7f_config, "Options", key)) {
      // Text that is no number sets the option to 0.
      q7f_option[i] = 0;
      q7f_parse_int(value, &q7f_option[i]);
    }
  }
}

bool make_filename(char *buffer, size_t size, const ALLEGRO_PATH *folder, const char *name) {
  if (!folder) return false;
  ALLEGRO_PATH *path = al_clone_path(folder);
  al_set_path_filename(path, name);
  bool fits = _q7f_copy_text(buffer, size, al_path_cstr(path, '/'));
  al_destroy_path(path);
  return fits;
}

// A file name that cannot be made leaves the file unnamed: it reads as empty
// and is never written.
ALLEGRO_CONFIG *open_file(char *filename, size_t size, const ALLEGRO_PATH *folder, const char *name) {
  make_filename(filename, size, folder, name);
  remove_unfinished_saves(filename);
  return load_config_file(filename);
}

}  // namespace

// ---------------------------------------------------------------- internal functions shared with start-up

bool _q7f_copy_text(char *buffer, std::size_t size, const char *text) {
  size_t length = std::strlen(text);
  if (length >= size) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, text, length + 1);
  return true;
}

bool _q7f_open_config_files() {
  q7f_config = open_file(q7f_config_filename, sizeof q7f_config_filename, q7f_config_path, "settings.ini");
  if (q7f_config) read_options();
  q7f_user_data = open_file(q7f_user_data_filename, sizeof q7f_user_data_filename, q7f_data_path, "user_data.ini");
  return q7f_config && q7f_user_data;
}

void _q7f_close_config_files() {
  if (q7f_config) q7f_save_config();
  if (q7f_user_data) q7f_save_user_data();
  for (ALLEGRO_CONFIG **config : {&q7f_config, &q7f_user_data}) {
    if (*config) al_destroy_config(*config);
    *config = nullptr;
  }
  q7f_saves_held = false;
}

// ---------------------------------------------------------------- public functions

void q7f_set_option(int index, int value) {
  if (index < 0 || index >= Q7F_MAX_OPTIONS) return;
  q7f_option[index] = value;
  if (!q7f_config) return;
  char key[64], text[64];
  std::snprintf(key, sizeof key, "Key %d", index);
  std::snprintf(text, sizeof text, "%d", value);
  al_set_config_value(q7f_config, "Options", key, text);
}

bool q7f_option_is_set(int index) {
  if (!q7f_config) return false;
  char key[64];
  std::snprintf(key, sizeof key, "Key %d", index);
  return al_get_config_value(q7f_config, "Options", key) != nullptr;
}

bool q7f_saves_held = false;

bool q7f_save_config() { return q7f_saves_held || save_config_file(q7f_config_filename, q7f_config); }

bool q7f_save_user_data() { return q7f_saves_held || save_config_file(q7f_user_data_filename, q7f_user_data); }
