// The menu items' procedures: moving between pages and screens, the
// first-run setup and the choices it writes into "user_data.ini" and
// "settings.ini", the name editor, music on and off, difficulty and the
// pointer sensitivity, and the options page, whose switches apply and save
// each choice at once. Calls into the game screen and the leaderboard go
// through the screen links.
#include <allegro5/allegro.h>

#include <cstdio>
#include <cstdlib>

#include "q7f/gui/gui.h"
#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "q7f/input/mouse.h"
#include "q7f/audio/music.h"
#include "q7f/core/platform.h"
#include "q7f/q7f.h"
#include "q7f/core/raii.h"
#include "q7f/extras/steam.h"
#include "q7f/input/touch.h"
#include "src/screens/intro.h"
#include "src/main.h"
#include "src/screens/menus.h"
#include "src/game/mouse.h"
#include "common/name_limit.h"
#include "src/screens/screen_links.h"
#include "src/game/text.h"
#include "src/app/window.h"

// ---------------------------------------------------------------- internal functions

namespace {

APP_INSTANCE *instance(void *data) { return static_cast<APP_INSTANCE *>(data); }

bool keys_steer(const APP_INSTANCE *app) { return app->control_mode == MRB_CONTROL_KEYS; }

void set_user_data(const char *key, const char *value) {
  if (q7f_user_data) al_set_config_value(q7f_user_data, GAME_DATA, key, value);
}

// Keys carry the main page's selection across a visit to another page.
void remember_main_selection(APP_INSTANCE *app) {
  if (keys_steer(app) && app->menu[app->menu_state]) app->saved_selection = app->menu[app->menu_state]->selected;
}

void restore_main_selection(APP_INSTANCE *app) {
  if (keys_steer(app) && app->menu[MRB_MENU_MAIN]) app->menu[MRB_MENU_MAIN]->selected = app->saved_selection;
}

void play_title_music(const APP_INSTANCE *app) {
  if (app->music_enabled) q7f_play_music(MRB_TITLE_MUSIC);
}

// Back from another screen to the title and its main page.
void return_to_title(APP_INSTANCE *app) {
  mrb_intro_setup(app);
  q7f_clear_mouse_state();
  q7f_clear_touch_state();
  app->state = MRB_STATE_MENUS;
  app->menu_state = MRB_MENU_MAIN;
  restore_main_selection(app);
}

void store_game_mode(APP_INSTANCE *app, int mode) {
  app->game_mode = mode;
  set_user_data("Game Mode", mode == MRB_MODE_EASY ? "1" : "0");
  q7f_save_user_data();
}

void set_game_mode(APP_INSTANCE *app, int mode) {
  store_game_mode(app, mode);
  app->menu_state = MRB_MENU_SENSITIVITY;
}

// The music switch: the title music starts or stops at once.
void set_music(APP_INSTANCE *app, bool on) {
  app->music_enabled = on;
  set_user_data("Music Enabled", on ? "true" : "false");
  if (on) {
    if (q7f_get_music_state() != Q7F_MUSIC_PLAYING) q7f_play_music(MRB_TITLE_MUSIC);
  } else if (q7f_get_music_state() == Q7F_MUSIC_PLAYING) {
    // Stopping waits for the music thread: ticks must not pile up meanwhile.
    Q7fTimerPause pause(q7f_timer);
    q7f_stop_music();
  }
}

void store_sensitivity(APP_INSTANCE *app) {
  char value[MRB_SENSITIVITY_TEXT_SIZE];
  std::snprintf(value, sizeof value, "%1.2f", mrb_clamp_sensitivity(app->mouse_sensitivity));
  if (q7f_config) al_set_config_value(q7f_config, "App Config", "Mouse Sensitivity", value);
  q7f_save_config();
}

// The name and sensitivity pages lead on through the setup, or back to the
// options page when they were opened from there.
void leave_setup_page(APP_INSTANCE *app, int next_page) {
  if (app->options_visit) {
    app->options_visit = false;
    next_page = MRB_MENU_OPTIONS;
  }
  _mrb_show_menu_page(app, next_page);
}

void open_from_options(APP_INSTANCE *app, int page) {
  app->options_visit = true;
  _mrb_show_menu_page(app, page);
}

// The store's name for the player, when it reports one, becomes the name.
bool take_store_name(APP_INSTANCE *app) {
  char *name = q7f_get_steam_user_display_name();
  if (!name) return false;
  set_user_data("Steam User Display Name", name);
  std::snprintf(app->user_name, sizeof app->user_name, "%s", name);
  std::free(name);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- public functions

int mrb_menu_proc_play(void *data, int, Q7F_GUI *) {
  mrb_link_start_game(instance(data));
  return 1;
}

int mrb_menu_proc_exit(void *, int, Q7F_GUI *) {
  q7f_exit();
  return 1;
}

int mrb_menu_proc_leaderboard(void *data, int, Q7F_GUI *) {
  mrb_link_open_leaderboard(instance(data));
  return 1;
}

int mrb_menu_proc_setup(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  remember_main_selection(app);
  app->options_visit = false;
  _mrb_show_menu_page(app, MRB_MENU_UPLOAD);
  return 1;
}

int mrb_menu_proc_privacy(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  remember_main_selection(app);
  q7f_clear_touch_state();
  app->menu_state = MRB_MENU_PRIVACY;
  app->state = MRB_STATE_PRIVACY;
  return 1;
}

int mrb_menu_proc_upload_yes(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  app->upload_scores = true;
  set_user_data("Upload Scores", "true");
  mrb_link_get_user_key(app);
  _mrb_show_menu_page(app, take_store_name(app) ? MRB_MENU_MUSIC : MRB_MENU_NAME);
  q7f_save_user_data();
  return 1;
}

int mrb_menu_proc_upload_no(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  app->upload_scores = false;
  set_user_data("Upload Scores", "false");
  q7f_save_user_data();
  _mrb_show_menu_page(app, MRB_MENU_MUSIC);
  return 1;
}

int mrb_menu_proc_profile_name(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  // Desktop systems have no text-entry box of their own, so the line editor
  // serves the tall layout there too.
  mrb_clear_input(&app->input);
  app->text_entry = true;
  // The editor types ASCII only, one byte a character.
  mrb_enter_text(app->user_name, MRB_MAX_USER_NAME_CHARACTERS + 1);
  q7f_select_next_gui_element(app->menu[app->menu_state]);
  _mrb_reset_menu_selection(app, app->menu_state);
  return 1;
}

void mrb_menu_proc_profile_name_callback(void *data) {
  APP_INSTANCE *app = instance(data);
  mrb_clean_user_name(app->user_name, sizeof app->user_name);
  set_user_data("User Name", app->user_name);
  q7f_save_user_data();
}

int mrb_menu_proc_profile_okay(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  leave_setup_page(app, MRB_MENU_MUSIC);
  mrb_clean_user_name(app->user_name, sizeof app->user_name);
  // A stored name that differs makes the next title tick store and send it.
  set_user_data("User Name", "");
  // Keys typed into the name must not come back as menu choices.
  if (app->text_entry) q7f_clear_key_states();
  app->text_entry = false;
  return 1;
}

int mrb_menu_proc_music_yes(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  set_music(app, true);
  app->menu_state = MRB_MENU_DIFFICULTY;
  return 1;
}

int mrb_menu_proc_music_no(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  set_music(app, false);
  app->menu_state = MRB_MENU_DIFFICULTY;
  return 1;
}

int mrb_menu_proc_game_mode_easy(void *data, int, Q7F_GUI *) {
  set_game_mode(instance(data), MRB_MODE_EASY);
  return 1;
}

int mrb_menu_proc_game_mode_normal(void *data, int, Q7F_GUI *) {
  set_game_mode(instance(data), MRB_MODE_NORMAL);
  return 1;
}

int mrb_menu_proc_mouse_sensitivity_down(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  if (app->mouse_sensitivity > MRB_SENSITIVITY_MIN) {
    app->mouse_sensitivity = static_cast<float>(app->mouse_sensitivity - 0.05);
  }
  if (app->mouse_sensitivity < 0.05) app->mouse_sensitivity = MRB_SENSITIVITY_MIN;
  return 1;
}

int mrb_menu_proc_mouse_sensitivity_up(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  if (app->mouse_sensitivity < MRB_SENSITIVITY_MAX) {
    app->mouse_sensitivity = static_cast<float>(app->mouse_sensitivity + 0.05);
  }
  if (app->mouse_sensitivity > MRB_SENSITIVITY_MAX) app->mouse_sensitivity = MRB_SENSITIVITY_MAX;
  return 1;
}

int mrb_menu_proc_mouse_sensitivity_default(void *data, int, Q7F_GUI *) {
  instance(data)->mouse_sensitivity = MRB_SENSITIVITY_MIN;
  return 1;
}

int mrb_menu_proc_mouse_sensitivity_ok(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  store_sensitivity(app);
  if (app->options_visit) {
    leave_setup_page(app, MRB_MENU_OPTIONS);
    return 1;
  }
  set_user_data("Setup Done", "true");
  q7f_save_user_data();
  app->setup_pending = false;
  app->menu_state = MRB_MENU_MAIN;
  restore_main_selection(app);
  return 1;
}

int mrb_menu_proc_pause_resume(void *data, int, Q7F_GUI *) {
  mrb_link_resume_game(instance(data));
  return 1;
}

int mrb_menu_proc_pause_quit(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  // Ending the game already starts the title music; a second start would
  // wait for the first load and then load the track again.
  mrb_link_end_game(app);
  mrb_enable_mouse_cursor(true);
  app->state = MRB_STATE_MENUS;
  app->menu_state = MRB_MENU_MAIN;
  return 1;
}

int mrb_menu_proc_leaderboard_back(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  mrb_play_menu_sound(app, MRB_SOUND_MENU_BACK);
  mrb_link_release_leaderboard(app);
  return_to_title(app);
  return 1;
}

int mrb_menu_proc_privacy_back(void *data, int, Q7F_GUI *) {
  mrb_play_menu_sound(instance(data), MRB_SOUND_MENU_BACK);
  return_to_title(instance(data));
  return 1;
}

int mrb_menu_proc_leaderboard_main_menu(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  mrb_link_release_leaderboard(app);
  mrb_intro_setup(app);
  app->state = MRB_STATE_MENUS;
  // Keys land on the last item, "Play".
  if (keys_steer(app) && app->menu[MRB_MENU_MAIN]) {
    app->menu[MRB_MENU_MAIN]->selected = -1;
    q7f_select_previous_gui_element(app->menu[MRB_MENU_MAIN]);
  }
  play_title_music(app);
  return 1;
}

int mrb_menu_proc_options(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  remember_main_selection(app);
  app->options_visit = false;
  mrb_update_option_texts(app);
  _mrb_show_menu_page(app, MRB_MENU_OPTIONS);
  return 1;
}

int mrb_menu_proc_option_music(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  set_music(app, !app->music_enabled);
  q7f_save_user_data();
  return 1;
}

int mrb_menu_proc_option_sound(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  app->sound_enabled = !app->sound_enabled;
  set_user_data("Sound Effects", app->sound_enabled ? "true" : "false");
  q7f_save_user_data();
  return 1;
}

int mrb_menu_proc_option_fullscreen(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  // The switch saves the mode itself, as F11 does.
  mrb_toggle_fullscreen(app);
  return 1;
}

int mrb_menu_proc_option_sensitivity(void *data, int, Q7F_GUI *) {
  open_from_options(instance(data), MRB_MENU_SENSITIVITY);
  return 1;
}

int mrb_menu_proc_option_difficulty(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  store_game_mode(app, app->game_mode == MRB_MODE_EASY ? MRB_MODE_NORMAL : MRB_MODE_EASY);
  return 1;
}

int mrb_menu_proc_option_name(void *data, int, Q7F_GUI *) {
  open_from_options(instance(data), MRB_MENU_NAME);
  return 1;
}

int mrb_menu_proc_option_upload(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  app->upload_scores = !app->upload_scores;
  set_user_data("Upload Scores", app->upload_scores ? "true" : "false");
  q7f_save_user_data();
  // Scores go up under a key, fetched as the setup does on the same answer.
  if (app->upload_scores) mrb_link_get_user_key(app);
  return 1;
}

int mrb_menu_proc_options_back(void *data, int, Q7F_GUI *) {
  APP_INSTANCE *app = instance(data);
  mrb_play_menu_sound(app, MRB_SOUND_MENU_BACK);
  app->menu_state = MRB_MENU_MAIN;
  restore_main_selection(app);
  return 1;
}

void mrb_step_sensitivity_and_save(APP_INSTANCE *app, int direction) {
  if (direction < 0) {
    mrb_menu_proc_mouse_sensitivity_down(app, 0, nullptr);
  } else if (direction > 0) {
    mrb_menu_proc_mouse_sensitivity_up(app, 0, nullptr);
  }
  store_sensitivity(app);
}
