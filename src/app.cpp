// The game application: start-up in its fixed order, the window size and
// view layout, per-tick and per-frame dispatch to the current screen, the
// game's event handling, screenshots and tear-down. Depends on every game
// module and on the framework's core, views, input state, music and store.
#include <allegro5/allegro.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "q7f/display.h"
#include "q7f/keyboard.h"
#include "q7f/loop.h"
#include "q7f/mouse.h"
#include "q7f/music.h"
#include "q7f/q7f.h"
#include "q7f/steam.h"
#include "q7f/touch.h"
#include "q7f/view.h"
#include "src/achievements.h"
#include "src/assets.h"
#include "src/input.h"
#include "src/intro.h"
#include "src/main.h"
#include "src/mouse.h"
#include "src/window.h"

// ---------------------------------------------------------------- constants

namespace {

// Handed to q7f_initialize; app_initialize later tests the fullscreen bit in q7f_flags, not in
// this constant, before fitting the window to the monitor.
constexpr unsigned GAME_FLAGS = Q7F_USE_KEYBOARD | Q7F_USE_MOUSE | Q7F_USE_JOYSTICK | Q7F_USE_SOUND |
                                Q7F_USE_FULLSCREEN | Q7F_FORCE_ASPECT | Q7F_USE_TOUCH | Q7F_USE_FIXED_PIPELINE |
                                Q7F_ANY_ORIENTATION;
constexpr double TICKS_PER_SECOND = 60.0;
// Taken off both monitor dimensions before mrb_window_size fits a window: a 1920x1080 monitor
// leaves 1856x1016 of room.
constexpr int WINDOW_MARGIN = 64;
// Each growth step in mrb_window_size adds this to the width and a quarter of the virtual height
// to the height together, so the window keeps close to the virtual aspect.
constexpr int WIDTH_STEP = 135;
constexpr float SMALL_WINDOW_SCALE = 0.75f;
// Tall layouts whose width/height ratio falls below this 9:16 value get Q7F_FILL_SCREEN: 720x1600
// gives 0.45 and fills, while 1080x1920 gives exactly 0.5625 and keeps the plain forced aspect.
constexpr float TALL_FILL_ASPECT = 0.5625f;
constexpr float VIEW_FOCUS_X = 270.0f, VIEW_FOCUS_Y = 220.0f;
constexpr int WARP_GRACE_TICKS = 3;
// Stored in touch_echo by every touch event; handle_mouse_motion then ignores the next four mouse
// motion events and lets the fifth count, since the pre-decrement reaches 0 on it.
constexpr int TOUCH_ECHO_EVENTS = 5;
constexpr float CURSOR_OFFSET = -2.0f;
constexpr const char *TITLE_MUSIC = "data/music/verge_of_happiness_remix.xm";

// RGB rows turned into app->level_color by set_level_colors; the first row matches the load
// screen's colour in app_initialize.
constexpr unsigned char LEVEL_COLORS[MRB_LEVEL_COLORS][3] = {
    {47, 151, 218}, {48, 196, 218}, {48, 218, 192}, {48, 218, 134}, {147, 186, 33},
    {186, 178, 33}, {218, 175, 48}, {218, 123, 48}, {218, 48, 48},  {204, 48, 218},
};

}  // namespace

// ---------------------------------------------------------------- module state

int mrb_screenshot_count = 0;

// ---------------------------------------------------------------- internal functions

namespace {

APP_INSTANCE *instance(void *data) { return static_cast<APP_INSTANCE *>(data); }

// Flushes stdout so the message is out before start-up gives up, and returns false so callers can
// write return fail(...).
bool fail(const char *line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
  return false;
}

// argv[0] is skipped; any later argument equal to --mobile selects the tall layout, and without
// one the game starts wide.
bool wants_tall_layout(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--mobile") == 0) return true;
  }
  return false;
}

