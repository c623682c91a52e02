// Controller bindings: up to 32 bindings, each tied by the player to a key,
// a joystick button, one direction of a joystick axis or a mouse button.
// Bound by example (the next input the player gives), named for display,
// kept in a section of a configuration file and sampled every tick into
// held, pressed and released flags with an analogue value. Builds on the
// keyboard and mouse state and the main loop's joystick snapshots.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>

inline constexpr int Q7F_CONTROLLER_MAX_BINDINGS = 32;

// Binding types.
inline constexpr int Q7F_CONTROLLER_KEY = 0;
inline constexpr int Q7F_CONTROLLER_JOYSTICK_BUTTON = 1;
inline constexpr int Q7F_CONTROLLER_JOYSTICK_AXIS = 2;
inline constexpr int Q7F_CONTROLLER_MOUSE_BUTTON = 3;

// Axis flags.
inline constexpr int Q7F_CONTROLLER_FLAG_NEGATIVE = 1;
inline constexpr int Q7F_CONTROLLER_FLAG_POSITIVE = 2;
inline constexpr int Q7F_CONTROLLER_FLAG_INVERT = 8;
inline constexpr int Q7F_CONTROLLER_FLAG_RAW = 16;

// How far an axis must move to count as held, either way.
inline constexpr float Q7F_CONTROLLER_AXIS_THRESHOLD = 0.3f;

struct Q7F_CONTROLLER_BINDING {
  int32_t type;
  int32_t sub_type;  // kept with the configuration, not interpreted
  int32_t button;    // key code, joystick button, or mouse button counted from 1
  int32_t joystick;  // index into q7f_joystick
  int32_t stick, axis;
  float min, mid, max;  // calibration of an axis
  int32_t flags;
};

struct Q7F_CONTROLLER_STATE {
  float value;
  bool was_held;
  bool held;
  bool last_held;  // held at the previous update, to find edges
  bool pressed;
  bool released;
};

struct Q7F_CONTROLLER {
  Q7F_CONTROLLER_BINDING binding[Q7F_CONTROLLER_MAX_BINDINGS];
  Q7F_CONTROLLER_STATE state[Q7F_CONTROLLER_MAX_BINDINGS];
  int32_t bindings;
  // The name of the joystick every binding uses, or null; the controller's
  // own copy, so that it outlives the joystick and the configuration.
  char *device_name;
};

inline constexpr int Q7F_CONTROLLER_NAME_SIZE = 256;
extern char q7f_controller_return_name[Q7F_CONTROLLER_NAME_SIZE];
extern char q7f_binding_return_name[Q7F_CONTROLLER_NAME_SIZE];

// Null for fewer than 0 or more than Q7F_CONTROLLER_MAX_BINDINGS bindings.
Q7F_CONTROLLER *q7f_create_controller(int bindings);
void q7f_destroy_controller(Q7F_CONTROLLER *controller);

// Waits for the next key, mouse button, joystick button or axis movement and
// binds it. False when Escape is pressed, for an index the controller does
// not have, and at once when there is no input device to wait on.
bool q7f_bind_controller(Q7F_CONTROLLER *controller, int index);

// "Keyboard", "Mouse", or the joystick's name and index; "N/A" for a
// joystick that is not there. Returns q7f_controller_return_name.
const char *q7f_get_controller_name(Q7F_CONTROLLER *controller, int index);
// The key's, button's or axis's name; "N/A" for one that does not exist,
// "Unknown" when there is no name. Returns q7f_binding_return_name.
const char *q7f_get_controller_binding_name(Q7F_CONTROLLER *controller, int index);

bool q7f_write_controller_config(ALLEGRO_CONFIG *config, const char *section, Q7F_CONTROLLER *controller);
// False at the first missing key, keeping the bindings read so far.
bool q7f_read_controller_config(ALLEGRO_CONFIG *config, const char *section, Q7F_CONTROLLER *controller);

// Once per tick, in this order: sample every binding, then derive the edges.
void q7f_read_controller(Q7F_CONTROLLER *controller);
void q7f_update_controller(Q7F_CONTROLLER *controller);
void q7f_clear_controller_state(Q7F_CONTROLLER *controller);
// Remembers the joystick's name when every binding uses the same joystick.
void q7f_find_controller_device_name(Q7F_CONTROLLER *controller);
