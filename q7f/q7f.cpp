// q7f: start-up and tear-down as one ordered table of steps. Start-up runs
// them in order and stops at the first that fails; tear-down undoes them in
// the opposite order, so every step is undone with what it needs still
// there. Each undo copes with a step that never ran or ran half-way: the
// game tears down after a failed start too. Depends on every core module it
// brings up; the folders are in folders.cpp, the configuration files in
// config_files.cpp.
#include "q7f/q7f.h"

#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "q7f/extras/animation.h"
#include "q7f/graphics/bitmap.h"
#include "q7f/core/debug.h"
#include "q7f/core/display.h"
#include "q7f/core/icon.h"
#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "q7f/input/mouse.h"
#include "q7f/audio/music.h"
#include "q7f/graphics/resource.h"
#include "q7f/audio/sound.h"
#include "q7f/input/touch.h"
#include "q7f/core/view.h"
#include "q7f/internal/animation.h"
#include "q7f/internal/bitmap.h"
#include "q7f/internal/core.h"
#include "q7f/internal/icon.h"
#include "q7f/internal/joystick.h"
#include "q7f/internal/music.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr const char *DEVELOPER_NAME = "Q7 Games";
constexpr const char *PACKAGE_NAME = "marblo";
constexpr int SAMPLE_VOICES = 16;

// What q7f_initialize was asked for, for the steps to read.
struct Request {
  const char *title;
  int width, height;
  double ticks_per_second;
  Q7F_APP_PROC logic_proc, render_proc;
  unsigned flags;
  void *app_data;
};

}  // namespace

// ---------------------------------------------------------------- the steps

