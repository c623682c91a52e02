// The menu pages of the title screen (the options page among them), the
// pause page of the game and the single-item pages of the leaderboard and
// privacy screens: built once at start-up from one table, driven by the
// game's own per-tick routine for mouse, touch and keys-or-controller
// control, and the procedures of every item, which move between pages and
// screens and write the player's choices.
#pragma once

#include "q7f/gui/gui.h"

struct APP_INSTANCE;

// Page indices of APP_INSTANCE::menu.
inline constexpr int MRB_MENU_MAIN = 0;
inline constexpr int MRB_MENU_LEADERBOARD = 1;
inline constexpr int MRB_MENU_PLAY_AGAIN = 2;
inline constexpr int MRB_MENU_PRIVACY = 3;
inline constexpr int MRB_MENU_UPLOAD = 4;
inline constexpr int MRB_MENU_NAME = 5;
inline constexpr int MRB_MENU_MUSIC = 6;
inline constexpr int MRB_MENU_PAUSE = 7;
inline constexpr int MRB_MENU_DIFFICULTY = 8;
inline constexpr int MRB_MENU_SENSITIVITY = 9;
inline constexpr int MRB_MENU_OPTIONS = 10;

// The switches of the options page, indices of APP_INSTANCE::option_text.
inline constexpr int MRB_OPTION_MUSIC = 0;
inline constexpr int MRB_OPTION_SOUND = 1;
inline constexpr int MRB_OPTION_FULLSCREEN = 2;
inline constexpr int MRB_OPTION_SENSITIVITY = 3;
inline constexpr int MRB_OPTION_DIFFICULTY = 4;
inline constexpr int MRB_OPTION_NAME = 5;
inline constexpr int MRB_OPTION_UPLOAD = 6;

// The range and step of the pointer sensitivity page; 0 steers directly.
inline constexpr float MRB_SENSITIVITY_MIN = 0.0f;
inline constexpr float MRB_SENSITIVITY_MAX = 2.0f;
inline constexpr float MRB_SENSITIVITY_STEP = 0.05f;

inline constexpr const char *MRB_TITLE_MUSIC = "data/music/verge_of_happiness_remix.xm";
inline constexpr const char *MRB_DEFAULT_USER_NAME = "Anonymous";

// Builds the pages and centres them; false as soon as one cannot be made.
bool mrb_intro_initialize(APP_INSTANCE *app);
// Centres every page between the top and the bottom of the lower view.
void mrb_intro_center_menus(APP_INSTANCE *app);
// Destroys the pages; safe on pages never built.
void mrb_intro_destroy_menus(APP_INSTANCE *app);
// One tick of selection and activation on a page; true when an item ran.
bool mrb_intro_process_menu(APP_INSTANCE *app, Q7F_GUI *page);

// Draws the page with its selected item in the selection colour and a
// marker pointing at it, whether keys, a controller or the pointer chose it.
void mrb_render_menu_page(Q7F_GUI *page);

// Plays a menu sound (MRB_SOUND_MENU_MOVE ...) behind the effects switch.
void mrb_play_menu_sound(APP_INSTANCE *app, int slot);
// True for the pages with no item that leads back; they show a hint instead.
bool mrb_page_needs_back_hint(int page);
// Draws "Esc: Back" centred at the bottom of a view of this height.
void mrb_render_back_hint(APP_INSTANCE *app, float bottom);
// Writes the sensitivity page's value and, below it, what it means.
void mrb_update_sensitivity_texts(APP_INSTANCE *app);

// Writes what each switch of the options page shows from the current choices.
void mrb_update_option_texts(APP_INSTANCE *app);

// A sensitivity in the page's range; anything not finite is the default, 0.
float mrb_clamp_sensitivity(float sensitivity);
// What the sensitivity means to the player: "Slow", "Normal" or "Fast" for
// relative steering, "1:1" for direct steering.
const char *mrb_sensitivity_word(float sensitivity);
// The sensitivity as the page shows it: "%1.2f", or "1:1" for direct steering.
void mrb_format_sensitivity(char *buffer, int size, float sensitivity);
// Drops control bytes from the name (they would break its line in the user
// data), keeps at most the characters a name may have, and makes an empty
// name the default one.
void mrb_clean_user_name(char *name, int size);
// Sets the font of the name page's name: the large letters while the name
// and the cursor after it fit across the page, else smaller ones, so that
// a name of the longest length the server takes is shown whole.
void mrb_fit_user_name(APP_INSTANCE *app);

// Makes the page current; in keys-or-controller control its first item
// below any heading is selected.
void _mrb_show_menu_page(APP_INSTANCE *app, int page);
// Selects the first item below any heading when keys or a controller steer.
void _mrb_reset_menu_selection(APP_INSTANCE *app, int page);

// Item procedures, all with the APP_INSTANCE as data; all return true.
int mrb_menu_proc_play(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_exit(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_leaderboard(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_setup(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_privacy(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_upload_yes(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_upload_no(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_profile_name(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_profile_okay(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_music_yes(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_music_no(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_game_mode_easy(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_game_mode_normal(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_mouse_sensitivity_down(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_mouse_sensitivity_up(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_mouse_sensitivity_default(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_mouse_sensitivity_ok(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_pause_resume(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_pause_quit(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_leaderboard_back(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_privacy_back(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_leaderboard_main_menu(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_options(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_option_music(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_option_sound(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_option_fullscreen(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_option_sensitivity(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_option_difficulty(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_option_name(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_option_upload(void *data, int index, Q7F_GUI *gui);
int mrb_menu_proc_options_back(void *data, int index, Q7F_GUI *gui);
// Steps the sensitivity by one notch down (-1) or up (+1) and saves it, as
// Left and Right do on the options page.
void mrb_step_sensitivity_and_save(APP_INSTANCE *app, int direction);
// Called by a platform text-entry box when it closes.
void mrb_menu_proc_profile_name_callback(void *data);
