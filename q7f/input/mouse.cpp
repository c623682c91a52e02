// Mouse state: button flags, pointer position in display pixels and in the
// input view's units, wheel and relative motion, and the guard against
// motion queued before a pointer warp. Knows nothing of views or touch: the
// input view (input_view.cpp) hands it the mapping and performs warps.
#include "q7f/input/mouse.h"

#include <new>

#include "q7f/internal/button.h"
#include "q7f/internal/mouse.h"

// ---------------------------------------------------------------- module state

Q7F_MOUSE_STATE *_q7f_mouse_state = nullptr;

// ---------------------------------------------------------------- internal functions

namespace {

// Null for a button outside 0..Q7F_MOUSE_BUTTONS-1 or before initialisation, so queries read false
// and events from extra buttons are dropped.
Q7F_BUTTON_STATE *button_entry(int button) {
  if (!_q7f_mouse_state || button < 0 || button >= Q7F_MOUSE_BUTTONS) return nullptr;
  return &_q7f_mouse_state->button[button];
}

// Allegro numbers buttons from 1.
Q7F_BUTTON_STATE *event_button(const ALLEGRO_EVENT *event) {
  // Allegro button 1 becomes entry 0; a button value of 0 gives -1, which button_entry rejects.
  return button_entry(static_cast<int>(event->mouse.button) - 1);
}

void copy_position(const ALLEGRO_EVENT *event, bool with_wheel) {
  _q7f_mouse_state->window_x = event->mouse.x;
  _q7f_mouse_state->window_y = event->mouse.y;
  // Warp events pass false, so the wheel position z keeps its last value from a motion or button
  // event.
  if (with_wheel) _q7f_mouse_state->z = event->mouse.z;
}

// Motion queued before a warp carries the old position.
bool after_warp(const ALLEGRO_EVENT *event) { return event->any.timestamp >= _q7f_mouse_state->warp_time; }

}  // namespace

// ---------------------------------------------------------------- public functions

bool _q7f_initialize_mouse() {
  if (!al_install_mouse()) return false;
  // Value-initialised, so warp_time starts at 0 and after_warp accepts events until the first
  // warp.
  _q7f_mouse_state = new (std::nothrow) Q7F_MOUSE_STATE{};
  if (_q7f_mouse_state) return true;
  al_uninstall_mouse();
  return false;
}

void _q7f_uninitialize_mouse() {
  // Freed and nulled first, so event handlers and queries called afterwards see null and return
  // defaults.
  delete _q7f_mouse_state;
  _q7f_mouse_state = nullptr;
  if (al_is_mouse_installed()) al_uninstall_mouse();
}

void _q7f_handle_mouse_event(const ALLEGRO_EVENT *event) {
  if (!_q7f_mouse_state) return;
  switch (event->type) {
    case ALLEGRO_EVENT_MOUSE_AXES:
      // A stale motion event still adds its deltas to the mickey totals; only its absolute
      // position is ignored, so relative movement reported around a warp is kept.
      if (after_warp(event)) copy_position(event, true);
      _q7f_mouse_state->mickey_x += event->mouse.dx;
      _q7f_mouse_state->mickey_y += event->mouse.dy;
      _q7f_mouse_state->mickey_z += event->mouse.dz;
      break;
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
      if (Q7F_BUTTON_STATE *button = event_button(event)) {
        button->held = button->pressed = true;
        // Button events record the position and wheel with no warp-time check.
        copy_position(event, true);
      }
      break;
    case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
      // A release whose press was never seen, for example a button pressed outside the window, is
      // ignored, as key_up does for keys.
      if (Q7F_BUTTON_STATE *button = event_button(event); button && button->held) {
        button->held = false;
        button->released = true;
        copy_position(event, true);
      }
      break;
    case ALLEGRO_EVENT_MOUSE_ENTER_DISPLAY:
      _q7f_mouse_state->in_display = true;
      break;
    case ALLEGRO_EVENT_MOUSE_LEAVE_DISPLAY:
      _q7f_mouse_state->in_display = false;
      break;
    case ALLEGRO_EVENT_MOUSE_WARPED:
      if (after_warp(event)) copy_position(event, false);
      break;
    default:
      break;
  }
}

