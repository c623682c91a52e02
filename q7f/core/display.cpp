// Display mode and window: creation with the user's overrides from section
// "Q7F" of "settings.ini", later changes of size and fullscreen state, and
// refitting the default view. Depends on the core, views and the display
// resources.
#include "q7f/core/display.h"

#include <allegro5/allegro_native_dialog.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "q7f/core/config.h"
#include "q7f/core/debug.h"
#include "q7f/core/display_resources.h"
#include "q7f/core/icon.h"
#include "q7f/core/state.h"
#include "q7f/core/view.h"
#include "q7f/internal/icon.h"
#include "q7f/internal/view.h"

namespace {

constexpr const char *SECTION = "Q7F";
constexpr int MULTISAMPLE_SAMPLES = 4;
// Where the monitors cannot be asked, sizes up to this are believed.
constexpr int MAX_UNKNOWN_MONITOR_SIZE = 16384;

// What a creation or re-creation asks of the library.
struct DisplayRequest {
  int flags = 0;
  bool has_position = false;
  int x = 0, y = 0;
};

const char *setting(const char *key) { return q7f_config ? al_get_config_value(q7f_config, SECTION, key) : nullptr; }

// Boolean settings count when they are "true" (or "false"), in any case.
bool setting_is(const char *key, bool value) { return q7f_config_is(q7f_config, SECTION, key, value); }

void write_setting_int(const char *key, int value) {
  if (!q7f_config) return;
  char text[64];
  std::snprintf(text, sizeof text, "%d", value);
  al_set_config_value(q7f_config, SECTION, key, text);
}

void set_flag(unsigned bit, bool on) {
  if (on) {
    q7f_flags |= bit;
  } else {
    q7f_flags &= ~bit;
  }
}

bool read_int_pair(const char *key_x, const char *key_y, int *x, int *y) {
  const char *text_x = setting(key_x), *text_y = setting(key_y);
  if (!text_x || !text_y) return false;
  *x = *y = 0;
  q7f_parse_int(text_x, x);
  q7f_parse_int(text_y, y);
  return true;
}

// Turn the request and the overrides into library
// flags and record the outcome in q7f_flags.
int creation_flags(int width, int height, unsigned flags, bool resizable) {
  set_flag(Q7F_NO_SCALE, flags & Q7F_NO_SCALE);

  if (flags & Q7F_ANY_ORIENTATION) {
    al_set_new_display_option(ALLEGRO_SUPPORTED_ORIENTATIONS, ALLEGRO_DISPLAY_ORIENTATION_ALL, ALLEGRO_REQUIRE);
    q7f_flags |= Q7F_ANY_ORIENTATION;
  } else {
    int orientation = width > height ? ALLEGRO_DISPLAY_ORIENTATION_LANDSCAPE : ALLEGRO_DISPLAY_ORIENTATION_PORTRAIT;
    al_set_new_display_option(ALLEGRO_SUPPORTED_ORIENTATIONS, orientation, ALLEGRO_REQUIRE);
  }

  int display_flags = (flags & Q7F_USE_FIXED_PIPELINE) ? 0 : ALLEGRO_PROGRAMMABLE_PIPELINE;

  bool fullscreen = ((flags & Q7F_USE_FULLSCREEN) || setting_is("force_fullscreen", true)) &&
                    !setting_is("force_window", true);
  if (fullscreen) {
    display_flags |= setting_is("real_fullscreen", true) ? ALLEGRO_FULLSCREEN : ALLEGRO_FULLSCREEN_WINDOW;
  }
  set_flag(Q7F_USE_FULLSCREEN, fullscreen);

  if (resizable) display_flags |= ALLEGRO_RESIZABLE;
  set_flag(Q7F_RESIZABLE, resizable);

  bool antialias = setting_is("enable_aa", true) ||
                   (!setting_is("enable_aa", false) && !setting_is("disable_aa", true) &&
                    (flags & Q7F_ANTIALIAS));
  al_set_new_display_option(ALLEGRO_SAMPLE_BUFFERS, antialias ? 1 : 0, ALLEGRO_SUGGEST);
  al_set_new_display_option(ALLEGRO_SAMPLES, antialias ? MULTISAMPLE_SAMPLES : 0, ALLEGRO_SUGGEST);
  set_flag(Q7F_ANTIALIAS, antialias);

  // Only programs that attach native menus ask for it: it changes the window.
  // The dialog toolkit behind them is started here, not at start-up, since
  // starting it costs a program without menus a tenth of a second; without
  // it the game runs with no menus.
  if (flags & Q7F_USE_NATIVE_MENUS) q7f_flags |= Q7F_USE_NATIVE_MENUS;
  if (q7f_flags & Q7F_USE_NATIVE_MENUS) al_init_native_dialog_addon();
#ifdef ALLEGRO_GTK_TOPLEVEL
  if (q7f_flags & Q7F_USE_NATIVE_MENUS) display_flags |= ALLEGRO_GTK_TOPLEVEL;
#endif

  if (setting_is("force_opengl", true) || (flags & Q7F_USE_OPENGL)) {
    display_flags |= ALLEGRO_OPENGL;
    q7f_flags |= Q7F_USE_OPENGL;
  }

  const char *aspect = setting("force_aspect_ratio");
  set_flag(Q7F_FORCE_ASPECT, aspect ? q7f_text_is_bool(aspect, true) : (flags & Q7F_FORCE_ASPECT) != 0);
  if (flags & Q7F_FILL_SCREEN) q7f_flags |= Q7F_FILL_SCREEN;
  if (setting_is("force_letterbox", true)) q7f_flags &= ~Q7F_FILL_SCREEN;

  al_set_new_display_option(ALLEGRO_VSYNC, 1, ALLEGRO_SUGGEST);
  return display_flags;
}

// Registers the new display with the queue and fits the default view to it;
// shared by the first try and the fallback.
void finish_creation(int width, int height, const DisplayRequest &request) {
  al_register_event_source(q7f_queue, al_get_display_event_source(q7f_display));
  q7f_virtual_display_width = width;
  q7f_virtual_display_height = height;
  al_set_window_title(q7f_display, q7f_window_title);
  if (request.has_position) al_set_window_position(q7f_display, request.x, request.y);
  if (q7f_default_view) handle_view_resize();
  q7f_set_windows_icon("allegro_icon");
  _q7f_apply_window_icons();
  al_set_new_window_position(INT_MAX, INT_MAX);
}

// The largest size a window can have: the area all monitors cover together.
void monitor_area(int *width, int *height) {
  int left = 0, top = 0, right = 0, bottom = 0;
  int monitors = al_get_num_video_adapters();
  for (int i = 0; i < monitors; i++) {
    ALLEGRO_MONITOR_INFO info;
    if (!al_get_monitor_info(i, &info)) continue;
    bool first = right <= left;
    left = first ? info.x1 : std::min(left, info.x1);
    top = first ? info.y1 : std::min(top, info.y1);
    right = first ? info.x2 : std::max(right, info.x2);
    bottom = first ? info.y2 : std::max(bottom, info.y2);
  }
  *width = right > left ? right - left : MAX_UNKNOWN_MONITOR_SIZE;
  *height = bottom > top ? bottom - top : MAX_UNKNOWN_MONITOR_SIZE;
}

// A saved size that no display can have (hand-edited, or from a monitor that
// has gone) would fail every later start: it gives way to the requested size
// and is dropped so that it is not written back.
void read_saved_size(int *width, int *height) {
  int saved_width = 0, saved_height = 0;
  if (!read_int_pair("display_width", "display_height", &saved_width, &saved_height)) return;
  int most_width = 0, most_height = 0;
  monitor_area(&most_width, &most_height);
  if (saved_width > 0 && saved_height > 0 && saved_width <= most_width && saved_height <= most_height) {
    *width = saved_width;
    *height = saved_height;
    return;
  }
  q7f_debug_message("Ignoring the saved display size %dx%d.\n", saved_width, saved_height);
  al_remove_config_key(q7f_config, SECTION, "display_width");
  al_remove_config_key(q7f_config, SECTION, "display_height");
}

int create_display(int width, int height, unsigned flags, bool resizable) {
  int display_flags = creation_flags(width, height, flags, resizable);
  DisplayRequest request;
  request.flags = display_flags;

  int display_width = width, display_height = height;
  read_saved_size(&display_width, &display_height);
  if (setting_is("save_window_pos", true) && read_int_pair("window_pos_x", "window_pos_y", &request.x, &request.y)) {
    request.has_position = true;
    al_set_new_window_position(request.x, request.y);
  }

  al_set_new_display_flags(display_flags);
  q7f_display = al_create_display(display_width, display_height);
  if (q7f_display) {
    finish_creation(width, height, request);
    return Q7F_GFX_OK;
  }

  // Fall back once to the plainest display that can work.
  int fallback = (flags & Q7F_USE_FIXED_PIPELINE) ? display_flags : ALLEGRO_PROGRAMMABLE_PIPELINE;
  if (resizable) fallback |= ALLEGRO_RESIZABLE;
  al_set_new_display_option(ALLEGRO_SAMPLE_BUFFERS, 0, ALLEGRO_SUGGEST);
  al_set_new_display_option(ALLEGRO_SAMPLES, 0, ALLEGRO_SUGGEST);
  q7f_flags &= ~Q7F_ANTIALIAS;
  al_set_new_display_flags(fallback);
  q7f_display = al_create_display(display_width, display_height);
  if (!q7f_display) return Q7F_GFX_FAILED;
  q7f_flags &= ~Q7F_USE_FULLSCREEN;
  finish_creation(width, height, request);
  return Q7F_GFX_FALLBACK;
}

// Destroys the display and makes a new one; the resources bound to it are
// unloaded first and made again on the new one.
bool recreate_display(int width, int height, int display_flags) {
  _q7f_unload_display_resources();
  al_destroy_display(q7f_display);
  al_set_new_display_flags(display_flags);
  q7f_display = al_create_display(width, height);
  if (!q7f_display) {
    q7f_set_windows_icon("allegro_icon");
    al_set_new_window_position(INT_MAX, INT_MAX);
    return false;
  }
  al_register_event_source(q7f_queue, al_get_display_event_source(q7f_display));
  al_set_window_title(q7f_display, q7f_window_title);
  _q7f_reload_display_resources();
  return true;
}

int go_fullscreen(int width, int height, bool resizable) {
  bool currently_resizable = q7f_flags & Q7F_RESIZABLE;
  bool recreate = resizable != currently_resizable;
  if (!recreate && !(q7f_flags & Q7F_USE_FULLSCREEN)) {
    recreate = !al_set_display_flag(q7f_display, ALLEGRO_FULLSCREEN_WINDOW, true);
  }
  if (recreate) {
    bool made = recreate_display(width, height, resizable ? ALLEGRO_RESIZABLE : ALLEGRO_FULLSCREEN_WINDOW);
    q7f_flags |= Q7F_USE_FULLSCREEN;
    set_flag(Q7F_RESIZABLE, resizable);
    if (!made) return -1;
  } else {
    q7f_flags |= Q7F_USE_FULLSCREEN;
  }
  return recreate ? 1 : 0;
}

int go_windowed(int width, int height, bool resizable, bool *resize_failed) {
  bool currently_resizable = q7f_flags & Q7F_RESIZABLE;
  bool recreate = resizable != currently_resizable;
  if (!recreate && (q7f_flags & Q7F_USE_FULLSCREEN)) {
    recreate = !al_set_display_flag(q7f_display, ALLEGRO_FULLSCREEN_WINDOW, false);
    if (!recreate) q7f_flags &= ~Q7F_USE_FULLSCREEN;
  }
  // The library waits for the window to change and reports a failure when a
  // window that already has the size (a window manager restores the size it
  // had before fullscreen) does not change.
  bool has_size = al_get_display_width(q7f_display) == width && al_get_display_height(q7f_display) == height;
  if (!recreate && !has_size && !al_resize_display(q7f_display, width, height)) {
    recreate = true;
    *resize_failed = true;
  }
  if (recreate) {
    bool made = recreate_display(width, height, resizable ? ALLEGRO_RESIZABLE : 0);
    q7f_flags &= ~Q7F_USE_FULLSCREEN;
    set_flag(Q7F_RESIZABLE, resizable);
    if (!made) return -1;
  }
  return recreate ? 1 : 0;
}

int change_display(int width, int height, unsigned flags, bool resizable) {
  bool resize_failed = false;
  int outcome = (flags & Q7F_USE_FULLSCREEN) ? go_fullscreen(width, height, resizable)
                                             : go_windowed(width, height, resizable, &resize_failed);
  if (outcome < 0) {
    q7f_display = nullptr;
    return resize_failed ? Q7F_GFX_FAILED : Q7F_GFX_LOST;
  }
  // Without OpenGL the renderer loses its textures on any mode change.
  if (outcome == 0 && !(al_get_display_flags(q7f_display) & ALLEGRO_OPENGL)) {
    _q7f_unload_display_resources();
    _q7f_reload_display_resources();
  }

  if ((flags & Q7F_SET_VIRTUAL_SIZE) && q7f_default_view) {
    q7f_set_view_virtual_dimensions(q7f_default_view, width, height);
    q7f_virtual_display_width = width;
    q7f_virtual_display_height = height;
  }
  handle_view_resize();
  if (q7f_config) {
    al_set_config_value(q7f_config, SECTION, "force_fullscreen", (q7f_flags & Q7F_USE_FULLSCREEN) ? "true" : "false");
  }
  write_setting_int("display_width", al_get_display_width(q7f_display));
  write_setting_int("display_height", al_get_display_height(q7f_display));
  if (q7f_default_view) {
    q7f_default_view->need_update = true;
    q7f_select_view(q7f_default_view);
  }
  q7f_set_windows_icon("allegro_icon");
  _q7f_apply_window_icons();
  al_set_new_window_position(INT_MAX, INT_MAX);
  return Q7F_GFX_OK;
}

}  // namespace