namespace {

bool fail(const char *line) {
  q7f_debug_message("%s\n", line);
  return false;
}

char *duplicate_text(const char *text) {
  size_t length = std::strlen(text) + 1;
  char *copy = static_cast<char *>(std::malloc(length));
  if (copy) std::memcpy(copy, text, length);
  return copy;
}

bool start_state(const Request &) {
  q7f_flags = 0;
  q7f_quit = false;
  std::fill(std::begin(q7f_option), std::end(q7f_option), 0);
  q7f_developer_name = duplicate_text(DEVELOPER_NAME);
  q7f_package_name = duplicate_text(PACKAGE_NAME);
  return q7f_developer_name && q7f_package_name;
}

void stop_state() {
  std::free(q7f_developer_name);
  std::free(q7f_package_name);
  q7f_developer_name = q7f_package_name = nullptr;
  q7f_flags = 0;
}

bool start_allegro(const Request &request) {
  if (!al_install_system(ALLEGRO_VERSION_INT, std::atexit)) return fail("Could not initialize Allegro!");
  // These two names make the per-user folders on every platform.
  al_set_app_name(request.title);
  al_set_org_name(q7f_developer_name);
  return true;
}

// Makes a per-user folder path with one extra component and creates it.
ALLEGRO_PATH *make_user_folder(int which, const char *component) {
  ALLEGRO_PATH *path = al_get_standard_path(which);
  if (!path) return nullptr;
  al_append_path_component(path, component);
  q7f_setup_directories(al_path_cstr(path, '/'));
  return path;
}

// A folder that cannot be found leaves its files unnamed: they read as
// empty and are never written, and the game still runs.
bool start_folders(const Request &) {
  q7f_config_path = make_user_folder(ALLEGRO_USER_SETTINGS_PATH, "config");
  q7f_data_path = make_user_folder(ALLEGRO_USER_DATA_PATH, "data");
  q7f_temp_path = al_get_standard_path(ALLEGRO_TEMP_PATH);
  return true;
}

void stop_folders() {
  for (ALLEGRO_PATH **path : {&q7f_config_path, &q7f_data_path, &q7f_temp_path}) {
    if (*path) al_destroy_path(*path);
    *path = nullptr;
  }
}

bool start_config_files(const Request &) { return _q7f_open_config_files(); }

bool start_file_addons(const Request &) {
  if (!al_init_image_addon()) return fail("Failed to initialize image add-on!");
  if (!al_init_font_addon()) return false;
  if (!al_init_ttf_addon()) return fail("Failed to initialize TTF add-on!");
  return true;
}

void install_sound() {
  if (!al_install_audio()) return;
  if (al_reserve_samples(SAMPLE_VOICES) && al_init_acodec_addon()) {
    q7f_flags |= Q7F_USE_SOUND;
  } else {
    al_uninstall_audio();
  }
}

// A device that cannot be installed is left out, not an error: the flags
// say what runs.
bool start_devices(const Request &request) {
  const unsigned flags = request.flags;
  if (flags & Q7F_USE_SOUND) install_sound();
  if ((flags & Q7F_USE_KEYBOARD) && _q7f_initialize_keyboard()) q7f_flags |= Q7F_USE_KEYBOARD;
  if ((flags & Q7F_USE_MOUSE) && _q7f_initialize_mouse()) q7f_flags |= Q7F_USE_MOUSE;
  if ((flags & Q7F_USE_JOYSTICK) && al_install_joystick()) q7f_flags |= Q7F_USE_JOYSTICK;
  _q7f_initialize_touch_data();
  // Touch input asks the display connection for its devices; without one
  // (no X display reachable) Allegro would crash instead of failing.
  bool display_reachable = al_get_num_video_adapters() > 0;
  if ((flags & Q7F_USE_TOUCH) && display_reachable && _q7f_initialize_touch()) q7f_flags |= Q7F_USE_TOUCH;
  return true;
}

void stop_devices() {
  if (q7f_flags & Q7F_USE_SOUND) _q7f_clean_up_sound_data();
  _q7f_shutdown_music();
  if (q7f_flags & Q7F_USE_KEYBOARD) _q7f_uninitialize_keyboard();
  if (q7f_flags & Q7F_USE_MOUSE) _q7f_uninitialize_mouse();
  if (q7f_flags & Q7F_USE_TOUCH) _q7f_uninitialize_touch();
  _q7f_uninitialize_touch_data();
}

// The native dialog add-on waits for the first display that asks for native
// menus (see the display module).
bool start_drawing_addons(const Request &) { return al_init_primitives_addon(); }

bool start_resource_manager(const Request &) { return _q7f_initialize_resource_manager(Q7F_MAX_RESOURCES); }

// The manager's records hold bitmaps and samples: only while Allegro runs.
void stop_resource_manager() {
  if (al_is_system_installed()) _q7f_uninitialize_resource_manager();
}

bool start_window_title(const Request &request) {
  if (!_q7f_copy_text(q7f_window_title, sizeof q7f_window_title, request.title)) return false;
  al_set_new_window_title(q7f_window_title);
  return true;
}

bool start_timer(const Request &request) {
  q7f_timer = al_create_timer(1.0 / request.ticks_per_second);
  if (!q7f_timer) return fail("Failed to create timer!");
  _q7f_timer_tick_minimum_time = 0.5 / request.ticks_per_second;
  return true;
}

void stop_timer() {
  if (q7f_timer) al_destroy_timer(q7f_timer);
  q7f_timer = nullptr;
}

bool start_queue(const Request &) {
  q7f_queue = al_create_event_queue();
  return q7f_queue ? true : fail("Failed to create event queue!");
}

// The timer goes away after the queue: it must stop first, so that no tick
// arrives at a queue being destroyed.
void stop_queue() {
  if (q7f_timer) al_stop_timer(q7f_timer);
  if (q7f_queue) al_destroy_event_queue(q7f_queue);
  q7f_queue = nullptr;
}

bool start_display(const Request &request) {
  if (request.flags & Q7F_NO_DISPLAY) {
    q7f_flags |= Q7F_NO_DISPLAY;
    return true;
  }
  if (q7f_set_gfx_mode(request.width, request.height, request.flags) == Q7F_GFX_FAILED) {
    return fail("Failed to create display!");
  }
  return true;
}

void stop_display() {
  if (q7f_display) al_destroy_display(q7f_display);
  q7f_display = nullptr;
  _q7f_free_window_icons();
}

// The queue lets go of its sources when it is destroyed.
bool start_event_sources(const Request &) {
  if (q7f_flags & Q7F_USE_KEYBOARD) al_register_event_source(q7f_queue, al_get_keyboard_event_source());
  if (q7f_flags & Q7F_USE_MOUSE) al_register_event_source(q7f_queue, al_get_mouse_event_source());
  if (q7f_flags & Q7F_USE_JOYSTICK) {
    al_register_event_source(q7f_queue, al_get_joystick_event_source());
    _q7f_list_joysticks();
  }
  if (q7f_flags & Q7F_USE_TOUCH) al_register_event_source(q7f_queue, al_get_touch_input_event_source());
  al_register_event_source(q7f_queue, al_get_timer_event_source(q7f_timer));
  return true;
}

bool start_default_view(const Request &) {
  if (q7f_flags & Q7F_NO_DISPLAY) return true;
  q7f_default_view = q7f_create_view(0, 0, al_get_display_width(q7f_display), al_get_display_height(q7f_display),
                                     q7f_virtual_display_width / 2, q7f_virtual_display_height / 2, q7f_flags);
  if (!q7f_default_view) return fail("Failed to create default view!");
  q7f_select_view(q7f_default_view);
  return true;
}

void stop_default_view() {
  q7f_destroy_view(q7f_default_view);
  q7f_default_view = nullptr;
  q7f_current_view = nullptr;
}

bool start_defaults(const Request &request) {
  q7f_color_white = al_map_rgba_f(1, 1, 1, 1);
  q7f_color_black = al_map_rgba_f(0, 0, 0, 1);
  al_set_new_bitmap_flags(al_get_new_bitmap_flags() | ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR);
  al_inhibit_screensaver(true);
  q7f_logic_proc = request.logic_proc;
  q7f_render_proc = request.render_proc;
  q7f_app_data = request.app_data;
  return true;
}

// Not finding the data folder is no error: the game may run from its own.
bool start_data_folder(const Request &) {
  _q7f_find_data_folder();
  return true;
}

bool start_bitmaps(const Request &) { return _q7f_initialize_bitmaps(); }

void stop_bitmaps() {
  if (al_is_system_installed()) _q7f_uninitialize_bitmaps();
}

bool start_animations(const Request &) { return _q7f_initialize_animations(); }

void stop_animations() {
  if (al_is_system_installed()) _q7f_uninitialize_animations();
}

struct Step {
  const char *name;  // for the timing marks
  bool (*start)(const Request &);
  void (*stop)();  // null: nothing to undo, or Allegro undoes it at exit
};

constexpr Step STEPS[] = {
    {"state", start_state, stop_state},
    {"allegro", start_allegro, nullptr},
    {"folders", start_folders, stop_folders},
    {"config files", start_config_files, _q7f_close_config_files},
    {"file addons", start_file_addons, nullptr},
    {"devices", start_devices, stop_devices},
    {"drawing addons", start_drawing_addons, nullptr},
    {"resource manager", start_resource_manager, stop_resource_manager},
    {"window title", start_window_title, nullptr},
    {"timer", start_timer, stop_timer},
    {"queue", start_queue, stop_queue},
    {"display", start_display, stop_display},
    {"event sources", start_event_sources, nullptr},
    {"default view", start_default_view, stop_default_view},
    {"defaults", start_defaults, nullptr},
    {"data folder", start_data_folder, nullptr},
    {"bitmaps", start_bitmaps, stop_bitmaps},
    {"animations", start_animations, stop_animations},
};

}  // namespace

// ---------------------------------------------------------------- public functions

bool q7f_initialize(const char *title, int width, int height, double ticks_per_second,
                    Q7F_APP_PROC logic_proc, Q7F_APP_PROC render_proc, unsigned flags,
                    void *app_data) {
  const Request request{title, width, height, ticks_per_second, logic_proc, render_proc, flags, app_data};
  for (const Step &step : STEPS) {
    if (!step.start(request)) return false;
    q7f_debug_mark(step.name);
  }
  return true;
}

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
  for (auto step = std::rbegin(STEPS); step != std::rend(STEPS); ++step) {
    if (step->stop) step->stop();
  }
}
