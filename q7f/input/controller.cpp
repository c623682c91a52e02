// Controller bindings: creation, binding by example, names, sampling and
// edges. The configuration format lives in controller_config.cpp. Every
// joystick, stick, axis, button and key number is checked against what
// exists before it is used, since a binding may come from an edited file or
// name a pad that was unplugged. Builds on the keyboard and mouse state, the
// main loop's joystick snapshots and the core's joystick table.
#include "q7f/input/controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "q7f/internal/controller.h"
#include "q7f/input/keyboard.h"
#include "q7f/input/joystick.h"
#include "q7f/input/mouse.h"
#include "q7f/core/state.h"

// ---------------------------------------------------------------- module state

char q7f_controller_return_name[Q7F_CONTROLLER_NAME_SIZE];
// Like q7f_controller_return_name above, one shared buffer that every call to
// q7f_get_controller_binding_name overwrites; a caller that needs two names at once must copy the
// first before asking for the second.
char q7f_binding_return_name[Q7F_CONTROLLER_NAME_SIZE];

// ---------------------------------------------------------------- Allegro's joysticks

namespace {

// The single gate to Allegro's joysticks: null for an index outside the table, when the framework
// flag is off, or when Allegro has no joystick driver, so every wrapper below answers null or a
// zero count instead of touching Allegro. The table entry itself may still be null.
ALLEGRO_JOYSTICK *allegro_joystick(int j) {
  if (j < 0 || j >= Q7F_MAX_JOYSTICKS || !(q7f_flags & Q7F_USE_JOYSTICK) || !al_is_joystick_installed()) return nullptr;
  return q7f_joystick[j];
}

const char *allegro_name(int j) {
  ALLEGRO_JOYSTICK *joystick = allegro_joystick(j);
  return joystick ? al_get_joystick_name(joystick) : nullptr;
}

int allegro_sticks(int j) {
  ALLEGRO_JOYSTICK *joystick = allegro_joystick(j);
  return joystick ? al_get_joystick_num_sticks(joystick) : 0;
}

int allegro_axes(int j, int stick) {
  ALLEGRO_JOYSTICK *joystick = allegro_joystick(j);
  return joystick ? al_get_joystick_num_axes(joystick, stick) : 0;
}

int allegro_buttons(int j) {
  ALLEGRO_JOYSTICK *joystick = allegro_joystick(j);
  return joystick ? al_get_joystick_num_buttons(joystick) : 0;
}

const char *allegro_stick_name(int j, int stick) {
  ALLEGRO_JOYSTICK *joystick = allegro_joystick(j);
  return joystick ? al_get_joystick_stick_name(joystick, stick) : nullptr;
}

const char *allegro_axis_name(int j, int stick, int axis) {
  ALLEGRO_JOYSTICK *joystick = allegro_joystick(j);
  return joystick ? al_get_joystick_axis_name(joystick, stick, axis) : nullptr;
}

const char *allegro_button_name(int j, int button) {
  ALLEGRO_JOYSTICK *joystick = allegro_joystick(j);
  return joystick ? al_get_joystick_button_name(joystick, button) : nullptr;
}

// May give an index outside the table; the binding code checks the range itself before using it.
int allegro_number(ALLEGRO_JOYSTICK *joystick) { return q7f_get_joystick_number(joystick); }

// The main loop is not running while the player binds, so its snapshots
// may be stale: read every joystick afresh.
void allegro_refresh(ALLEGRO_JOYSTICK_STATE *snapshot) {
  // Without joysticks the snapshot keeps whatever the caller put there; q7f_bind_controller
  // zero-fills it, so every axis then reads as at rest.
  if (!(q7f_flags & Q7F_USE_JOYSTICK) || !al_is_joystick_installed()) return;
  // Capped so that both q7f_joystick and the caller's snapshot array are written only within
  // Q7F_MAX_JOYSTICKS entries.
  int count = std::min(al_get_num_joysticks(), Q7F_MAX_JOYSTICKS);
  for (int i = 0; i < count; i++) {
    q7f_joystick[i] = al_get_joystick(i);
    if (q7f_joystick[i]) al_get_joystick_state(q7f_joystick[i], &q7f_joystick_state[i]);
    snapshot[i] = q7f_joystick_state[i];
  }
}

// Positional aggregate initialisation: the order must match the fields of
// Q7F_CONTROLLER_JOYSTICKS.
constexpr Q7F_CONTROLLER_JOYSTICKS ALLEGRO_JOYSTICKS = {
    allegro_name,      allegro_sticks,      allegro_axes,   allegro_buttons, allegro_stick_name,
    allegro_axis_name, allegro_button_name, allegro_number, allegro_refresh,
};

// Every presence check, count and name below goes through this table, so a replacement set by
// _q7f_set_controller_joysticks answers all of them.
const Q7F_CONTROLLER_JOYSTICKS *joysticks = &ALLEGRO_JOYSTICKS;

// ---------------------------------------------------------------- checks against what exists

bool joystick_present(int j) { return j >= 0 && j < Q7F_MAX_JOYSTICKS && joysticks->name(j); }

// Key code 0 is rejected, which also keeps a freshly created, all-zero binding from ever reading
// as held.
bool key_exists(int key) { return key > 0 && key < ALLEGRO_KEY_MAX; }

bool mouse_button_exists(int button) { return button >= 1 && button <= Q7F_MOUSE_BUTTONS; }

// Also within the snapshot's arrays, whatever the joystick reports.
bool button_exists(const Q7F_CONTROLLER_BINDING &b) {
  // Checked against both the fixed array size of ALLEGRO_JOYSTICK_STATE and the joystick's own
  // count, because sample indexes the snapshot with b.button right after this.
  return joystick_present(b.joystick) && b.button >= 0 && b.button < _AL_MAX_JOYSTICK_BUTTONS &&
         b.button < joysticks->buttons(b.joystick);
}

bool axis_exists(const Q7F_CONTROLLER_BINDING &b) {
  // Axes are counted per stick, so the stick is proven valid before it is used to ask for the axis
  // count.
  return joystick_present(b.joystick) && b.stick >= 0 && b.stick < _AL_MAX_JOYSTICK_STICKS &&
         b.stick < joysticks->sticks(b.joystick) && b.axis >= 0 && b.axis < _AL_MAX_JOYSTICK_AXES &&
         b.axis < joysticks->axes(b.joystick, b.stick);
}

bool valid_index(const Q7F_CONTROLLER *controller, int index) {
  return controller && index >= 0 && index < controller->bindings;
}

const char *or_unknown_marks(const char *name) { return name ? name : "???"; }

// ---------------------------------------------------------------- sampling

// Maps min, mid and max to -1, 0 and +1; a side with no range reads as it is.
float calibrated(const Q7F_CONTROLLER_BINDING &b, float v) {
  // Each side has its own range. With min -1, mid 0.1, max 0.9: v 0.5 gives 0.4 / 0.8 = 0.5, and v
  // -0.45 gives -0.55 / 1.1 = -0.5. A new controller has min, mid and max all 0, so both ranges
  // are 0 and the value passes through unchanged.
  float range = v < b.mid ? std::fabs(b.min - b.mid) : std::fabs(b.max - b.mid);
  return range > 0 ? (v - b.mid) / range : v;
}

void sample_axis(const Q7F_CONTROLLER_BINDING &b, Q7F_CONTROLLER_STATE *state) {
  // Held is judged from this raw reading, before inversion, so the negative and positive flags
  // always mean the physical direction; only value is affected by the invert flag.
  float r = q7f_joystick_state[b.joystick].stick[b.stick].axis[b.axis];
  float v = (b.flags & Q7F_CONTROLLER_FLAG_INVERT) ? -r : r;
  state->value = (b.flags & Q7F_CONTROLLER_FLAG_RAW) ? v : calibrated(b, v);
  // Strict comparisons: a reading of exactly -0.3 is not held. A binding with both flags is held
  // on either side.
  state->held = ((b.flags & Q7F_CONTROLLER_FLAG_NEGATIVE) && r < -Q7F_CONTROLLER_AXIS_THRESHOLD) ||
                ((b.flags & Q7F_CONTROLLER_FLAG_POSITIVE) && r > Q7F_CONTROLLER_AXIS_THRESHOLD);
}

// Key and button types set only held; value keeps whatever it last had.
void sample(const Q7F_CONTROLLER_BINDING &b, Q7F_CONTROLLER_STATE *state) {
  switch (b.type) {
    case Q7F_CONTROLLER_KEY:
      state->held = key_exists(b.button) && q7f_key_held(b.button);
      break;
    case Q7F_CONTROLLER_JOYSTICK_BUTTON:
      state->held = button_exists(b) && q7f_joystick_state[b.joystick].button[b.button] != 0;
      break;
    case Q7F_CONTROLLER_JOYSTICK_AXIS:
      // A vanished axis is zeroed, so neither a stale value nor a stuck held flag survives
      // unplugging.
      if (axis_exists(b)) {
        sample_axis(b, state);
      } else {
        state->held = false;
        state->value = 0;
      }
      break;
    case Q7F_CONTROLLER_MOUSE_BUTTON:
      // The mouse state counts buttons from 0, Allegro from 1.
      state->held = mouse_button_exists(b.button) && q7f_mouse_button_held(b.button - 1);
      break;
    // An unknown type leaves the state exactly as it was.
    default:
      break;
  }
}

// ---------------------------------------------------------------- binding

Q7F_BIND_RESULT bind_axis(Q7F_CONTROLLER_BINDING *b, const ALLEGRO_EVENT *event, int j,
                          const ALLEGRO_JOYSTICK_STATE *snapshot) {
  int stick = event->joystick.stick, axis = event->joystick.axis;
  // The event's stick and axis are range-checked here because they index the snapshot on the next
  // line.
  if (stick < 0 || stick >= _AL_MAX_JOYSTICK_STICKS || axis < 0 || axis >= _AL_MAX_JOYSTICK_AXES) {
    return Q7F_BIND_WAITING;
  }
  // p is the new position, s the position when binding began. An axis resting at -0.8 gives s =
  // -0.8, so moving it further to -0.9 keeps waiting, while pushing it past +0.3 binds the
  // positive side.
  float p = event->joystick.pos, s = snapshot[j].stick[stick].axis[axis];
  int flags;
  // An axis already deflected when binding began cannot be bound that way.
  if (p < -Q7F_CONTROLLER_AXIS_THRESHOLD && s >= -Q7F_CONTROLLER_AXIS_THRESHOLD) {
    flags = Q7F_CONTROLLER_FLAG_NEGATIVE;
  } else if (p > Q7F_CONTROLLER_AXIS_THRESHOLD && s <= Q7F_CONTROLLER_AXIS_THRESHOLD) {
    flags = Q7F_CONTROLLER_FLAG_POSITIVE;
  } else {
    return Q7F_BIND_WAITING;
  }
  // Flags are replaced whole, so invert and raw are cleared; min, mid and max are left as they
  // were.
  b->type = Q7F_CONTROLLER_JOYSTICK_AXIS;
  b->flags = flags;
  b->joystick = j;
  b->stick = stick;
  b->axis = axis;
  return Q7F_BIND_DONE;
}

// The devices binding listens to; false when there is none.
bool register_inputs(ALLEGRO_EVENT_QUEUE *queue, ALLEGRO_JOYSTICK_STATE *snapshot) {
  bool any = false;
  if ((q7f_flags & Q7F_USE_KEYBOARD) && al_is_keyboard_installed()) {
    al_register_event_source(queue, al_get_keyboard_event_source());
    any = true;
  }
  if ((q7f_flags & Q7F_USE_MOUSE) && al_is_mouse_installed()) {
    al_register_event_source(queue, al_get_mouse_event_source());
    any = true;
  }
  if ((q7f_flags & Q7F_USE_JOYSTICK) && al_is_joystick_installed()) {
    al_register_event_source(queue, al_get_joystick_event_source());
    any = true;
  }
  // Taken after the sources are registered, so any axis movement from here on arrives as an event
  // and is compared with this snapshot.
  joysticks->refresh(snapshot);
  return any;
}

}  // namespace

