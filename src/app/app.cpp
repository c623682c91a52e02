// The game application: start-up in its fixed order, per-tick and per-frame
// dispatch to the current screen, the game's event handling, screenshots and
// tear-down. Depends on every game module and on the framework's core,
// views, input state, music and store.
#include <allegro5/allegro.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "q7f/core/debug.h"
#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "q7f/audio/music.h"
#include "q7f/q7f.h"
#include "q7f/extras/steam.h"
#include "q7f/core/view.h"
#include "q7net/q7net.h"
#include "src/game/achievements.h"
#include "src/app/assets.h"
#include "src/game/bg_object.h"
#include "src/game/game.h"
#include "src/app/game_end.h"
#include "src/demo/demo.h"
#include "src/demo/frame_log.h"
#include "src/game/input.h"
#include "src/screens/credits.h"
#include "src/screens/intro.h"
#include "src/app/layout.h"
#include "src/screens/leaderboard_screen.h"
#include "src/main.h"
#include "src/screens/menus.h"
#include "src/game/mouse.h"
#include "src/game/particle.h"
#include "src/game/pointer.h"
#include "src/screens/privacy.h"
#include "src/app/settings.h"
#include "src/app/window.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr unsigned GAME_FLAGS = Q7F_USE_KEYBOARD | Q7F_USE_MOUSE | Q7F_USE_JOYSTICK | Q7F_USE_SOUND |
                                Q7F_USE_FULLSCREEN | Q7F_FORCE_ASPECT | Q7F_USE_TOUCH | Q7F_USE_FIXED_PIPELINE |
                                Q7F_ANY_ORIENTATION | Q7F_RESIZABLE;
constexpr double TICKS_PER_SECOND = 60.0;
constexpr float CURSOR_OFFSET = -2.0f;

}  // namespace

// ---------------------------------------------------------------- module state

int mrb_screenshot_count = 0;

namespace {

// Asked for in a tick, taken at the end of the next frame, before it is shown.
bool screenshot_pending = false;

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

APP_INSTANCE *instance(void *data) { return static_cast<APP_INSTANCE *>(data); }

bool fail(const char *line) {
  q7f_debug_message("%s\n", line);
  return false;
}

bool wants_tall_layout(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--mobile") == 0) return true;
  }
  return false;
}

void sample_ball_colors(APP_INSTANCE *app) {
  for (int i = 0; i < MRB_BALL_COLORS; i++) {
    Q7F_BITMAP *ball = app->bitmap[MRB_IMAGE_BALL_RED + i];
    if (!ball || !ball->bitmap) continue;
    app->ball_color[i] =
        al_get_pixel(ball->bitmap, al_get_bitmap_width(ball->bitmap) / 2, al_get_bitmap_height(ball->bitmap) / 2);
  }
}

void set_level_colors(APP_INSTANCE *app) {
  for (int i = 0; i < MRB_LEVEL_COLORS; i++) app->level_color[i] = MRB_LEVEL_COLOR[i];
}

void start_store(APP_INSTANCE *app) {
  if (!q7f_init_steam_integration(app->achievements)) {
    q7f_debug_message("Steam not running!\n");
    return;
  }
  app->handheld_mode = q7f_steam_deck_mode();
  if (app->handheld_mode) mrb_enable_soft_cursor(true);
}

constexpr int SCREENSHOT_KEYS[] = {ALLEGRO_KEY_PRINTSCREEN, ALLEGRO_KEY_TILDE, ALLEGRO_KEY_BACKQUOTE};

bool screenshot_requested() {
  bool requested = false;
  for (int key : SCREENSHOT_KEYS) {
    requested = q7f_use_key_press(key) || requested;
  }
  return requested;
}

void screen_logic(APP_INSTANCE *app) {
  switch (app->state) {
    case MRB_STATE_GAME:
      mrb_game_screen_logic(app);
      break;
    case MRB_STATE_LEADERBOARD:
      mrb_leaderboard_logic(app);
      break;
    case MRB_STATE_PRIVACY:
      mrb_privacy_logic(app);
      break;
    default:
      mrb_intro_logic(app);
      break;
  }
}

