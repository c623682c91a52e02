// Folders: making a folder with its missing parents, and finding the game's
// data folder (beside the program, in an installed prefix's share folder, or
// in the system's share folders) and making it the working folder.
#include <string>

#include "q7f/core/state.h"
#include "q7f/core/folders.h"
#include "q7f/internal/core.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr const char *DATA_MARKER = "data/q7f.dat";
constexpr int MAX_FOLDER_LEVELS = 16;

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

// Whether the data marker file lies under the folder.
bool marker_in(const ALLEGRO_PATH *folder) {
  ALLEGRO_PATH *marker = al_clone_path(folder);
  ALLEGRO_PATH *relative = al_create_path(DATA_MARKER);
  bool found = al_join_paths(marker, relative) &&
               al_filename_exists(al_path_cstr(marker, ALLEGRO_NATIVE_PATH_SEP));
  al_destroy_path(relative);
  al_destroy_path(marker);
  return found;
}

bool change_to_folder_with_marker(const char *folder) {
  ALLEGRO_PATH *path = al_create_path_for_directory(folder);
  bool found = marker_in(path) && al_change_directory(al_path_cstr(path, ALLEGRO_NATIVE_PATH_SEP));
  al_destroy_path(path);
  return found;
}

// An installed program's data: PREFIX/share/PACKAGE beside PREFIX/bin, so
// that a game installed under any prefix finds its data.
bool change_to_installed_data(const ALLEGRO_PATH *resources) {
  if (!q7f_package_name || al_get_path_num_components(resources) < 1) return false;
  ALLEGRO_PATH *folder = al_clone_path(resources);
  al_remove_path_component(folder, -1);
  al_append_path_component(folder, "share");
  al_append_path_component(folder, q7f_package_name);
  bool found = marker_in(folder) && al_change_directory(al_path_cstr(folder, ALLEGRO_NATIVE_PATH_SEP));
  al_destroy_path(folder);
  return found;
}

}  // namespace

// ---------------------------------------------------------------- public functions

void q7f_setup_directories(const char *path) {
  if (!path || !path[0]) return;
  // Walk up to the first folder that exists, then create back down.
  std::string folders[MAX_FOLDER_LEVELS];
  int levels = 0;
  std::string current = path;
  while (!current.empty() && current.back() == '/' && current.size() > 1) current.pop_back();
  while (levels < MAX_FOLDER_LEVELS) {
    folders[levels++] = current;
    if (al_filename_exists(current.c_str())) break;
    size_t slash = current.find_last_of('/');
    if (slash == std::string::npos || slash == 0) break;
    current.erase(slash);
  }
  for (int i = levels - 1; i >= 0; i--) al_make_directory(folders[i].c_str());
}

bool _q7f_find_data_folder() {
  if (al_filename_exists(DATA_MARKER)) return true;
  if (ALLEGRO_PATH *resources = al_get_standard_path(ALLEGRO_RESOURCES_PATH)) {
    bool found = (marker_in(resources) &&
                  al_change_directory(al_path_cstr(resources, ALLEGRO_NATIVE_PATH_SEP))) ||
                 change_to_installed_data(resources);
    al_destroy_path(resources);
    if (found) return true;
  }
  if (!q7f_package_name) return false;
  for (const char *prefix : {"/usr/share/", "/usr/local/share/"}) {
    std::string folder = std::string(prefix) + q7f_package_name;
    if (change_to_folder_with_marker(folder.c_str())) return true;
  }
  return false;
}
