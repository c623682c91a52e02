// Touch state in 18 slots: slot 0 mirrors the mouse and the primary touch,
// slot 1 the primary touch, slots 2 to 17 take new contacts in turn.
// Knows nothing of views or the mouse module: the input view
// (input_view.cpp) hands it the mapping and tells it of pointer warps.
#include "q7f/input/touch.h"

#include <cstdlib>
#include <initializer_list>
#include <new>

#include "q7f/internal/button.h"
#include "q7f/internal/touch.h"

// ---------------------------------------------------------------- module state

Q7F_TOUCH_SLOT *_q7f_touch_state = nullptr;
// The slot in 2 to 17 that the next touch begin takes. It goes round in turn, so the eighteenth
// contact reuses slot 2 even if that contact is still down.
int32_t _q7f_touch_slot = Q7F_FIRST_TOUCH_SLOT;

namespace {

// Time of the last pointer warp: mouse motion queued before it still
// carries the old position and must not drag slot 0 back.
double pointer_warp_time = 0.0;

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

constexpr int MOUSE_SLOT = 0;
constexpr int PRIMARY_SLOT = 1;

void free_slot(Q7F_TOUCH_SLOT *slot) {
  *slot = {};
  // An id of -1 marks the slot as free. A zeroed id would be 0, which find_contact could match
  // against a real platform id of 0.
  slot->id = -1;
}

Q7F_TOUCH_SLOT *slot_entry(int slot) {
  // Null when the state has not been made or the slot is outside 0 to 17.
  if (!_q7f_touch_state || slot < 0 || slot >= Q7F_TOUCH_SLOTS) return nullptr;
  return &_q7f_touch_state[slot];
}

// The slot that holds an active or ended contact with this platform id.
Q7F_TOUCH_SLOT *find_contact(int id) {
  // Only slots 2 to 17 are searched. Slots 0 and 1 copy the primary contact and follow it through
  // that contact's own slot.
  for (int i = Q7F_FIRST_TOUCH_SLOT; i < Q7F_TOUCH_SLOTS; i++) {
    if (_q7f_touch_state[i].id == id) return &_q7f_touch_state[i];
  }
  return nullptr;
}

void begin_contact(Q7F_TOUCH_SLOT *slot, int id, bool primary, float x, float y) {
  slot->id = id;
  slot->primary = primary;
  slot->active = slot->pressed = true;
  slot->real_x = x;
  slot->real_y = y;
}

void end_contact(Q7F_TOUCH_SLOT *slot, float x, float y) {
  slot->active = false;
  slot->released = true;
  slot->real_x = x;
  slot->real_y = y;
  // Clearing the id means later events for this id find nothing. The released flag stays set until
  // it is used or cleared.
  slot->id = -1;
}

void handle_mouse(const ALLEGRO_EVENT *event) {
  Q7F_TOUCH_SLOT &mouse = _q7f_touch_state[MOUSE_SLOT];
  float x = event->mouse.x, y = event->mouse.y;
  switch (event->type) {
    case ALLEGRO_EVENT_MOUSE_AXES:
    case ALLEGRO_EVENT_MOUSE_WARPED:
      // Slot 0 follows motion only while a button is held. Motion stamped before the last warp is
      // dropped: after a warp at 5.0, an axes event stamped 4.9 leaves the position alone.
      if (event->any.timestamp >= pointer_warp_time && mouse.active) {
        mouse.real_x = x;
        mouse.real_y = y;
      }
      break;
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
      mouse.active = mouse.pressed = mouse.primary = true;
      mouse.real_x = x;
      mouse.real_y = y;
      break;
    case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
      // A button up with no active press changes nothing, so one press never reports two releases.
      if (mouse.active) {
        mouse.active = false;
        mouse.released = true;
        mouse.real_x = x;
        mouse.real_y = y;
      }
      break;
    default:
      break;
  }
}

void handle_touch(const ALLEGRO_EVENT *event) {
  const ALLEGRO_TOUCH_EVENT &touch = event->touch;
  if (event->type == ALLEGRO_EVENT_TOUCH_BEGIN) {
    int s = _q7f_touch_slot;
    // The slot counter wraps from 17 back to 2. For example, s = 17 takes slot 17 and sets the
    // next slot to 2.
    _q7f_touch_slot = s + 1 < Q7F_TOUCH_SLOTS ? s + 1 : Q7F_FIRST_TOUCH_SLOT;
    begin_contact(&_q7f_touch_state[s], touch.id, touch.primary, touch.x, touch.y);
    // Only the primary contact drives slots 0 and 1, so code that reads slot 0 sees mouse and
    // finger alike.
    if (touch.primary) {
      begin_contact(&_q7f_touch_state[MOUSE_SLOT], touch.id, true, touch.x, touch.y);
      begin_contact(&_q7f_touch_state[PRIMARY_SLOT], touch.id, true, touch.x, touch.y);
    }
    return;
  }
  Q7F_TOUCH_SLOT *slot = find_contact(touch.id);
  // Events for ids with no slot are dropped, as are events for contacts already ended. This
  // happens when a wrap-round has reused the slot.
  if (!slot || !slot->active) return;
  bool primary = slot->primary;
  if (event->type == ALLEGRO_EVENT_TOUCH_MOVE) {
    slot->real_x = touch.x;
    slot->real_y = touch.y;
    if (primary) {
      for (int s : {MOUSE_SLOT, PRIMARY_SLOT}) {
        _q7f_touch_state[s].real_x = touch.x;
        _q7f_touch_state[s].real_y = touch.y;
      }
    }
  } else {
    // Both TOUCH_END and TOUCH_CANCEL land here and end the contact the same way.
    end_contact(slot, touch.x, touch.y);
    if (primary) {
      end_contact(&_q7f_touch_state[MOUSE_SLOT], touch.x, touch.y);
      end_contact(&_q7f_touch_state[PRIMARY_SLOT], touch.x, touch.y);
    }
  }
}

// The lowest of slots 2 to 17 for which the test holds, or null.
template <typename Test>
Q7F_TOUCH_SLOT *first_slot(Test test) {
  if (!_q7f_touch_state) return nullptr;
  for (int i = Q7F_FIRST_TOUCH_SLOT; i < Q7F_TOUCH_SLOTS; i++) {
    if (test(_q7f_touch_state[i])) return &_q7f_touch_state[i];
  }
  return nullptr;
}

Q7F_TOUCH_SLOT *query_slot(int slot, bool Q7F_TOUCH_SLOT::*flag) {
  // A negative slot picks the lowest slot in 2 to 17 whose flag is set. A given slot is returned
  // whatever its flags hold.
  if (slot < 0) return first_slot([flag](const Q7F_TOUCH_SLOT &s) { return s.*flag; });
  return slot_entry(slot);
}

bool read_flag(int slot, bool Q7F_TOUCH_SLOT::*flag) {
  const Q7F_TOUCH_SLOT *entry = query_slot(slot, flag);
  return entry && entry->*flag;
}

bool use_flag(int slot, bool Q7F_TOUCH_SLOT::*flag) {
  Q7F_TOUCH_SLOT *entry = query_slot(slot, flag);
  // Only the chosen slot's flag is cleared. Other slots with the same flag set stay reportable.
  return entry && _q7f_use_flag(&(entry->*flag));
}

}  // namespace

