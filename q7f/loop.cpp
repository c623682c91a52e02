// The main loop and the framework's event handling: tick acceptance, drawing
// when logic has run and no event waits, display changes, losing and
// regaining the drawing surface, the deferred call and the state stack.
// Depends on the core, display, views, input state, joysticks, the display
// resources and music.
#include "q7f/loop.h"

#include <allegro5/allegro_native_dialog.h>

#include <cstdio>

#include "q7f/core/debug.h"
#include "q7f/core/display.h"
#include "q7f/core/display_resources.h"
#include "q7f/input/input.h"
#include "q7f/input/keyboard.h"
#include "q7f/extras/menu.h"
#include "q7f/input/mouse.h"
#include "q7f/audio/music.h"
#include "q7f/q7f.h"
#include "q7f/core/raii.h"
#include "q7f/input/touch.h"
#include "q7f/internal/joystick.h"

// ---------------------------------------------------------------- module state

Q7F_EVENT_PROC q7f_event_handler_proc = nullptr;
// Accepted timer ticks not yet run; run_accepted_ticks makes one logic call per tick and then sets
// it back to zero.
int _q7f_logic_ticks = 0;
double _q7f_last_timer_tick_timestamp = 0.0;
// A tick that comes sooner than this after the last accepted one is dropped; start_timer sets it
// to half a timer period.
double _q7f_timer_tick_minimum_time = 0.0;
// Set by every logic tick and cleared only by a render that flips, so a frame is drawn only after
// logic has run.
bool q7f_need_redraw = false;
// 0 while drawing, HALT_REQUESTED after a halt event, HALT_ACKNOWLEDGED once q7f_run has told
// Allegro; q7f_render draws nothing while it is not 0.
int q7f_halted = 0;
// At most one call waits at a time; q7f_queue_call refuses a second while this is set.
Q7F_CALL_PROC q7f_queued_call_proc = nullptr;
void *q7f_queued_call_data = nullptr;
// Last in, first out, up to Q7F_STATE_STACK_SIZE entries; q7f_state_stack_size counts the used
// ones.
ALLEGRO_STATE q7f_state_stack[Q7F_STATE_STACK_SIZE];
int q7f_state_stack_size = 0;

// ---------------------------------------------------------------- internal functions

