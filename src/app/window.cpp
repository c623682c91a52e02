// The game's window: icon and the fullscreen switch. Depends on the
// framework's display, keyboard and loop and on the game's view layout.
#include "src/app/window.h"

#include <allegro5/allegro.h>

#include <iterator>
#include <string>

#include "q7f/core/config.h"
#include "q7f/core/debug.h"
#include "q7f/core/display.h"
#include "q7f/core/icon.h"
#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "q7f/q7f.h"
#include "src/game/game.h"
#include "src/main.h"

namespace {

// The sizes the window manager picks from; the larger ones made by the art
// tool are for the desktop's icon theme.
constexpr int WINDOW_ICON_SIZES[] = {16, 32, 48, 64, 128};

constexpr const char *SECTION = "Q7F";

// Alt+Enter seen since the last tick. Typed fast, both keys are down and up
// again within one tick, so the held state cannot tell; the character event
// carries the modifiers of the moment.
bool alt_enter_typed = false;

bool focus_lost = false;
constexpr const char *GAME_SETTINGS = "App Config";
constexpr const char *PAUSE_KEY = "pause_on_focus_loss";

bool monitor_size(int *width, int *height) {
  ALLEGRO_MONITOR_INFO monitor;
  if (!al_get_monitor_info(0, &monitor)) return false;
  *width = monitor.x2 - monitor.x1;
  *height = monitor.y2 - monitor.y1;
  return *width > 0 && *height > 0;
}

// Both keys are written, since at start-up "force_window" beats
// "force_fullscreen" and the game itself asks for fullscreen.
void remember_mode() {
  if (!q7f_config) return;
  bool fullscreen = q7f_flags & Q7F_USE_FULLSCREEN;
  al_set_config_value(q7f_config, SECTION, "force_fullscreen", fullscreen ? "true" : "false");
  al_set_config_value(q7f_config, SECTION, "force_window", fullscreen ? "false" : "true");
  q7f_save_config();
}

// A re-created display that could not be made: try once more from scratch,
// then bring back what was bound to the old one.
bool recover_display(int width, int height, unsigned flags) {
  if (q7f_display) return true;
  if (q7f_set_gfx_mode(width, height, flags) == Q7F_GFX_FAILED || !q7f_display) return false;
  q7f_reload_display_resources();
  return true;
}

}  // namespace

bool mrb_set_window_icon() {
  std::string files[std::size(WINDOW_ICON_SIZES)];
  const char *names[std::size(WINDOW_ICON_SIZES)];
  for (size_t i = 0; i < std::size(WINDOW_ICON_SIZES); i++) {
    files[i] = "data/icons/marblo_" + std::to_string(WINDOW_ICON_SIZES[i]) + ".png";
    names[i] = files[i].c_str();
  }
  return q7f_set_window_icons(names, static_cast<int>(std::size(names))) > 0;
}

bool mrb_is_fullscreen_key_char(const ALLEGRO_EVENT *event) {
  if (event->type != ALLEGRO_EVENT_KEY_CHAR) return false;
  int key = event->keyboard.keycode;
  if (key == ALLEGRO_KEY_F11) return true;
  bool enter = key == ALLEGRO_KEY_ENTER || key == ALLEGRO_KEY_PAD_ENTER;
  return enter && (event->keyboard.modifiers & (ALLEGRO_KEYMOD_ALT | ALLEGRO_KEYMOD_ALTGR));
}

void mrb_watch_fullscreen_keys(const ALLEGRO_EVENT *event) {
  // Only keyboard events have a repeat flag to read.
  if (!mrb_is_fullscreen_key_char(event) || event->keyboard.repeat) return;
  if (event->keyboard.keycode != ALLEGRO_KEY_F11) alt_enter_typed = true;
}

bool mrb_use_fullscreen_key() {
  bool used = q7f_use_key_press(ALLEGRO_KEY_F11);
  if (alt_enter_typed) {
    alt_enter_typed = false;
    // The Enter of Alt+Enter is not the menus' Enter.
    q7f_use_key_press(ALLEGRO_KEY_ENTER);
    q7f_use_key_press(ALLEGRO_KEY_PAD_ENTER);
    used = true;
  }
  return used;
}

bool mrb_toggle_fullscreen(APP_INSTANCE *app) {
  if (!q7f_display) return false;
  int monitor_width = 0, monitor_height = 0;
  if (!monitor_size(&monitor_width, &monitor_height)) return true;

  bool to_fullscreen = !(q7f_flags & Q7F_USE_FULLSCREEN);
  unsigned flags = to_fullscreen ? q7f_flags | Q7F_USE_FULLSCREEN : q7f_flags & ~Q7F_USE_FULLSCREEN;
  int width = monitor_width, height = monitor_height;
  // The layout asked for at start-up, not the one the fullscreen shape chose.
  bool wide_requested = q7f_virtual_display_height != MRB_TALL_HEIGHT;
  if (!to_fullscreen) mrb_window_size(monitor_width, monitor_height, wide_requested, &width, &height);

  q7f_set_gfx_mode(width, height, flags);
  if (!recover_display(width, height, flags)) {
    q7f_debug_message("Lost the display while changing the window mode.\n");
    q7f_exit();
    return false;
  }
  if (!to_fullscreen) {
    al_set_window_position(q7f_display, monitor_width / 2 - width / 2, monitor_height / 2 - height / 2);
  }
  remember_mode();
  _mrb_update_views(app, al_get_display_width(q7f_display), al_get_display_height(q7f_display));
  return true;
}

void mrb_watch_focus(const ALLEGRO_EVENT *event) {
  if (event->type == ALLEGRO_EVENT_DISPLAY_SWITCH_OUT) focus_lost = true;
}

bool mrb_pause_on_focus_loss(APP_INSTANCE *app) {
  if (!focus_lost) return false;
  focus_lost = false;
  // Only an explicit "false" turns it off, for players who steer with a
  // controller while another window has the focus.
  if (q7f_config_is(q7f_config, GAME_SETTINGS, PAUSE_KEY, false)) return false;
  if (app->state != MRB_STATE_GAME) return false;
  int state = app->game.game_state;
  if (state != MRB_GAME_WAITING && state != MRB_GAME_PLAYING) return false;
  // The game's own Escape handling pauses, so that this pause is exactly
  // the one the player knows, pointer placement included.
  q7f_inject_key_press(ALLEGRO_KEY_ESCAPE);
  return true;
}
