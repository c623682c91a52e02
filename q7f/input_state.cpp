// Saving and restoring the per-tick input state. Depends on the keyboard,
// mouse and touch state and on the menu GUI's record of the pointer.
#include "q7f/input_state.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "q7f/gui/gui.h"
#include "q7f/input/keyboard.h"
#include "q7f/input/mouse.h"
#include "q7f/input/touch.h"

// ---------------------------------------------------------------- constants and types

// Empty or absent parts stand for a device that was not installed.
struct Q7F_INPUT_STATE {
  std::vector<Q7F_BUTTON_STATE> keys;
  std::optional<Q7F_MOUSE_STATE> mouse;
  std::vector<Q7F_TOUCH_SLOT> touch;
  int32_t touch_slot = 0;
  float gui_mouse_x = 0;
};

// ---------------------------------------------------------------- public functions

Q7F_INPUT_STATE *q7f_save_input_state() {
  auto *state = new (std::nothrow) Q7F_INPUT_STATE;
  if (!state) return nullptr;
  if (_q7f_key_state) state->keys.assign(_q7f_key_state, _q7f_key_state + ALLEGRO_KEY_MAX);
  if (_q7f_mouse_state) state->mouse = *_q7f_mouse_state;
  if (_q7f_touch_state) state->touch.assign(_q7f_touch_state, _q7f_touch_state + Q7F_TOUCH_SLOTS);
  state->touch_slot = _q7f_touch_slot;
  state->gui_mouse_x = q7f_gui_mouse_x;
  return state;
}

void q7f_restore_input_state(const Q7F_INPUT_STATE *state) {
  if (!state) return;
  if (_q7f_key_state && !state->keys.empty()) std::copy(state->keys.begin(), state->keys.end(), _q7f_key_state);
  if (_q7f_mouse_state && state->mouse) *_q7f_mouse_state = *state->mouse;
  if (_q7f_touch_state && !state->touch.empty()) {
    std::copy(state->touch.begin(), state->touch.end(), _q7f_touch_state);
  }
  _q7f_touch_slot = state->touch_slot;
  q7f_gui_mouse_x = state->gui_mouse_x;
}

void q7f_destroy_input_state(Q7F_INPUT_STATE *state) { delete state; }