// ---------------------------------------------------------------- public functions

void _q7f_set_controller_joysticks(const Q7F_CONTROLLER_JOYSTICKS *replacement) {
  // Null restores the built-in table.
  joysticks = replacement ? replacement : &ALLEGRO_JOYSTICKS;
  _q7f_forget_controller_joystick_claims();
}

const Q7F_CONTROLLER_JOYSTICKS *_q7f_controller_joysticks() { return joysticks; }

Q7F_CONTROLLER *q7f_create_controller(int bindings) {
  if (bindings < 0 || bindings > Q7F_CONTROLLER_MAX_BINDINGS) return nullptr;
  // Value-initialised: every binding is type 0 (key) with code 0, which key_exists rejects, and
  // device_name starts null.
  auto *controller = new (std::nothrow) Q7F_CONTROLLER{};
  if (controller) controller->bindings = bindings;
  return controller;
}

void q7f_destroy_controller(Q7F_CONTROLLER *controller) {
  if (!controller) return;
  // device_name is released with free because it was made by strdup.
  std::free(controller->device_name);
  delete controller;
}

Q7F_BIND_RESULT _q7f_controller_bind_event(Q7F_CONTROLLER *controller, int index, const ALLEGRO_EVENT *event,
                                           const ALLEGRO_JOYSTICK_STATE *snapshot) {
  // Cancelled rather than waiting, so the loop in q7f_bind_controller ends instead of spinning on
  // an index it can never bind.
  if (!valid_index(controller, index) || !event) return Q7F_BIND_CANCELLED;
  Q7F_CONTROLLER_BINDING *b = &controller->binding[index];
  Q7F_BIND_RESULT result = Q7F_BIND_WAITING;
  switch (event->type) {
    case ALLEGRO_EVENT_KEY_DOWN:
      // Escape leaves the binding untouched and cancels.
      if (event->keyboard.keycode == ALLEGRO_KEY_ESCAPE) return Q7F_BIND_CANCELLED;
      b->type = Q7F_CONTROLLER_KEY;
      b->button = event->keyboard.keycode;
      result = Q7F_BIND_DONE;
      break;
    case ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN: {
      int j = joysticks->number(event->joystick.id);
      // A button on a joystick outside the table is ignored and binding keeps waiting.
      if (j < 0 || j >= Q7F_MAX_JOYSTICKS) break;
      b->type = Q7F_CONTROLLER_JOYSTICK_BUTTON;
      b->joystick = j;
      b->button = event->joystick.button;
      // Fields not written here (axis, flags, calibration) keep their previous values.
      b->stick = event->joystick.stick;
      result = Q7F_BIND_DONE;
      break;
    }
    case ALLEGRO_EVENT_JOYSTICK_AXIS: {
      int j = joysticks->number(event->joystick.id);
      if (j >= 0 && j < Q7F_MAX_JOYSTICKS) result = bind_axis(b, event, j, snapshot);
      break;
    }
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
      b->type = Q7F_CONTROLLER_MOUSE_BUTTON;
      // Allegro's mouse button number, counted from 1, as mouse_button_exists expects.
      b->button = static_cast<int>(event->mouse.button);
      result = Q7F_BIND_DONE;
      break;
    default:
      break;
  }
  // Re-derived after every successful bind; it changes only when all bindings then share one
  // joystick.
  if (result == Q7F_BIND_DONE) q7f_find_controller_device_name(controller);
  return result;
}

