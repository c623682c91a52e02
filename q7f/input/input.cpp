// Input handlers: virtual controllers updated once per tick from the
// keyboard and mouse state and from the joystick table and its snapshots
// (joystick.cpp). Depends on the keyboard, mouse, joystick and loop modules.
#include "q7f/input/input.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

#include "q7f/input/keyboard.h"
#include "q7f/input/joystick.h"
#include "q7f/input/mouse.h"
#include "q7f/core/state.h"
#include "q7f/internal/input.h"

// ---------------------------------------------------------------- module state

bool _q7f_input_initialized = false;

// ---------------------------------------------------------------- internal functions

namespace {

constexpr int STANDARD_ELEMENTS = Q7F_XBOX_ELEMENTS;

// One row of the twin-stick controller mapping, in element order (the first
// eight are named in the header); an empty field keeps the element's own
// value.
struct ControllerRow {
  int device_element;
  std::optional<float> direction, dead_zone, threshold;
};

constexpr std::optional<float> KEEP = std::nullopt;

static_assert(Q7F_XBOX_PAD_DOWN == 7 && Q7F_XBOX_FIRST_BUTTON == 8, "the table below lists the elements in order");
constexpr ControllerRow CONTROLLER[STANDARD_ELEMENTS] = {
    // The sticks: left x and y, right x and y.
    {0, KEEP, 0.15f, 0.5f},  {1, KEEP, 0.15f, 0.5f},  {2, KEEP, 0.15f, 0.5f}, {3, KEEP, 0.15f, 0.5f},
    // The pad: left, right, up, down.
    {17, -1.0f, 0.0f, 0.1f}, {16, 1.0f, 0.0f, 0.1f},  {19, -1.0f, 0.0f, 0.1f}, {18, 1.0f, 0.0f, 0.1f},
    // From Q7F_XBOX_FIRST_BUTTON: the triggers, then the buttons.
    {4, KEEP, 0.0f, 0.5f},   {5, KEEP, 0.0f, 0.5f},   {6, KEEP, KEEP, KEEP},   {7, KEEP, KEEP, KEEP},
    {8, KEEP, KEEP, KEEP},   {9, KEEP, KEEP, KEEP},   {11, KEEP, KEEP, KEEP},  {10, KEEP, KEEP, KEEP},
    {13, KEEP, KEEP, KEEP},  {12, KEEP, KEEP, KEEP},  {14, KEEP, KEEP, KEEP},  {15, KEEP, KEEP, KEEP},
};

void assign_unless_kept(float *field, std::optional<float> value) {
  if (value) *field = *value;
}

// A new array of zeroed elements, kinds set from the handler type's layout.
Q7F_INPUT_HANDLER_ELEMENT *standard_elements(int type, int *count) {
  int first_kind = 0, first_count = 0;
  if (type == 1) first_kind = 1, first_count = 10;
  if (type == 2) first_kind = 2, first_count = 4;
  *count = (type == 1 || type == 2) ? STANDARD_ELEMENTS : 0;
  if (*count == 0) return nullptr;
  auto *element = new (std::nothrow) Q7F_INPUT_HANDLER_ELEMENT[*count]();
  if (!element) return nullptr;
  for (int i = 0; i < first_count; i++) element[i].kind = first_kind;
  return element;
}

bool valid_joystick(int j) { return j >= 0 && j < Q7F_MAX_JOYSTICKS; }

// Asks Allegro for the layout of joystick j; one without a handle has none.
void rebuild_axis_table(Q7F_INPUT_HANDLER_ELEMENT *element, int j) {
  int axes[_AL_MAX_JOYSTICK_STICKS] = {};
  int sticks = 0;
  ALLEGRO_JOYSTICK *joystick = valid_joystick(j) ? q7f_joystick[j] : nullptr;
  if (joystick && al_is_joystick_installed()) {
    sticks = std::clamp(al_get_joystick_num_sticks(joystick), 0, _AL_MAX_JOYSTICK_STICKS);
    for (int s = 0; s < sticks; s++) axes[s] = al_get_joystick_num_axes(joystick, s);
  }
  _q7f_build_input_axis_table(element, axes, sticks);
}

// Pushes the live range beyond the dead zone back out to 0..1. A dead zone
// of 1 or more covers the whole range, so the axis reads as centred.
float apply_dead_zone(float v, float dead_zone) {
  dead_zone = std::max(dead_zone, 0.0f);
  if (dead_zone >= 1.0f || std::fabs(v) < dead_zone) return 0.0f;
  return v >= 0.0f ? (v - dead_zone) / (1.0f - dead_zone) : (v + dead_zone) / (1.0f - dead_zone);
}

float raw_axis(int j, int stick, int axis) {
  if (stick < 0 || stick >= _AL_MAX_JOYSTICK_STICKS || axis < 0 || axis >= _AL_MAX_JOYSTICK_AXES) return 0.0f;
  return q7f_joystick_state[j].stick[stick].axis[axis];
}

bool button_down(int j, int button) {
  if (button < 0 || button >= _AL_MAX_JOYSTICK_BUTTONS) return false;
  return q7f_joystick_state[j].button[button] != 0;
}

// Reads a joystick element; returns whether it is held.
bool read_joystick(Q7F_INPUT_HANDLER_ELEMENT *e) {
  int j = e->device_number;
  if (e->axis_count <= 0) rebuild_axis_table(e, j);
  if (!valid_joystick(j)) return false;
  if (e->device_element < e->axis_count) {
    if (e->device_element < 0) return false;
    float v = raw_axis(j, e->axis_stick[e->device_element], e->axis_index[e->device_element]) + e->offset;
    if (e->scale > 0.0f) v *= e->scale;
    e->value = apply_dead_zone(v, e->dead_zone);
    float s = e->direction < 0.0f ? -e->value : e->direction > 0.0f ? e->value : std::fabs(e->value);
    // An element no mapping gave a threshold (an axis past the ones a
    // mapping expects, on a controller with more of them) would otherwise
    // be held while the axis rests at its centre.
    return s >= e->threshold && s > 0.0f;
  }
  return button_down(j, e->device_element - e->axis_count);
}

// Mouse elements below the first button only carry a value.
bool read_mouse(Q7F_INPUT_HANDLER_ELEMENT *e, bool *has_flags) {
  switch (e->device_element) {
    case Q7F_INPUT_MOUSE_X: e->value = q7f_get_mouse_x(); break;
    case Q7F_INPUT_MOUSE_Y: e->value = q7f_get_mouse_y(); break;
    case Q7F_INPUT_MOUSE_WHEEL: e->value = static_cast<float>(q7f_get_mouse_z()); break;
    case Q7F_INPUT_MOUSE_NOTHING: e->value = 0.0f; break;
    default:
      *has_flags = e->device_element > Q7F_INPUT_MOUSE_NOTHING;
      return *has_flags && q7f_mouse_button_held(e->device_element - Q7F_INPUT_MOUSE_BUTTON);
  }
  *has_flags = false;
  return false;
}

// pressed and released are true only in the update in which held changed.
void set_flags(Q7F_INPUT_HANDLER_ELEMENT *e, bool held) {
  bool was = e->held;
  e->pressed = held && !was;
  e->released = !held && was;
  e->held = held;
}

void update_element(Q7F_INPUT_HANDLER_ELEMENT *e) {
  bool has_flags = true, held = false;
  switch (e->device_type) {
    case Q7F_INPUT_DEVICE_KEYBOARD: held = q7f_key_held(e->device_element); break;
    case Q7F_INPUT_DEVICE_MOUSE: held = read_mouse(e, &has_flags); break;
    case Q7F_INPUT_DEVICE_JOYSTICK: held = read_joystick(e); break;
    default: return;
  }
  if (has_flags) set_flags(e, held);
}

}  // namespace

