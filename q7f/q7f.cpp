// q7f: start-up, the per-user folders, the two configuration files, the option
// table and tear-down. Depends on every other core module it brings up. The
// folders and the search for the data folder are in folders.cpp.
#include "q7f/q7f.h"

#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_native_dialog.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "q7f/animation.h"
#include "q7f/atlas.h"
#include "q7f/bitmap.h"
#include "q7f/config.h"
#include "q7f/debug.h"
#include "q7f/display.h"
#include "q7f/icon.h"
#include "q7f/keyboard.h"
#include "q7f/loop.h"
#include "q7f/mouse.h"
#include "q7f/music.h"
#include "q7f/resource.h"
#include "q7f/sound.h"
#include "q7f/touch.h"
#include "q7f/view.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr const char *DEVELOPER_NAME = "Q7 Games";
constexpr const char *PACKAGE_NAME = "marblo";
constexpr int SAMPLE_VOICES = 16;

}  // namespace

// ---------------------------------------------------------------- module state

ALLEGRO_CONFIG *q7f_config = nullptr;
ALLEGRO_CONFIG *q7f_user_data = nullptr;
char q7f_config_filename[1024] = "";
char q7f_user_data_filename[1024] = "";
ALLEGRO_PATH *q7f_config_path = nullptr;
ALLEGRO_PATH *q7f_data_path = nullptr;
ALLEGRO_PATH *q7f_temp_path = nullptr;
char q7f_window_title[1024] = "";
int q7f_option[Q7F_MAX_OPTIONS] = {};
unsigned q7f_flags = 0;
bool q7f_quit = false;
ALLEGRO_TIMER *q7f_timer = nullptr;
ALLEGRO_EVENT_QUEUE *q7f_queue = nullptr;
ALLEGRO_DISPLAY *q7f_display = nullptr;
Q7F_APP_PROC q7f_logic_proc = nullptr;
Q7F_APP_PROC q7f_render_proc = nullptr;
void *q7f_app_data = nullptr;
int q7f_virtual_display_width = 0;
int q7f_virtual_display_height = 0;
ALLEGRO_COLOR q7f_color_white = {1, 1, 1, 1};
ALLEGRO_COLOR q7f_color_black = {0, 0, 0, 1};
char *q7f_package_name = nullptr;
char *q7f_developer_name = nullptr;
ALLEGRO_JOYSTICK *q7f_joystick[Q7F_MAX_JOYSTICKS] = {};

// ---------------------------------------------------------------- internal helpers

namespace {

// Copies text into a fixed buffer; false (and an empty buffer) when it does not fit.
bool copy_text(char *buffer, size_t size, const char *text) {
  size_t length = std::strlen(text);
  if (length >= size) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, text, length + 1);
  return true;
}

char *duplicate_text(const char *text) {
  size_t length = std::strlen(text) + 1;
  char *copy = static_cast<char *>(std::malloc(length));
  if (copy) std::memcpy(copy, text, length);
  return copy;
}

// The configuration files always go through the standard file access, even
// while the program reads its data through another file interface.
ALLEGRO_CONFIG *load_config_file(const char *filename) {
  const ALLEGRO_FILE_INTERFACE *saved = al_get_new_file_interface();
  al_set_standard_file_interface();
  ALLEGRO_CONFIG *config = q7f_load_config_file(filename);
  al_set_new_file_interface(saved);
  return config ? config : al_create_config();
}

// Writes beside the target and renames it into place, so that a crash or a
// full disk in the middle of the write never leaves a truncated file.
bool save_config_file(const char *filename, const ALLEGRO_CONFIG *config) {
  if (!config || !filename[0]) return false;
  std::string temp = std::string(filename) + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  close(fd);

  const ALLEGRO_FILE_INTERFACE *saved = al_get_new_file_interface();
  al_set_standard_file_interface();
  bool written = al_save_config_file(temp.c_str(), config);
  al_set_new_file_interface(saved);

  if (written) {
    // The data must be on disk before the rename makes it the real file.
    fd = open(temp.c_str(), O_RDONLY);
    written = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0) close(fd);
  }
  if (written && std::rename(temp.c_str(), filename) == 0) return true;
  std::remove(temp.c_str());
  return false;
}

// A save killed between making its temporary file and the rename leaves
// that file behind ("settings.ini.XXXXXX"); start-up removes them.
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

// Makes a per-user folder path with one extra component and creates it.
ALLEGRO_PATH *make_user_folder(int which, const char *component) {
  ALLEGRO_PATH *path = al_get_standard_path(which);
  if (!path) return nullptr;
  al_append_path_component(path, component);
  q7f_setup_directories(al_path_cstr(path, '/'));
  return path;
}