bool q7f_bind_controller(Q7F_CONTROLLER *controller, int index) {
  if (!valid_index(controller, index)) return false;
  // A private queue, so binding does not take events from the main loop's queue.
  ALLEGRO_EVENT_QUEUE *queue = al_create_event_queue();
  if (!queue) return false;
  ALLEGRO_JOYSTICK_STATE snapshot[Q7F_MAX_JOYSTICKS] = {};
  Q7F_BIND_RESULT result = Q7F_BIND_CANCELLED;
  // With nothing to listen to, the wait would never end.
  if (register_inputs(queue, snapshot)) {
    result = Q7F_BIND_WAITING;
    // Unrelated events and axis moves that are not fresh crossings return waiting and keep the
    // loop blocked.
    while (result == Q7F_BIND_WAITING) {
      ALLEGRO_EVENT event;
      al_wait_for_event(queue, &event);
      result = _q7f_controller_bind_event(controller, index, &event, snapshot);
    }
  }
  al_destroy_event_queue(queue);
  return result == Q7F_BIND_DONE;
}

const char *q7f_get_controller_name(Q7F_CONTROLLER *controller, int index) {
  char *out = q7f_controller_return_name;
  out[0] = '\0';
  if (!valid_index(controller, index)) return out;
  const Q7F_CONTROLLER_BINDING &b = controller->binding[index];
  if (b.type == Q7F_CONTROLLER_KEY) {
    std::snprintf(out, Q7F_CONTROLLER_NAME_SIZE, "Keyboard");
  } else if (b.type == Q7F_CONTROLLER_JOYSTICK_BUTTON || b.type == Q7F_CONTROLLER_JOYSTICK_AXIS) {
    if (joystick_present(b.joystick)) {
      // joystick_present has just proven the name is non-null.
      std::snprintf(out, Q7F_CONTROLLER_NAME_SIZE, "%s (%d)", joysticks->name(b.joystick), b.joystick);
    } else {
      std::snprintf(out, Q7F_CONTROLLER_NAME_SIZE, "N/A");
    }
  } else if (b.type == Q7F_CONTROLLER_MOUSE_BUTTON) {
    std::snprintf(out, Q7F_CONTROLLER_NAME_SIZE, "Mouse");
  }
  return out;
}

