// The game's one instance record and the calls that start the game, run its
// ticks and frames on the current screen, handle its events and tear it
// down. Every game function receives the instance.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>

#include <cstdint>

#include "q7f/extras/achievements.h"
#include "q7f/graphics/atlas.h"
#include "q7f/graphics/bitmap.h"
#include "q7f/text/font.h"
#include "q7f/gui/gui.h"
#include "q7f/core/view.h"
#include "q7net/leaderboard.h"
#include "src/game/bg_object.h"
#include "src/screens/credits.h"
#include "src/game/game.h"
#include "src/game/input.h"
#include "src/app/layout.h"
#include "src/game/palette.h"
#include "src/game/particle.h"
#include "src/game/slots.h"

inline constexpr int MRB_VIRTUAL_WIDTH = 540;
inline constexpr int MRB_WIDE_HEIGHT = 520;
inline constexpr int MRB_TALL_HEIGHT = 960;
inline constexpr int MRB_FIELD_HEIGHT = 440;
inline constexpr int MRB_MAX_BITMAPS = 256;
inline constexpr int MRB_MAX_SAMPLES = 256;
inline constexpr int MRB_MAX_FONTS = 4;
inline constexpr int MRB_BALL_COLORS = 7;
inline constexpr int MRB_TEXT_SHAPES = 11;
inline constexpr int MRB_TEXT_SHAPE_POINTS = 384;
inline constexpr int MRB_URL_SIZE = 1024;
inline constexpr int MRB_USER_KEY_SIZE = 128;
inline constexpr int MRB_USER_NAME_SIZE = 256;
inline constexpr int MRB_MENU_PAGES = 11;
// The switches of the options page, each shown as "Name: value".
inline constexpr int MRB_OPTION_ITEMS = 7;
inline constexpr int MRB_OPTION_TEXT_SIZE = MRB_USER_NAME_SIZE + 32;
inline constexpr int MRB_SENSITIVITY_TEXT_SIZE = 16;

// Screens, the values of APP_INSTANCE::state.
inline constexpr int MRB_STATE_MENUS = 0;
inline constexpr int MRB_STATE_GAME = 1;
inline constexpr int MRB_STATE_LEADERBOARD = 2;
inline constexpr int MRB_STATE_PRIVACY = 3;

// Who steers, the values of APP_INSTANCE::control_mode.
inline constexpr int MRB_CONTROL_NONE = 0;
inline constexpr int MRB_CONTROL_MOUSE = 1;
inline constexpr int MRB_CONTROL_TOUCH = 2;
inline constexpr int MRB_CONTROL_KEYS = 3;

// Ticks of mouse motion absorbed after the pointer was warped.
inline constexpr int MRB_WARP_GRACE_TICKS = 3;

// Game modes, the values of APP_INSTANCE::game_mode.
inline constexpr int MRB_MODE_NORMAL = 0;
inline constexpr int MRB_MODE_EASY = 1;

// The section of "settings.ini" and "user_data.ini" that holds the game's keys.
inline constexpr const char *GAME_DATA = "Game Data";

// Pixels of a rendered digit or of "1-Up" that particles gather on.
struct MRB_TEXT_SHAPE {
  int32_t count;
  int32_t x[MRB_TEXT_SHAPE_POINTS];
  int32_t y[MRB_TEXT_SHAPE_POINTS];
};

// The instance record is three groups, so that a demo's restart can put back
// what one run changed and no more (src/demo/demo_start.h).

// What the running program holds from start-up to exit: the views, the
// assets and what is derived from them, what is bound to the window, the
// achievements list, the downloaded board and the menu pages. A run uses it
// and may rebuild parts of it (a lost display reloads the images), so a
// restart never puts an older copy back.
struct MRB_PROGRAM_STATE {
  Q7F_VIEW *main_view;
  Q7F_VIEW *lower_view;
  Q7F_BITMAP *bitmap[MRB_MAX_BITMAPS];
  ALLEGRO_SAMPLE *sample[MRB_MAX_SAMPLES];
  Q7F_FONT *font[MRB_MAX_FONTS];
  ALLEGRO_COLOR ball_color[MRB_BALL_COLORS];
  ALLEGRO_COLOR level_color[MRB_LEVEL_COLORS];
  Q7F_ATLAS *atlas;
  int graphics_size;
  Q7F_ACHIEVEMENTS_LIST *achievements;
  bool landscape;
  MRB_TEXT_SHAPE text_shape[MRB_TEXT_SHAPES];
  // The downloaded top ten while the leaderboard screen can be shown.
  Q7NET_LEADERBOARD *leaderboard;
  // The title screen's menu pages, by page, MRB_MENU_MAIN ...
  Q7F_GUI *menu[MRB_MENU_PAGES];
};