// ---------------------------------------------------------------- public functions

bool _q7f_initialize_touch_data() {
  // A second call keeps the existing state and its flags.
  if (_q7f_touch_state) return true;
  _q7f_touch_state = new (std::nothrow) Q7F_TOUCH_SLOT[Q7F_TOUCH_SLOTS]();
  if (!_q7f_touch_state) return false;
  // The array is value-initialized, so every field is zero; only the ids need setting to -1.
  for (int i = 0; i < Q7F_TOUCH_SLOTS; i++) _q7f_touch_state[i].id = -1;
  pointer_warp_time = 0.0;
  return true;
}

void _q7f_uninitialize_touch_data() {
  delete[] _q7f_touch_state;
  _q7f_touch_state = nullptr;
  pointer_warp_time = 0.0;
}

bool _q7f_initialize_touch() { return al_install_touch_input(); }

void _q7f_uninitialize_touch() {
  if (al_is_touch_input_installed()) al_uninstall_touch_input();
}

void _q7f_handle_touch_event(const ALLEGRO_EVENT *event) {
  if (!_q7f_touch_state) return;
  switch (event->type) {
    case ALLEGRO_EVENT_MOUSE_AXES:
    case ALLEGRO_EVENT_MOUSE_WARPED:
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
    case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
      handle_mouse(event);
      break;
    case ALLEGRO_EVENT_TOUCH_BEGIN:
    case ALLEGRO_EVENT_TOUCH_END:
    case ALLEGRO_EVENT_TOUCH_MOVE:
    case ALLEGRO_EVENT_TOUCH_CANCEL:
      handle_touch(event);
      break;
    default:
      break;
  }
}