int q7f_set_gfx_mode(int width, int height, unsigned flags) {
  bool resizable = setting_is("force_resizable", true) || (flags & Q7F_RESIZABLE);
  if (resizable) flags |= Q7F_RESIZABLE;
  if (!q7f_display) return create_display(width, height, flags, resizable);
  return change_display(width, height, flags, resizable);
}

void _q7f_refit_default_view() {
  if (!q7f_display || !q7f_default_view) return;
  Q7F_VIEW *current = q7f_current_view;
  q7f_adjust_view(q7f_default_view, 0, 0, al_get_display_width(q7f_display), al_get_display_height(q7f_display),
                  q7f_virtual_display_width / 2, q7f_virtual_display_height / 2, q7f_flags);
  q7f_select_view(current == q7f_default_view ? nullptr : current);
}

void handle_view_resize() {
  if (!q7f_display || !q7f_default_view) return;
  Q7F_VIEW *current = q7f_current_view;
  _q7f_refit_default_view();
  q7f_select_view(q7f_default_view);

  // Both buffers must be black outside the view.
  al_set_clipping_rectangle(0, 0, al_get_display_width(q7f_display), al_get_display_height(q7f_display));
  al_clear_to_color(al_map_rgb(0, 0, 0));
  al_flip_display();
  al_clear_to_color(al_map_rgb(0, 0, 0));

  q7f_select_view(current == q7f_default_view ? nullptr : current);
}

void q7f_set_windows_icon(const char *) {}
