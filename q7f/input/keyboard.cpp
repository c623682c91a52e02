// Keyboard state: key flags from key events and the typed-character queue.
// Depends on the library's keyboard driver only.
#include "q7f/input/keyboard.h"
#include "q7f/internal/button.h"

#include <cstdlib>
#include <cstring>
#include <new>

// ---------------------------------------------------------------- module state

Q7F_BUTTON_STATE *_q7f_key_state = nullptr;
Q7F_KEY_BUFFER *_q7f_key_buffer = nullptr;

// ---------------------------------------------------------------- internal functions

namespace {

// Index of the entry that stands for any key.
constexpr int ANY_KEY = 0;

// Null for a key outside 0..ALLEGRO_KEY_MAX-1 or before the table exists, so each query below
// reads false instead of indexing out of range.
Q7F_BUTTON_STATE *key_entry(int key) {
  if (!_q7f_key_state || key < 0 || key >= ALLEGRO_KEY_MAX) return nullptr;
  return &_q7f_key_state[key];
}

void key_down(int key) {
  Q7F_BUTTON_STATE *entry = key_entry(key);
  if (!entry) return;
  entry->held = entry->pressed = true;
  // Any down also sets the any-key entry and cancels its release, so after a down and an up in one
  // tick any-key reads released but neither held nor pressed.
  _q7f_key_state[ANY_KEY].held = _q7f_key_state[ANY_KEY].pressed = true;
  _q7f_key_state[ANY_KEY].released = false;
}

// A release of a key that was never seen going down (focus changes) is ignored.
void key_up(int key) {
  Q7F_BUTTON_STATE *entry = key_entry(key);
  if (!entry || !entry->held) return;
  entry->held = false;
  entry->released = true;
  Q7F_BUTTON_STATE &any = _q7f_key_state[ANY_KEY];
  any.released = true;
  // Any single release clears any-key's held and pressed even while other keys are still down,
  // dropping a press of another key made earlier in the same tick.
  any.held = any.pressed = false;
}

}  // namespace

// ---------------------------------------------------------------- public functions

void q7f_inject_key_press(int key) {
  if (Q7F_BUTTON_STATE *entry = key_entry(key)) entry->pressed = true;
}

bool _q7f_initialize_keyboard() {
  if (!al_install_keyboard()) return false;
  // The trailing () zeroes every flag, so no key starts held.
  _q7f_key_state = new (std::nothrow) Q7F_BUTTON_STATE[ALLEGRO_KEY_MAX]();
  _q7f_key_buffer = new (std::nothrow) Q7F_KEY_BUFFER{};
  // If either allocation fails, both are undone along with the driver install, leaving both
  // pointers null.
  if (_q7f_key_state && _q7f_key_buffer) return true;
  delete[] _q7f_key_state;
  delete _q7f_key_buffer;
  _q7f_key_state = nullptr;
  _q7f_key_buffer = nullptr;
  al_uninstall_keyboard();
  return false;
}

void _q7f_uninitialize_keyboard() {
  // With no driver installed this returns at once, so a second call, or a call after a failed
  // initialise, does nothing.
  if (!al_is_keyboard_installed()) return;
  delete[] _q7f_key_state;
  delete _q7f_key_buffer;
  _q7f_key_state = nullptr;
  _q7f_key_buffer = nullptr;
  al_uninstall_keyboard();
}

void _q7f_handle_keyboard_event(const ALLEGRO_EVENT *event) {
  if (!_q7f_key_state) return;
  switch (event->type) {
    case ALLEGRO_EVENT_KEY_DOWN:
      key_down(event->keyboard.keycode);
      break;
    case ALLEGRO_EVENT_KEY_CHAR:
      // A full queue refuses the character; the key flags below are still updated.
      if (event->keyboard.unichar != -1) q7f_put_char(event->keyboard.unichar);
      // Auto-repeat raises the press again at the platform's repeat rate.
      if (event->keyboard.repeat) key_down(event->keyboard.keycode);
      break;
    case ALLEGRO_EVENT_KEY_UP:
      key_up(event->keyboard.keycode);
      break;
    default:
      break;
  }
}

bool q7f_key_held(int key) {
  const Q7F_BUTTON_STATE *entry = key_entry(key);
  return entry && entry->held;
}

bool q7f_key_pressed(int key) {
  const Q7F_BUTTON_STATE *entry = key_entry(key);
  return entry && entry->pressed;
}

bool q7f_use_key_press(int key) {
  Q7F_BUTTON_STATE *entry = key_entry(key);
  return entry && _q7f_use_flag(&entry->pressed);
}

bool q7f_key_released(int key) {
  const Q7F_BUTTON_STATE *entry = key_entry(key);
  return entry && entry->released;
}

bool q7f_use_key_release(int key) {
  Q7F_BUTTON_STATE *entry = key_entry(key);
  return entry && _q7f_use_flag(&entry->released);
}

void q7f_clear_key_states() {
  if (!_q7f_key_state) return;
  // Resets held too, so a key still physically down reads up until its next down event, and key_up
  // then ignores its up event.
  for (int i = 0; i < ALLEGRO_KEY_MAX; i++) _q7f_key_state[i] = {};
}

bool q7f_put_char(int c) {
  // Once Q7F_KEY_BUFFER_SIZE characters wait unread, new ones are refused rather than overwriting
  // old ones.
  if (!_q7f_key_buffer || _q7f_key_buffer->count >= Q7F_KEY_BUFFER_SIZE) return false;
  _q7f_key_buffer->chars[_q7f_key_buffer->count++] = c;
  return true;
}

bool q7f_char_in_buffer() { return _q7f_key_buffer && _q7f_key_buffer->count > 0; }

int q7f_get_char(int flags) {
  if (!q7f_char_in_buffer()) return 0;
  // Oldest first: taken newest first, two characters typed within one tick
  // would reach a line of text the wrong way round.
  int c = _q7f_key_buffer->chars[0];
  _q7f_key_buffer->count--;
  // Shifts the rest down one slot: with [a, b, c] queued, a is returned and [b, c] remain with
  // count 2.
  std::memmove(_q7f_key_buffer->chars, _q7f_key_buffer->chars + 1,
               static_cast<size_t>(_q7f_key_buffer->count) * sizeof _q7f_key_buffer->chars[0]);
  // Only the ASCII letters change case.
  if ((flags & Q7F_CHAR_LOWER) && c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  // Q7F_CHAR_LOWER wins when both bits are set: flags 3 turns 'A' into 'a' and leaves 'a' as it
  // is.
  if (!(flags & Q7F_CHAR_LOWER) && (flags & Q7F_CHAR_UPPER) && c >= 'a' && c <= 'z') return c - 'a' + 'A';
  return c;
}

void q7f_clear_chars() {
  // Only the count is reset; the old entries stay in the array but can no longer be read.
  if (_q7f_key_buffer) _q7f_key_buffer->count = 0;
}