void screen_render(APP_INSTANCE *app) {
  switch (app->state) {
    case MRB_STATE_GAME:
      mrb_game_render(app);
      break;
    case MRB_STATE_LEADERBOARD:
      mrb_leaderboard_render(app);
      break;
    case MRB_STATE_PRIVACY:
      mrb_privacy_render(app);
      break;
    default:
      mrb_intro_render(app);
      break;
  }
}

// The game's work before the framework sees an event.
void before_framework(APP_INSTANCE *app, ALLEGRO_EVENT *event) {
  // Keys that work the window or take screenshots type nothing: the name
  // editor would take Alt+Enter's Enter as done and the backquote as a letter.
  if (event->type == ALLEGRO_EVENT_KEY_CHAR &&
      (mrb_is_fullscreen_key_char(event) || std::ranges::find(SCREENSHOT_KEYS, event->keyboard.keycode) !=
                                                std::ranges::end(SCREENSHOT_KEYS))) {
    event->keyboard.unichar = -1;
  }
  if (event->type == ALLEGRO_EVENT_DISPLAY_HALT_DRAWING) {
    q7f_destroy_bitmap(app->bitmap[MRB_IMAGE_SCRATCH]);
    app->bitmap[MRB_IMAGE_SCRATCH] = nullptr;
  }
}