const char *q7f_get_controller_binding_name(Q7F_CONTROLLER *controller, int index) {
  char *out = q7f_binding_return_name;
  out[0] = '\0';
  if (valid_index(controller, index)) {
    const Q7F_CONTROLLER_BINDING &b = controller->binding[index];
    if (b.type == Q7F_CONTROLLER_KEY) {
      // Allegro has key names only while the keyboard is installed.
      const char *name = !key_exists(b.button) ? "N/A" : al_is_keyboard_installed() ? al_keycode_to_name(b.button) : "";
      std::snprintf(out, Q7F_CONTROLLER_NAME_SIZE, "%s", name);
    } else if (b.type == Q7F_CONTROLLER_JOYSTICK_BUTTON) {
      std::snprintf(out, Q7F_CONTROLLER_NAME_SIZE, "%s",
                    button_exists(b) ? or_unknown_marks(joysticks->button_name(b.joystick, b.button)) : "N/A");
    } else if (b.type == Q7F_CONTROLLER_JOYSTICK_AXIS && axis_exists(b)) {
      std::snprintf(out, Q7F_CONTROLLER_NAME_SIZE, "%s %s%s%s",
                    or_unknown_marks(joysticks->stick_name(b.joystick, b.stick)),
                    or_unknown_marks(joysticks->axis_name(b.joystick, b.stick, b.axis)),
                    (b.flags & Q7F_CONTROLLER_FLAG_NEGATIVE) ? "-" : "+",
                    (b.flags & Q7F_CONTROLLER_FLAG_INVERT) ? "(I)" : "");
    } else if (b.type == Q7F_CONTROLLER_JOYSTICK_AXIS) {
      std::snprintf(out, Q7F_CONTROLLER_NAME_SIZE, "N/A");
    } else if (b.type == Q7F_CONTROLLER_MOUSE_BUTTON) {
      if (mouse_button_exists(b.button)) std::snprintf(out, Q7F_CONTROLLER_NAME_SIZE, "Button %d", b.button);
      else std::snprintf(out, Q7F_CONTROLLER_NAME_SIZE, "N/A");
    }
  }
  // An empty or all-space result becomes "Unknown": this covers a bad index, an unknown type and
  // the empty key name given while the keyboard is not installed.
  if (std::strspn(out, " ") == std::strlen(out)) std::snprintf(out, Q7F_CONTROLLER_NAME_SIZE, "Unknown");
  return out;
}