// ---------------------------------------------------------------- public functions

bool q7f_initialize_input() {
  _q7f_input_initialized = true;
  return true;
}

void q7f_deinitialize_input() { _q7f_input_initialized = false; }

Q7F_INPUT_HANDLER *q7f_create_input_handler(int type) {
  if (!_q7f_input_initialized) return nullptr;
  auto *handler = new (std::nothrow) Q7F_INPUT_HANDLER();
  if (!handler) return nullptr;
  handler->type = type;
  handler->element = standard_elements(type, &handler->elements);
  if (handler->elements > 0 && !handler->element) {
    delete handler;
    return nullptr;
  }
  return handler;
}

void q7f_destroy_input_handler(Q7F_INPUT_HANDLER *handler) {
  if (!handler) return;
  delete[] handler->element;
  delete handler;
}

bool q7f_add_input_handler_element(Q7F_INPUT_HANDLER *handler, int kind) {
  if (!handler || handler->elements < 0) return false;
  auto *grown = new (std::nothrow) Q7F_INPUT_HANDLER_ELEMENT[handler->elements + 1]();
  if (!grown) return false;
  std::copy(handler->element, handler->element + handler->elements, grown);
  grown[handler->elements].kind = kind;
  delete[] handler->element;
  handler->element = grown;
  handler->elements++;
  return true;
}