bool make_filename(char *buffer, size_t size, const ALLEGRO_PATH *folder, const char *name) {
  if (!folder) return false;
  ALLEGRO_PATH *path = al_clone_path(folder);
  al_set_path_filename(path, name);
  bool fits = copy_text(buffer, size, al_path_cstr(path, '/'));
  al_destroy_path(path);
  return fits;
}

void install_sound() {
  if (!al_install_audio()) return;
  if (al_reserve_samples(SAMPLE_VOICES) && al_init_acodec_addon()) {
    q7f_flags |= Q7F_USE_SOUND;
  } else {
    al_uninstall_audio();
  }
}

void install_devices(unsigned flags) {
  if (flags & Q7F_USE_SOUND) install_sound();
  if ((flags & Q7F_USE_KEYBOARD) && _q7f_initialize_keyboard()) q7f_flags |= Q7F_USE_KEYBOARD;
  if ((flags & Q7F_USE_MOUSE) && _q7f_initialize_mouse()) q7f_flags |= Q7F_USE_MOUSE;
  if ((flags & Q7F_USE_JOYSTICK) && al_install_joystick()) q7f_flags |= Q7F_USE_JOYSTICK;
  _q7f_initialize_touch_data();
  // Touch input asks the display connection for its devices; without one
  // (no X display reachable) Allegro would crash instead of failing.
  bool display_reachable = al_get_num_video_adapters() > 0;
  if ((flags & Q7F_USE_TOUCH) && display_reachable && _q7f_initialize_touch()) q7f_flags |= Q7F_USE_TOUCH;
}

void register_event_sources() {
  if (q7f_flags & Q7F_USE_KEYBOARD) al_register_event_source(q7f_queue, al_get_keyboard_event_source());
  if (q7f_flags & Q7F_USE_MOUSE) al_register_event_source(q7f_queue, al_get_mouse_event_source());
  if (q7f_flags & Q7F_USE_JOYSTICK) {
    al_register_event_source(q7f_queue, al_get_joystick_event_source());
    int count = al_get_num_joysticks();
    for (int i = 0; i < count && i < Q7F_MAX_JOYSTICKS; i++) q7f_joystick[i] = al_get_joystick(i);
  }
  if (q7f_flags & Q7F_USE_TOUCH) al_register_event_source(q7f_queue, al_get_touch_input_event_source());
  al_register_event_source(q7f_queue, al_get_timer_event_source(q7f_timer));
}

bool create_default_view() {
  q7f_default_view = q7f_create_view(0, 0, al_get_display_width(q7f_display),
                                     al_get_display_height(q7f_display),
                                     q7f_virtual_display_width / 2, q7f_virtual_display_height / 2,
                                     q7f_flags);
  if (!q7f_default_view) return false;
  q7f_select_view(q7f_default_view);
  return true;
}

bool fail(const char *line) {
  q7f_debug_message("%s\n", line);
  return false;
}

}  // namespace

// ---------------------------------------------------------------- public functions