// What one run of the program starts from and changes: the settings and
// player data in use, the screens, the game, the pointer and input, the
// effects, the leaderboard identity and the title's state.
struct MRB_RUN_STATE {
  bool music_enabled;
  bool sound_enabled;  // the effects; the music has its own switch
  bool handheld_mode, reset_store_stats;
  int game_mode;
  int state;
  int title_ticks;
  uint32_t game_rng;
  bool text_entry;
  bool setup_pending;
  int control_mode;
  bool mouse_moved, touch_moved, touch_began;
  int touch_index;
  float pointer_x, pointer_y, old_pointer_x, old_pointer_y;
  MRB_INPUT input;  // its devices belong to the program (MRB_INPUT_DEVICES)
  float mouse_sensitivity;  // 0 or less: the pointer steers directly
  int warp_grace;
  int touch_echo;
  MRB_GAME game;

  // Effects: the particle pool with its two draw lists, rebuilt every tick,
  // and the background silhouettes.
  MRB_PARTICLE particle[MRB_MAX_PARTICLES];
  int next_particle;
  MRB_PARTICLE *particle_list_front[MRB_MAX_PARTICLES];
  int particle_list_front_count;
  MRB_PARTICLE *particle_list_back[MRB_MAX_PARTICLES];
  int particle_list_back_count;
  MRB_BG_OBJECT bg_object[MRB_MAX_BG_OBJECTS];

  // Leaderboard identity and the server's four addresses.
  char leaderboard_get_user_key_url[MRB_URL_SIZE];
  char leaderboard_set_user_name_url[MRB_URL_SIZE];
  char leaderboard_submit_url[MRB_URL_SIZE];
  char leaderboard_retrieve_url[MRB_URL_SIZE];
  char user_key[MRB_USER_KEY_SIZE];
  char user_name[MRB_USER_NAME_SIZE];
  bool upload_scores;
  // The row of the player's best score on the downloaded board (-1 when it
  // is not there).
  int leaderboard_place;

  // The title screen and its menu pages.
  int menu_state;                 // the page in use
  char sensitivity_text[MRB_SENSITIVITY_TEXT_SIZE];  // shown on the sensitivity page
  char sensitivity_meaning[MRB_SENSITIVITY_TEXT_SIZE];  // what it means, shown below it
  char option_text[MRB_OPTION_ITEMS][MRB_OPTION_TEXT_SIZE];  // shown on the options page
  bool options_visit;  // the name or sensitivity page was opened from the options page
  int title_state;    // MRB_TITLE_IDLE ...
  float logo_x;       // offset of the logo and the notice line, 0 at rest
  float panel_x;      // offset of the credits panel, the virtual width at rest
  bool show_menu;     // false while the title waits for a first press
  int saved_selection;  // the main page's selection while keys visit another page
  bool name_upload_read;  // "User Name Uploaded" was looked at in this run
  MRB_CREDITS credits;
};

// Demo recording and playback, which goes on across the runs of a captured
// demo.
struct MRB_DEMO_STATE {
  ALLEGRO_FILE *demo_file;     // the demo being written or read, or null
  bool demo_recording;         // true when writing
  uint32_t demo_seed;          // seeds every game of the demo
  bool demo_finished;          // playback reached the end of the demo
  bool demo_failed;            // playback stopped at a damaged record
  const char *demo_file_name;  // the command-line argument itself
};

struct APP_INSTANCE : MRB_PROGRAM_STATE, MRB_RUN_STATE, MRB_DEMO_STATE {};

// The count in the next screenshot's name, "screen_%d.png".
extern int mrb_screenshot_count;

bool app_initialize(APP_INSTANCE *app, int argc, char **argv);
void app_logic(void *data);
void app_render(void *data);
void mrb_event_handler(ALLEGRO_EVENT *event, void *data);
void app_exit(APP_INSTANCE *app);

// Saves the frame last shown as "screen_%d.png" in the screenshot folder
// (src/app/screenshot.h), numbered after the highest there, and prints where.
bool mrb_save_screenshot();