// Sizes the window to the first monitor unless the display covers it.
void fit_window_to_monitor(APP_INSTANCE *app) {
  ALLEGRO_MONITOR_INFO monitor;
  if (!q7f_display || !al_get_monitor_info(0, &monitor)) return;
  int monitor_width = monitor.x2 - monitor.x1, monitor_height = monitor.y2 - monitor.y1;
  int width, height;
  mrb_window_size(monitor_width, monitor_height, app->landscape, &width, &height);
  if (width == al_get_display_width(q7f_display) && height == al_get_display_height(q7f_display)) return;
  q7f_set_gfx_mode(width, height, q7f_flags);
  // Centres the window using the monitor's width and height halved with integer division;
  // q7f_display is checked again after q7f_set_gfx_mode.
  if (q7f_display) al_set_window_position(q7f_display, monitor_width / 2 - width / 2, monitor_height / 2 - height / 2);
}

// Takes the centre pixel of each of the first MRB_BALL_COLORS bitmap slots as that ball's colour;
// a missing bitmap leaves its ball_color as it was, so this must run after the images load.
void sample_ball_colors(APP_INSTANCE *app) {
  for (int i = 0; i < MRB_BALL_COLORS; i++) {
    Q7F_BITMAP *ball = app->bitmap[i];
    if (!ball || !ball->bitmap) continue;
    app->ball_color[i] =
        al_get_pixel(ball->bitmap, al_get_bitmap_width(ball->bitmap) / 2, al_get_bitmap_height(ball->bitmap) / 2);
  }
}

void set_level_colors(APP_INSTANCE *app) {
  for (int i = 0; i < MRB_LEVEL_COLORS; i++) {
    app->level_color[i] = al_map_rgb(LEVEL_COLORS[i][0], LEVEL_COLORS[i][1], LEVEL_COLORS[i][2]);
  }
}

// A store that fails to start is not fatal: the game runs on without it and handheld_mode keeps
// its value.
void start_store(APP_INSTANCE *app) {
  if (!q7f_init_steam_integration(app->achievements)) {
    std::printf("Steam not running!\n");
    return;
  }
  app->handheld_mode = q7f_steam_deck_mode();
  if (app->handheld_mode) mrb_enable_soft_cursor(true);
}

bool screenshot_requested() {
  bool requested = false;
  for (int key : {ALLEGRO_KEY_PRINTSCREEN, ALLEGRO_KEY_TILDE, ALLEGRO_KEY_BACKQUOTE}) {
    // q7f_use_key_press is called first so every listed key is consumed each tick, even after an
    // earlier key already asked; with the operands reversed the rest would be skipped.
    requested = q7f_use_key_press(key) || requested;
  }
  return requested;
}

// touch_index 0 marks the mouse as the pointer; the previous position is kept so callers can take
// this tick's motion.
void mouse_step(APP_INSTANCE *app) {
  app->touch_index = 0;
  q7f_select_input_view(app->main_view);
  app->old_pointer_x = app->pointer_x;
  app->old_pointer_y = app->pointer_y;
  app->pointer_x = q7f_get_mouse_x();
  app->pointer_y = q7f_get_mouse_y();
}

void touch_step(APP_INSTANCE *app) {
  q7f_select_input_view(app->main_view);
  app->touch_index = -1;
  // Slot 0 is never read as a touch; the first active slot from 1 up becomes the pointer, and -1
  // means no finger is down.
  for (int slot = 1; slot < Q7F_TOUCH_SLOTS; slot++) {
    if (q7f_touch_active(slot)) {
      app->touch_index = slot;
      break;
    }
  }
  app->old_pointer_x = app->pointer_x;
  app->old_pointer_y = app->pointer_y;
  // With no active touch the pointer stays put and the old position equals it, so the tick's
  // motion is zero.
  if (app->touch_index < 0) return;
  app->pointer_x = q7f_get_touch_x(app->touch_index);
  app->pointer_y = q7f_get_touch_y(app->touch_index);
  // No jump on the first touch.
  if (app->touch_began) {
    app->touch_began = false;
    app->old_pointer_x = app->pointer_x;
    app->old_pointer_y = app->pointer_y;
  }
}