namespace {

constexpr int HALT_REQUESTED = 1;
constexpr int HALT_ACKNOWLEDGED = 2;

// Empty on desktop platforms; the place for per-tick platform work.
void platform_support_hook() {}

// Stores the display's present size as text under the "Q7F" section; does nothing without a
// configuration or a display.
void write_display_size() {
  if (!q7f_config || !q7f_display) return;
  char text[64];
  std::snprintf(text, sizeof text, "%d", al_get_display_width(q7f_display));
  al_set_config_value(q7f_config, "Q7F", "display_width", text);
  std::snprintf(text, sizeof text, "%d", al_get_display_height(q7f_display));
  al_set_config_value(q7f_config, "Q7F", "display_height", text);
}

void accept_timer_tick(const ALLEGRO_EVENT *event) {
  // For example, at 60 ticks a second the minimum is about 0.0083 s, so a tick 0.002 s after the
  // last accepted one is not counted and the last timestamp stays put.
  if (event->any.timestamp - _q7f_last_timer_tick_timestamp < _q7f_timer_tick_minimum_time) return;
  _q7f_logic_ticks++;
  _q7f_last_timer_tick_timestamp = event->any.timestamp;
}

void handle_resize() {
  // Acknowledged first; then the resources are made again, the views refitted and the new size
  // recorded.
  al_acknowledge_resize(q7f_display);
  // Without OpenGL the renderer loses its textures when the size changes.
  if (!(al_get_display_flags(q7f_display) & ALLEGRO_OPENGL)) {
    Q7fTimerPause pause(q7f_timer);
    _q7f_unload_display_resources();
    _q7f_reload_display_resources();
  }
  handle_view_resize();
  write_display_size();
}

// On halt the timer stops before anything is unloaded and the files are
// written last, so no tick or frame ever sees unloaded resources.
void halt_drawing() {
  if (q7f_timer) al_stop_timer(q7f_timer);
  _q7f_unload_display_resources();
  // Allegro is told of the halt by q7f_run after this event is handled, not here.
  q7f_halted = HALT_REQUESTED;
  q7f_pause_music();
  q7f_save_config();
  q7f_save_user_data();
}

void resume_drawing(ALLEGRO_DISPLAY *display) {
  // The event's source may be null; the halt state is cleared either way.
  if (display) al_acknowledge_drawing_resume(display);
  q7f_halted = 0;
  _q7f_reload_display_resources();
  q7f_resume_music();
  q7f_set_clipping_rectangle(0, 0, 0, 0);
  if (q7f_timer) al_start_timer(q7f_timer);
}

// Drops every display resource and makes them again, with the timer held in a Q7fTimerPause.
void display_found() {
  Q7fTimerPause pause(q7f_timer);
  _q7f_unload_display_resources();
  _q7f_reload_display_resources();
}

// A program handler takes the place of the framework's handling: q7f_event_handler then runs only
// if that handler calls it.
void dispatch(ALLEGRO_EVENT *event) {
  if (q7f_event_handler_proc) {
    q7f_event_handler_proc(event, q7f_app_data);
  } else {
    q7f_event_handler(event);
  }
}

void run_accepted_ticks() {
  // Stops early once q7f_quit is set, and the ticks left are dropped: with 3 accepted and quit set
  // in the second call, the third never runs and the count still goes to 0.
  for (int i = 0; i < _q7f_logic_ticks && !q7f_quit; i++) {
    platform_support_hook();
    q7f_update_menus(q7f_app_data);
    if (!(q7f_flags & Q7F_NO_DISPLAY)) q7f_select_input_view(q7f_default_view);
    if (q7f_logic_proc) q7f_logic_proc(q7f_app_data);
    q7f_need_redraw = true;
  }
  _q7f_logic_ticks = 0;
}

}  // namespace

// ---------------------------------------------------------------- public functions

void q7f_run() {
  if (q7f_timer) al_start_timer(q7f_timer);
  bool shown = false;
  while (!q7f_quit) {
    // Runs at the top of every pass, before the wait. Both fields are cleared before the call so
    // that proc can queue another, which runs on the next pass.
    if (q7f_queued_call_proc) {
      // The call may queue the next one.
      Q7F_CALL_PROC proc = q7f_queued_call_proc;
      void *data = q7f_queued_call_data;
      q7f_queued_call_proc = nullptr;
      q7f_queued_call_data = nullptr;
      proc(data);
    }
    ALLEGRO_EVENT event;
    al_wait_for_event(q7f_queue, &event);
    dispatch(&event);
    run_accepted_ticks();
    // Only with the queue empty: a backlog of events and ticks is worked through first, so several
    // logic calls can come before one frame.
    if (q7f_need_redraw && al_is_event_queue_empty(q7f_queue)) {
      if (!shown) q7f_debug_mark("first tick");
      q7f_render(true);
      if (!shown) q7f_debug_mark("first frame shown");
      shown = true;
    }
    // Acknowledged after the event that asked for the halt has been handled, and after this pass's
    // render, which does nothing while halted.
    if (q7f_halted == HALT_REQUESTED) {
      if (q7f_display) al_acknowledge_drawing_halt(q7f_display);
      q7f_halted = HALT_ACKNOWLEDGED;
    }
  }
  if (q7f_timer) al_stop_timer(q7f_timer);
  // Events left after quitting are taken off the queue and never handled.
  ALLEGRO_EVENT event;
  while (al_get_next_event(q7f_queue, &event)) {
  }
}

void q7f_set_event_handler(Q7F_EVENT_PROC proc) { q7f_event_handler_proc = proc; }