void q7f_read_controller(Q7F_CONTROLLER *controller) {
  if (!controller) return;
  // Only the first bindings entries are sampled; the rest of the arrays are never read.
  for (int i = 0; i < controller->bindings; i++) sample(controller->binding[i], &controller->state[i]);
}

void q7f_update_controller(Q7F_CONTROLLER *controller) {
  if (!controller) return;
  for (int i = 0; i < controller->bindings; i++) {
    Q7F_CONTROLLER_STATE &s = controller->state[i];
    // Edges come from last_held, not was_held. If update runs twice without a read between, the
    // second pass sees held equal to last_held and clears pressed and released.
    bool w = s.last_held;
    s.was_held = w;
    s.pressed = s.held && !w;
    s.released = !s.held && w;
    s.last_held = s.held;
  }
}

void q7f_clear_controller_state(Q7F_CONTROLLER *controller) {
  if (!controller) return;
  for (int i = 0; i < controller->bindings; i++) {
    Q7F_CONTROLLER_STATE &s = controller->state[i];
    // Only the flags are cleared; value keeps its last reading.
    s.was_held = s.held = s.last_held = s.pressed = s.released = false;
  }
}

void q7f_find_controller_device_name(Q7F_CONTROLLER *controller) {
  if (!controller || controller->bindings <= 0) return;
  // Binding 0's joystick is the candidate; the loop returns at the first binding that is not on a
  // joystick or is on another one, leaving any earlier name in place.
  int j = controller->binding[0].joystick;
  for (int i = 0; i < controller->bindings; i++) {
    const Q7F_CONTROLLER_BINDING &b = controller->binding[i];
    bool on_joystick = b.type == Q7F_CONTROLLER_JOYSTICK_BUTTON || b.type == Q7F_CONTROLLER_JOYSTICK_AXIS;
    if (!on_joystick || b.joystick != j) return;
  }
  const char *name = joystick_present(j) ? joysticks->name(j) : nullptr;
  if (!name) return;
  // A copy: the joystick's own text goes away when it is unplugged.
  char *copy = strdup(name);
  if (!copy) return;
  // The old name is freed only once the copy exists, so a failed copy keeps the previous name.
  std::free(controller->device_name);
  controller->device_name = copy;
}