// The game's work once the framework has brought its state up to date.
void after_framework(APP_INSTANCE *app, ALLEGRO_EVENT *event) {
  switch (event->type) {
    case ALLEGRO_EVENT_DISPLAY_RESIZE:
      // A burst of mode switches leaves resize events behind for modes
      // already left; the size the framework acknowledged is the real one.
      if (q7f_display) _mrb_update_views(app, al_get_display_width(q7f_display), al_get_display_height(q7f_display));
      break;
    case ALLEGRO_EVENT_DISPLAY_ORIENTATION:
      mrb_update_views_for_monitor(app);
      break;
    case ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING:
      mrb_create_scratch_bitmap(app);
      break;
    default:
      mrb_pointer_event(app, event);
      mrb_handle_joystick_event(&app->input, event);
      mrb_watch_fullscreen_keys(event);
      mrb_watch_focus(event);
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------- public functions

bool app_initialize(APP_INSTANCE *app, int argc, char **argv) {
  app->landscape = !wants_tall_layout(argc, argv);
  int height = app->landscape ? MRB_WIDE_HEIGHT : MRB_TALL_HEIGHT;
  if (!q7f_initialize("Marblo", MRB_VIRTUAL_WIDTH, height, TICKS_PER_SECOND, app_logic, app_render, GAME_FLAGS, app)) {
    return fail("Error initializing Q7F");
  }
  mrb_hide_sound_copy(argc, argv);
  mrb_set_window_icon();
  _mrb_show_load_screen(nullptr, MRB_COLOR_SKY, nullptr);
  q7f_debug_mark("load screen");
  if (!mrb_initialize_achievements(&app->achievements)) return fail("Error initializing achievements list!");
  if (!q7f_option_is_set(Q7F_OPTION_RENDER_MODE)) q7f_set_option(Q7F_OPTION_RENDER_MODE, Q7F_RENDER_MODE_ALWAYS_CLEAR);
  start_store(app);
  if (!mrb_initialize_input(&app->input)) return fail("Error initializing input system!");
  q7f_set_event_handler(mrb_event_handler);
  if (!(q7f_flags & Q7F_USE_FULLSCREEN)) mrb_fit_window_to_monitor(app);
  q7net_setup(nullptr, q7f_temp_path ? al_path_cstr(q7f_temp_path, ALLEGRO_NATIVE_PATH_SEP) : nullptr);
  q7f_debug_mark("achievements, store and input");
  if (!create_particle_lists(app)) return fail("Failed to generate data for particle effects!");
  q7f_debug_mark("text shapes");
  if (!app_load_data(app)) return fail("Failed to load data!");
  q7f_debug_mark("assets");
  _mrb_update_views(app, al_get_display_width(q7f_display), al_get_display_height(q7f_display));
  app_read_config(app);
  app_read_user_data(app);
  if (!mrb_intro_initialize(app)) return fail("Failed to create menu!");
  q7f_debug_mark("settings and menus");
  sample_ball_colors(app);
  set_level_colors(app);
  app->input.joystick_number = -1;
  app->input.joystick = nullptr;
  mrb_setup_bg_objects(app);
  mrb_setup_credits(&app->credits);
  mrb_intro_setup(app);
  if (app->music_enabled) q7f_play_music(MRB_TITLE_MUSIC);
  q7f_debug_mark("title set up");
  // The tall title never waits for a press; a first run starts the setup.
  if (!app->landscape) app->show_menu = true;
  if (app->setup_pending) {
    app->menu_state = MRB_MENU_UPLOAD;
    // The setup ends on the main page with the selection it left there; the
    // first run left none, so keys land on "Play", not on "Exit to OS".
    app->saved_selection = -1;
  }
  app->state = MRB_STATE_MENUS;
  if (!app_process_arguments(app, argc, argv)) {
    // A failed capture has said why in its own words.
    return mrb_capture_failed ? false : fail("Failed to process command line arguments!");
  }
  return true;
}

void app_logic(void *data) {
  APP_INSTANCE *app = instance(data);
  mrb_frame_log_tick(al_get_time());
  mrb_demo_logic(app);
  if (mrb_use_fullscreen_key()) mrb_toggle_fullscreen(app);
  if (screenshot_requested()) screenshot_pending = true;
  if (!app->text_entry) mrb_read_input(&app->input);
  mrb_demo_input(app);
  mrb_choose_pointer_source(app);
  mrb_absorb_warp_motion(app);
  mrb_pause_on_focus_loss(app);
  screen_logic(app);
  mrb_mouse_cursor_logic();
  mrb_particles_logic(app);
  if (app->reset_store_stats) {
    q7f_reset_steam_stats();
    mrb_reset_achievements(app->achievements);
    app->reset_store_stats = false;
  }
  q7f_steam_integration_logic();
}

void app_render(void *data) {
  APP_INSTANCE *app = instance(data);
  screen_render(app);
  q7f_select_view(app->main_view);
  al_hold_bitmap_drawing(true);
  // Text particles fly over every screen.
  mrb_render_particle_list(app, app->particle_list_front, app->particle_list_front_count);
  mrb_demo_render(app);
  mrb_render_cursor(app->bitmap[MRB_IMAGE_CURSOR], CURSOR_OFFSET, CURSOR_OFFSET);
  al_hold_bitmap_drawing(false);
  mrb_frame_log_frame();
  // The frame is complete and not yet shown: exactly what the player sees.
  if (screenshot_pending) {
    screenshot_pending = false;
    mrb_save_screenshot();
  }
}

void mrb_event_handler(ALLEGRO_EVENT *event, void *data) {
  APP_INSTANCE *app = instance(data);
  if (mrb_demo_event(app, event)) return;
  before_framework(app, event);
  q7f_event_handler(event);
  after_framework(app, event);
}

void app_exit(APP_INSTANCE *app) {
  mrb_demo_close(app);
  mrb_frame_log_close();
  q7f_destroy_view(app->main_view);
  q7f_destroy_view(app->lower_view);
  app->main_view = app->lower_view = nullptr;
  free_graphics(app);
  free_sounds(app);
  mrb_intro_destroy_menus(app);
  mrb_leaderboard_release(app);
  mrb_deinitialize_achievements(&app->achievements);
  mrb_destroy_input(&app->input);
  q7f_shutdown_steam_integration();
}