void q7f_bind_input_handler_element(Q7F_INPUT_HANDLER *handler, int index, int device_type,
                                    int device_number, int device_element) {
  if (!handler || index < 0 || index >= handler->elements) return;
  Q7F_INPUT_HANDLER_ELEMENT &e = handler->element[index];
  e.device_type = device_type;
  e.device_number = device_number;
  e.device_element = device_element;
}

bool q7f_map_input_for_xbox_controller(Q7F_INPUT_HANDLER *handler, int joystick) {
  if (!handler || handler->type != 1 || handler->elements < STANDARD_ELEMENTS) return false;
  for (int i = 0; i < STANDARD_ELEMENTS; i++) {
    const ControllerRow &row = CONTROLLER[i];
    Q7F_INPUT_HANDLER_ELEMENT &e = handler->element[i];
    q7f_bind_input_handler_element(handler, i, Q7F_INPUT_DEVICE_JOYSTICK, joystick, row.device_element);
    assign_unless_kept(&e.direction, row.direction);
    assign_unless_kept(&e.dead_zone, row.dead_zone);
    assign_unless_kept(&e.threshold, row.threshold);
    // The new joystick may have another layout.
    e.axis_count = 0;
  }
  return true;
}

bool q7f_map_input_for_mouse(Q7F_INPUT_HANDLER *handler) {
  if (!handler || handler->elements < STANDARD_ELEMENTS) return false;
  for (int i = 0; i < STANDARD_ELEMENTS; i++) {
    q7f_bind_input_handler_element(handler, i, Q7F_INPUT_DEVICE_MOUSE, 0, i);
  }
  return true;
}

void q7f_update_input_handler_state(Q7F_INPUT_HANDLER *handler) {
  if (!handler) return;
  for (int i = 0; i < handler->elements; i++) update_element(&handler->element[i]);
}

void q7f_clear_input_handler_state(Q7F_INPUT_HANDLER *handler) {
  if (!handler) return;
  for (int i = 0; i < handler->elements; i++) {
    Q7F_INPUT_HANDLER_ELEMENT &e = handler->element[i];
    e.held = e.pressed = e.released = false;
  }
}

void _q7f_input_handle_joystick_event(ALLEGRO_EVENT *) {}

void _q7f_build_input_axis_table(Q7F_INPUT_HANDLER_ELEMENT *element, const int *axes_per_stick,
                                 int sticks) {
  if (!element) return;
  int count = 0;
  for (int s = 0; s < sticks && axes_per_stick; s++) {
    for (int a = 0; a < axes_per_stick[s] && count < Q7F_INPUT_MAX_AXES; a++) {
      element->axis_stick[count] = s;
      element->axis_index[count] = a;
      count++;
    }
  }
  element->axis_count = count;
}