// Decides which device steers this tick and reads the pointer.
void choose_pointer_source(APP_INSTANCE *app) {
  const MRB_INPUT &input = app->input;
  // Keys and buttons win over everything, then fresh mouse motion, then fresh touch; with none of
  // these the current mode keeps reading its own device, and keys mode reads nothing.
  if (input.move_x != 0 || input.move_y != 0 || input.button) {
    app->control_mode = MRB_CONTROL_KEYS;
  } else if (app->mouse_moved) {
    q7f_get_mouse_mickeys(nullptr, nullptr, nullptr);
    app->control_mode = MRB_CONTROL_MOUSE;
    app->mouse_moved = false;
    mouse_step(app);
  } else if (app->touch_moved) {
    app->control_mode = MRB_CONTROL_TOUCH;
    app->touch_moved = false;
    touch_step(app);
  } else if (app->control_mode == MRB_CONTROL_MOUSE) {
    mouse_step(app);
  } else if (app->control_mode == MRB_CONTROL_TOUCH) {
    touch_step(app);
  }
}

// Motion after a pointer warp is the warp's own echo, not steering.
void absorb_warp_motion(APP_INSTANCE *app) {
  // warp_grace is spent only on ticks that bring motion: from 3 it takes three moving ticks to
  // reach 0, however many still ticks pass between them.
  if (app->warp_grace <= 0) return;
  int dx = 0, dy = 0;
  q7f_get_mouse_mickeys(&dx, &dy, nullptr);
  if (dx != 0 || dy != 0) app->warp_grace--;
}

void screen_logic(APP_INSTANCE *app) {
  // Every state goes to the intro screen, since the switch has only a default branch.
  switch (app->state) {
    default:
      mrb_intro_logic(app);
      break;
  }
}

void screen_render(APP_INSTANCE *app) {
  switch (app->state) {
    default:
      mrb_intro_render(app);
      break;
  }
}

void handle_mouse_motion(APP_INSTANCE *app) {
  // Touch screens send mouse events too; those right after a touch are echoes.
  if (app->touch_echo > 0 && --app->touch_echo > 0) return;
  // In mouse mode choose_pointer_source already reads the mouse each tick, so only a switch from
  // another mode needs the flag.
  if (app->control_mode != MRB_CONTROL_MOUSE) app->mouse_moved = true;
}

void update_views_for_monitor(APP_INSTANCE *app) {
  ALLEGRO_MONITOR_INFO monitor;
  // Orientation events carry no new size, so the views are laid out for monitor 0's dimensions;
  // nothing happens if they cannot be read.
  if (al_get_monitor_info(0, &monitor)) _mrb_update_views(app, monitor.x2 - monitor.x1, monitor.y2 - monitor.y1);
}

}  // namespace

// ---------------------------------------------------------------- public functions

void mrb_window_size(int monitor_width, int monitor_height, bool landscape, int *width, int *height) {
  int virtual_height = landscape ? MRB_WIDE_HEIGHT : MRB_TALL_HEIGHT;
  int height_step = virtual_height / 4;
  int room_width = monitor_width - WINDOW_MARGIN, room_height = monitor_height - WINDOW_MARGIN;
  // If even one unscaled virtual size does not fit the room, the result is the fixed three-quarter
  // size, without checking that this fits.
  if (room_width < MRB_VIRTUAL_WIDTH || room_height < virtual_height) {
    *width = static_cast<int>(MRB_VIRTUAL_WIDTH * SMALL_WINDOW_SCALE);
    *height = static_cast<int>(virtual_height * SMALL_WINDOW_SCALE);
    return;
  }
  *width = MRB_VIRTUAL_WIDTH;
  *height = virtual_height;
  // Grows in whole steps while both dimensions still fit, so the result is the base size plus the
  // largest number of steps the tighter dimension allows.
  while (*width + WIDTH_STEP <= room_width && *height + height_step <= room_height) {
    *width += WIDTH_STEP;
    *height += height_step;
  }
}

bool mrb_save_screenshot() {
  if (!q7f_display) return false;
  char name[64];
  std::snprintf(name, sizeof name, "screen_%d.png", mrb_screenshot_count);
  bool saved = al_save_bitmap(name, al_get_backbuffer(q7f_display));
  // The count advances even when saving fails, so a failed number is not reused.
  mrb_screenshot_count++;
  return saved;
}