void _q7f_update_mouse_pos(float offset_x, float scale_x, float offset_y, float scale_y) {
  if (!_q7f_mouse_state) return;
  // Inverts window = view * scale + offset, the form q7f_set_mouse_xy_in_view uses: window_x 400
  // with offset 80 and scale 2 gives x 160. x and y change only here, so they lag window_x until
  // the input view is selected again.
  _q7f_mouse_state->x = (_q7f_mouse_state->window_x - offset_x) / scale_x;
  _q7f_mouse_state->y = (_q7f_mouse_state->window_y - offset_y) / scale_y;
}

double _q7f_get_mouse_warp_time() { return _q7f_mouse_state ? _q7f_mouse_state->warp_time : 0.0; }

void _q7f_update_mouse_warp_time(double time) {
  if (_q7f_mouse_state) _q7f_mouse_state->warp_time = time;
}

// Position and warp time are set together, so any event timestamped before time is treated as
// stale by after_warp.
void _q7f_warp_mouse_window(int x, int y, double time) {
  if (!_q7f_mouse_state) return;
  _q7f_mouse_state->window_x = x;
  _q7f_mouse_state->window_y = y;
  _q7f_mouse_state->warp_time = time;
}

bool q7f_mouse_button_held(int button) {
  const Q7F_BUTTON_STATE *entry = button_entry(button);
  return entry && entry->held;
}

bool q7f_mouse_button_pressed(int button) {
  const Q7F_BUTTON_STATE *entry = button_entry(button);
  return entry && entry->pressed;
}

bool q7f_mouse_button_released(int button) {
  const Q7F_BUTTON_STATE *entry = button_entry(button);
  return entry && entry->released;
}

bool q7f_use_mouse_button_press(int button) {
  Q7F_BUTTON_STATE *entry = button_entry(button);
  return entry && _q7f_use_flag(&entry->pressed);
}

bool q7f_use_mouse_button_release(int button) {
  Q7F_BUTTON_STATE *entry = button_entry(button);
  return entry && _q7f_use_flag(&entry->released);
}

// In view units as last computed by _q7f_update_mouse_pos; 0 before initialisation.
float q7f_get_mouse_x() { return _q7f_mouse_state ? _q7f_mouse_state->x : 0.0f; }

float q7f_get_mouse_y() { return _q7f_mouse_state ? _q7f_mouse_state->y : 0.0f; }

int q7f_get_mouse_z() { return _q7f_mouse_state ? _q7f_mouse_state->z : 0; }

bool q7f_get_mouse_mickeys(int *dx, int *dy, int *dz) {
  if (!_q7f_mouse_state) return false;
  // Each total is read and reset only when its pointer is given, so passing null for one axis
  // leaves it accumulating.
  if (dx) {
    *dx = static_cast<int>(_q7f_mouse_state->mickey_x);
    _q7f_mouse_state->mickey_x = 0;
  }
  if (dy) {
    *dy = static_cast<int>(_q7f_mouse_state->mickey_y);
    _q7f_mouse_state->mickey_y = 0;
  }
  if (dz) {
    *dz = _q7f_mouse_state->mickey_z;
    _q7f_mouse_state->mickey_z = 0;
  }
  return true;
}

void q7f_discard_mouse_mickeys() {
  if (!_q7f_mouse_state) return;
  _q7f_mouse_state->mickey_x = _q7f_mouse_state->mickey_y = 0;
  _q7f_mouse_state->mickey_z = 0;
}

void q7f_clear_mouse_state() {
  // Resets everything, including warp_time to 0 and in_display to false, so events queued before
  // an earlier warp are accepted again.
  if (_q7f_mouse_state) *_q7f_mouse_state = {};
}