void _q7f_update_touch_pos(int slot, float offset_x, float scale_x, float offset_y, float scale_y) {
  if (!_q7f_touch_state) return;
  // A negative slot maps slots 1 to 17 and leaves slot 0 out. x = (real_x - offset_x) / scale_x,
  // so a real x of 340 with offset 20 and scale 2 gives 160.
  int first = slot < 0 ? 1 : slot, last = slot < 0 ? Q7F_TOUCH_SLOTS - 1 : slot;
  // A slot number past the array updates nothing.
  if (first >= Q7F_TOUCH_SLOTS) return;
  for (int i = first; i <= last; i++) {
    Q7F_TOUCH_SLOT &entry = _q7f_touch_state[i];
    entry.x = (entry.real_x - offset_x) / scale_x;
    entry.y = (entry.real_y - offset_y) / scale_y;
  }
}

void _q7f_update_real_touch_pos(int slot, int x, int y) {
  if (Q7F_TOUCH_SLOT *entry = slot_entry(slot)) {
    entry->real_x = x;
    entry->real_y = y;
  }
}

void _q7f_warp_touch_pointer(int x, int y, double time) {
  // Slot 0 moves at once. The stored time makes handle_mouse ignore motion queued before the warp.
  _q7f_update_real_touch_pos(MOUSE_SLOT, x, y);
  pointer_warp_time = time;
}

bool q7f_touch_active(int slot) { return read_flag(slot, &Q7F_TOUCH_SLOT::active); }

bool q7f_touch_pressed(int slot) { return read_flag(slot, &Q7F_TOUCH_SLOT::pressed); }

bool q7f_touch_released(int slot) { return read_flag(slot, &Q7F_TOUCH_SLOT::released); }

bool q7f_use_touch_press(int slot) { return use_flag(slot, &Q7F_TOUCH_SLOT::pressed); }

bool q7f_use_touch_release(int slot) { return use_flag(slot, &Q7F_TOUCH_SLOT::released); }

float q7f_get_touch_x(int slot) {
  const Q7F_TOUCH_SLOT *entry = query_slot(slot, &Q7F_TOUCH_SLOT::active);
  // A slot that is not found gives Q7F_NO_TOUCH for a negative slot and 0 for a given one. A given
  // slot in range returns its last position even when it is no longer active.
  if (!entry) return slot < 0 ? Q7F_NO_TOUCH : 0.0f;
  return entry->x;
}

float q7f_get_touch_y(int slot) {
  const Q7F_TOUCH_SLOT *entry = query_slot(slot, &Q7F_TOUCH_SLOT::active);
  if (!entry) return slot < 0 ? Q7F_NO_TOUCH : 0.0f;
  return entry->y;
}

void q7f_clear_touch_state() {
  if (!_q7f_touch_state) return;
  // Slots 0 and 1 are freed too. The next-slot counter is left as it was.
  for (int i = 0; i < Q7F_TOUCH_SLOTS; i++) free_slot(&_q7f_touch_state[i]);
}