bool app_initialize(APP_INSTANCE *app, int argc, char **argv) {
  app->landscape = !wants_tall_layout(argc, argv);
  int height = app->landscape ? MRB_WIDE_HEIGHT : MRB_TALL_HEIGHT;
  if (!q7f_initialize("Marblo", MRB_VIRTUAL_WIDTH, height, TICKS_PER_SECOND, app_logic, app_render, GAME_FLAGS, app)) {
    return fail("Error initializing Q7F");
  }
  mrb_set_window_icon();
  _mrb_show_load_screen(nullptr, al_map_rgb(47, 151, 218), nullptr);
  // Achievements are set up before start_store, which hands them to the store integration.
  if (!mrb_initialize_achievements(&app->achievements)) return fail("Error initializing achievements list!");
  if (!q7f_option_is_set(Q7F_OPTION_RENDER_MODE)) q7f_set_option(Q7F_OPTION_RENDER_MODE, Q7F_RENDER_MODE_ALWAYS_CLEAR);
  start_store(app);
  if (!mrb_initialize_input(&app->input)) return fail("Error initializing input system!");
  q7f_set_event_handler(mrb_event_handler);
  // Fitted before app_load_data, which picks the graphics multiplier from the display size.
  if (!(q7f_flags & Q7F_USE_FULLSCREEN)) fit_window_to_monitor(app);
  if (!create_particle_lists(app)) return fail("Failed to generate data for particle effects!");
  if (!app_load_data(app)) return fail("Failed to load data!");
  // Only after app_load_data, which creates main_view and lower_view; _mrb_update_views returns
  // early while either is null.
  _mrb_update_views(app, al_get_display_width(q7f_display), al_get_display_height(q7f_display));
  app_read_config(app);
  app_read_user_data(app);
  sample_ball_colors(app);
  set_level_colors(app);
  app->input.joystick_number = -1;
  app->input.joystick = nullptr;
  if (app->music_enabled) q7f_play_music(TITLE_MUSIC);
  app->state = MRB_STATE_MENUS;
  return true;
}

void _mrb_update_views(APP_INSTANCE *app, int width, int height) {
  // Leaves the views as they are for missing views or a non-positive size, which also rules out
  // dividing by a zero height below; a square window then counts as tall.
  if (!q7f_default_view || !app->main_view || !app->lower_view || width <= 0 || height <= 0) return;
  app->landscape = width > height;
  int virtual_height = app->landscape ? MRB_WIDE_HEIGHT : MRB_TALL_HEIGHT;
  q7f_set_view_virtual_dimensions(q7f_default_view, MRB_VIRTUAL_WIDTH, virtual_height);
  unsigned flags = Q7F_FORCE_ASPECT;
  if (!app->landscape && static_cast<float>(width) / height < TALL_FILL_ASPECT) flags |= Q7F_FILL_SCREEN;
  q7f_adjust_view(q7f_default_view, 0, 0, width, height, VIEW_FOCUS_X, VIEW_FOCUS_Y, flags);
  q7f_select_view(q7f_default_view);

  // The main view spans the default view's visible width with the wide aspect's height for that
  // width, in both layouts.
  const Q7F_VIEW &base = *q7f_default_view;
  float visible_width = base.right - base.left;
  float main_height = visible_width / MRB_VIRTUAL_WIDTH * MRB_WIDE_HEIGHT;
  q7f_set_view_virtual_dimensions(app->main_view, MRB_VIRTUAL_WIDTH, MRB_WIDE_HEIGHT);
  q7f_adjust_view(app->main_view, base.left, base.top, visible_width, main_height, VIEW_FOCUS_X, VIEW_FOCUS_Y, 0);

  if (app->landscape) {
    // In the wide layout the lower view is a fixed field-sized area at the origin, independent of
    // the window.
    q7f_set_view_virtual_dimensions(app->lower_view, MRB_VIRTUAL_WIDTH, MRB_FIELD_HEIGHT);
    q7f_adjust_view(app->lower_view, 0, 0, MRB_VIRTUAL_WIDTH, MRB_FIELD_HEIGHT, VIEW_FOCUS_X, VIEW_FOCUS_Y, 0);
  } else {
    float top = base.top + main_height;
    float lower_height = virtual_height - top;
    // The tall lower view takes the height left below the main view, and its virtual size is
    // divided by the main view's scale so both draw alike: a visible width equal to
    // MRB_VIRTUAL_WIDTH gives scale 1 and a virtual size equal to the area.
    float scale = visible_width / MRB_VIRTUAL_WIDTH;
    q7f_set_view_virtual_dimensions(app->lower_view, static_cast<int>(visible_width / scale),
                                    static_cast<int>(lower_height / scale));
    q7f_adjust_view(app->lower_view, base.left, top, visible_width, lower_height, VIEW_FOCUS_X, VIEW_FOCUS_Y, 0);
  }
}