bool q7f_initialize(const char *title, int width, int height, double ticks_per_second,
                    Q7F_APP_PROC logic_proc, Q7F_APP_PROC render_proc, unsigned flags,
                    void *app_data) {
  q7f_developer_name = duplicate_text(DEVELOPER_NAME);
  q7f_package_name = duplicate_text(PACKAGE_NAME);
  if (!q7f_developer_name || !q7f_package_name) return false;
  q7f_flags = 0;
  q7f_quit = false;
  std::fill(std::begin(q7f_option), std::end(q7f_option), 0);

  if (!al_install_system(ALLEGRO_VERSION_INT, std::atexit)) return fail("Could not initialize Allegro!");
  // These two names make the per-user folders on every platform.
  al_set_app_name(title);
  al_set_org_name(q7f_developer_name);

  q7f_config_path = make_user_folder(ALLEGRO_USER_SETTINGS_PATH, "config");
  q7f_data_path = make_user_folder(ALLEGRO_USER_DATA_PATH, "data");
  q7f_temp_path = al_get_standard_path(ALLEGRO_TEMP_PATH);

  make_filename(q7f_config_filename, sizeof q7f_config_filename, q7f_config_path, "settings.ini");
  remove_unfinished_saves(q7f_config_filename);
  q7f_config = load_config_file(q7f_config_filename);
  read_options();
  make_filename(q7f_user_data_filename, sizeof q7f_user_data_filename, q7f_data_path, "user_data.ini");
  remove_unfinished_saves(q7f_user_data_filename);
  q7f_user_data = load_config_file(q7f_user_data_filename);

  if (!al_init_image_addon()) return fail("Failed to initialize image add-on!");
  if (!al_init_font_addon()) return false;
  if (!al_init_ttf_addon()) return fail("Failed to initialize TTF add-on!");

  install_devices(flags);
  if (!al_init_primitives_addon()) return false;
  // Native menus are optional: without a reachable dialog toolkit the game
  // runs without them, and start-up prints only its one failure line.
  al_init_native_dialog_addon();
  if (!_q7f_initialize_resource_manager(Q7F_MAX_RESOURCES)) return false;

  if (!copy_text(q7f_window_title, sizeof q7f_window_title, title)) return false;
  al_set_new_window_title(q7f_window_title);

  q7f_timer = al_create_timer(1.0 / ticks_per_second);
  if (!q7f_timer) return fail("Failed to create timer!");
  _q7f_timer_tick_minimum_time = 0.5 / ticks_per_second;
  q7f_queue = al_create_event_queue();
  if (!q7f_queue) return fail("Failed to create event queue!");

  if (flags & Q7F_NO_DISPLAY) {
    q7f_flags |= Q7F_NO_DISPLAY;
  } else if (q7f_set_gfx_mode(width, height, flags) == Q7F_GFX_FAILED) {
    return fail("Failed to create display!");
  }
  register_event_sources();
  if (!(q7f_flags & Q7F_NO_DISPLAY) && !create_default_view()) return fail("Failed to create default view!");

  q7f_color_white = al_map_rgba_f(1, 1, 1, 1);
  q7f_color_black = al_map_rgba_f(0, 0, 0, 1);
  al_set_new_bitmap_flags(al_get_new_bitmap_flags() | ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR);
  al_inhibit_screensaver(true);

  q7f_logic_proc = logic_proc;
  q7f_render_proc = render_proc;
  q7f_app_data = app_data;

  _q7f_find_data_folder();  // not finding it is no error
  return _q7f_initialize_bitmaps() && _q7f_initialize_animations();
}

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

bool q7f_save_config() { return save_config_file(q7f_config_filename, q7f_config); }

bool q7f_save_user_data() { return save_config_file(q7f_user_data_filename, q7f_user_data); }

void q7f_exit() {
  if (q7f_config && q7f_display) {
    int x = 0, y = 0;
    al_get_window_position(q7f_display, &x, &y);
    char text[64];
    std::snprintf(text, sizeof text, "%d", x);
    al_set_config_value(q7f_config, "Q7F", "window_pos_x", text);
    std::snprintf(text, sizeof text, "%d", y);
    al_set_config_value(q7f_config, "Q7F", "window_pos_y", text);
  }
  q7f_quit = true;
}

void q7f_finish() {
  if (q7f_config) q7f_save_config();
  if (q7f_user_data) q7f_save_user_data();

  if (al_is_system_installed()) {
    _q7f_uninitialize_animations();
    _q7f_uninitialize_bitmaps();
    _q7f_uninitialize_resource_manager();
  }

  if (q7f_timer) al_destroy_timer(q7f_timer);
  q7f_timer = nullptr;
  q7f_destroy_view(q7f_default_view);
  q7f_default_view = nullptr;
  q7f_current_view = nullptr;
  if (q7f_display) al_destroy_display(q7f_display);
  q7f_display = nullptr;
  _q7f_free_window_icons();
  if (q7f_queue) al_destroy_event_queue(q7f_queue);
  q7f_queue = nullptr;

  if (q7f_flags & Q7F_USE_SOUND) _q7f_clean_up_sound_data();
  _q7f_shutdown_music();
  if (q7f_flags & Q7F_USE_KEYBOARD) _q7f_uninitialize_keyboard();
  if (q7f_flags & Q7F_USE_MOUSE) _q7f_uninitialize_mouse();
  if (q7f_flags & Q7F_USE_TOUCH) _q7f_uninitialize_touch();
  _q7f_uninitialize_touch_data();

  for (ALLEGRO_CONFIG **config : {&q7f_config, &q7f_user_data}) {
    if (*config) al_destroy_config(*config);
    *config = nullptr;
  }
  for (ALLEGRO_PATH **path : {&q7f_config_path, &q7f_data_path, &q7f_temp_path}) {
    if (*path) al_destroy_path(*path);
    *path = nullptr;
  }
  std::free(q7f_developer_name);
  std::free(q7f_package_name);
  q7f_developer_name = q7f_package_name = nullptr;
  q7f_flags = 0;
}