void q7f_event_handler(ALLEGRO_EVENT *event) {
  // Every event goes to the keyboard, mouse and touch handlers first, whatever its type.
  _q7f_handle_keyboard_event(event);
  _q7f_handle_mouse_event(event);
  _q7f_handle_touch_event(event);

  switch (event->type) {
    case ALLEGRO_EVENT_JOYSTICK_AXIS:
    case ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN:
    case ALLEGRO_EVENT_JOYSTICK_BUTTON_UP:
      _q7f_take_joystick_snapshot(event);
      _q7f_input_handle_joystick_event(event);
      break;
    case ALLEGRO_EVENT_JOYSTICK_CONFIGURATION:
      _q7f_reconfigure_joysticks();
      _q7f_input_handle_joystick_event(event);
      break;
    case ALLEGRO_EVENT_TIMER:
      accept_timer_tick(event);
      break;
    case ALLEGRO_EVENT_DISPLAY_RESIZE:
      if (q7f_display) handle_resize();
      break;
    case ALLEGRO_EVENT_DISPLAY_CLOSE:
      // Closing any other display is ignored; q7f_exit only sets q7f_quit, so the loop ends after
      // this pass.
      if (event->display.source == q7f_display) q7f_exit();
      break;
    case ALLEGRO_EVENT_DISPLAY_FOUND:
      display_found();
      break;
    case ALLEGRO_EVENT_DISPLAY_HALT_DRAWING:
      halt_drawing();
      break;
    case ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING:
      resume_drawing(event->display.source);
      break;
    case ALLEGRO_EVENT_MENU_CLICK:
      // The menu item's id travels in data1.
      q7f_process_menu_click(static_cast<int>(event->user.data1), q7f_app_data);
      break;
    default:
      break;
  }
}

void q7f_render(bool flip) {
  if (!q7f_display || !q7f_render_proc || q7f_halted != 0) return;
  if (q7f_option[Q7F_OPTION_RENDER_MODE] == Q7F_RENDER_MODE_ALWAYS_CLEAR) {
    // Clears the letterbox bars too.
    al_set_clipping_rectangle(0, 0, al_get_display_width(q7f_display), al_get_display_height(q7f_display));
    al_clear_to_color(q7f_color_black);
    q7f_select_view(q7f_current_view == q7f_default_view ? nullptr : q7f_current_view);
  }
  if (q7f_current_view) al_use_transform(&q7f_current_view->transform);
  q7f_render_proc(q7f_app_data);
  // Without a flip q7f_need_redraw stays set, so the loop still draws and flips a frame.
  if (flip) {
    al_flip_display();
    q7f_need_redraw = false;
  }
}

void q7f_process_events(bool ignore) {
  ALLEGRO_EVENT event;
  // Empties the queue; with ignore set, the events are thrown away and no timer tick among them is
  // counted.
  while (al_get_next_event(q7f_queue, &event)) {
    if (!ignore) dispatch(&event);
  }
}

bool q7f_queue_call(Q7F_CALL_PROC proc, void *data) {
  // False when a call is already waiting; that call stays queued.
  if (q7f_queued_call_proc) return false;
  q7f_queued_call_proc = proc;
  q7f_queued_call_data = data;
  return true;
}

bool q7f_push_state(int what) {
  // False when the stack is full; what selects which parts of Allegro's state are stored.
  if (q7f_state_stack_size >= Q7F_STATE_STACK_SIZE) return false;
  al_store_state(&q7f_state_stack[q7f_state_stack_size++], what);
  return true;
}

bool q7f_pop_state() {
  // False when the stack is empty.
  if (q7f_state_stack_size <= 0) return false;
  al_restore_state(&q7f_state_stack[--q7f_state_stack_size]);
  return true;
}

void q7f_store_state(Q7F_VIEW *buffer) {
  // Copies the whole record of the current view, not Allegro's state; nothing happens when either
  // pointer is null.
  if (buffer && q7f_current_view) *buffer = *q7f_current_view;
}

void q7f_restore_state(Q7F_VIEW *buffer) {
  if (buffer && q7f_current_view) *q7f_current_view = *buffer;
}