void app_logic(void *data) {
  APP_INSTANCE *app = instance(data);
  if (mrb_use_fullscreen_key()) mrb_toggle_fullscreen(app);
  if (screenshot_requested()) mrb_save_screenshot();
  // During text entry the game input is not read, so typed keys neither steer nor switch to key
  // control.
  if (!app->text_entry) mrb_read_input(&app->input);
  // The pointer source is chosen and warp echoes absorbed before the screen logic reads the
  // pointer.
  choose_pointer_source(app);
  absorb_warp_motion(app);
  screen_logic(app);
  mrb_mouse_cursor_logic();
  q7f_steam_integration_logic();
}

void app_render(void *data) {
  APP_INSTANCE *app = instance(data);
  // The cursor is drawn after the screen, in the main view, so it sits over everything.
  screen_render(app);
  q7f_select_view(app->main_view);
  al_hold_bitmap_drawing(true);
  mrb_render_cursor(app->bitmap[MRB_IMAGE_CURSOR], CURSOR_OFFSET, CURSOR_OFFSET);
  al_hold_bitmap_drawing(false);
}

void mrb_event_handler(ALLEGRO_EVENT *event, void *data) {
  APP_INSTANCE *app = instance(data);
  // Most events reach q7f_event_handler before the game reacts, so the framework's state is
  // current when views or flags change; orientation events are not forwarded.
  switch (event->type) {
    case ALLEGRO_EVENT_MOUSE_AXES:
      q7f_event_handler(event);
      handle_mouse_motion(app);
      break;
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
      q7f_event_handler(event);
      if (app->control_mode != MRB_CONTROL_MOUSE) app->mouse_moved = true;
      break;
    case ALLEGRO_EVENT_DISPLAY_RESIZE:
      q7f_event_handler(event);
      _mrb_update_views(app, event->display.width, event->display.height);
      break;
    case ALLEGRO_EVENT_DISPLAY_ORIENTATION:
      update_views_for_monitor(app);
      break;
    case ALLEGRO_EVENT_DISPLAY_HALT_DRAWING:
      // The scratch bitmap is dropped before the framework handles the halt, and rebuilt only
      // after the framework has handled the resume.
      q7f_destroy_bitmap(app->bitmap[MRB_IMAGE_SCRATCH]);
      app->bitmap[MRB_IMAGE_SCRATCH] = nullptr;
      q7f_event_handler(event);
      break;
    case ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING:
      q7f_event_handler(event);
      mrb_create_scratch_bitmap(app);
      break;
    case ALLEGRO_EVENT_TOUCH_BEGIN:
      q7f_event_handler(event);
      // Control mode none plus touch_moved makes the next choose_pointer_source take the touch
      // branch unless keys are in use.
      app->touch_began = app->touch_moved = true;
      app->control_mode = MRB_CONTROL_NONE;
      app->touch_echo = TOUCH_ECHO_EVENTS;
      break;
    case ALLEGRO_EVENT_TOUCH_MOVE:
      q7f_event_handler(event);
      app->touch_moved = true;
      app->control_mode = MRB_CONTROL_NONE;
      app->touch_echo = TOUCH_ECHO_EVENTS;
      break;
    case ALLEGRO_EVENT_TOUCH_END:
    case ALLEGRO_EVENT_TOUCH_CANCEL:
      q7f_event_handler(event);
      app->touch_echo = TOUCH_ECHO_EVENTS;
      break;
    default:
      q7f_event_handler(event);
      mrb_handle_joystick_event(&app->input, event);
      mrb_watch_fullscreen_keys(event);
      break;
  }
}

void app_exit(APP_INSTANCE *app) {
  // Views are destroyed and nulled first, so a later _mrb_update_views does nothing.
  q7f_destroy_view(app->main_view);
  q7f_destroy_view(app->lower_view);
  app->main_view = app->lower_view = nullptr;
  free_graphics(app);
  free_sounds(app);
  mrb_deinitialize_achievements(&app->achievements);
  mrb_destroy_input(&app->input);
  q7f_shutdown_steam_integration();
}
