// Input handlers: small virtual controllers whose elements are each bound to
// one key, mouse axis or button, or joystick axis or button, and updated once
// per tick into held/pressed/released flags plus an analogue value. Builds on
// the keyboard and mouse state and the main loop's joystick snapshots.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>

// Values of device_type.
inline constexpr int Q7F_INPUT_DEVICE_KEYBOARD = 0;
inline constexpr int Q7F_INPUT_DEVICE_MOUSE = 1;
inline constexpr int Q7F_INPUT_DEVICE_JOYSTICK = 3;

// Mouse device_element values; buttons start at Q7F_INPUT_MOUSE_BUTTON.
inline constexpr int Q7F_INPUT_MOUSE_X = 0;
inline constexpr int Q7F_INPUT_MOUSE_Y = 1;
inline constexpr int Q7F_INPUT_MOUSE_WHEEL = 2;
inline constexpr int Q7F_INPUT_MOUSE_NOTHING = 3;
inline constexpr int Q7F_INPUT_MOUSE_BUTTON = 4;

// The elements of a type 1 handler mapped to a twin-stick controller by
// q7f_map_input_for_xbox_controller: the two sticks' axes, the pad's four
// directions, then the triggers and buttons up to the last element.
inline constexpr int Q7F_XBOX_LEFT_STICK_X = 0;
inline constexpr int Q7F_XBOX_LEFT_STICK_Y = 1;
inline constexpr int Q7F_XBOX_RIGHT_STICK_X = 2;
inline constexpr int Q7F_XBOX_RIGHT_STICK_Y = 3;
inline constexpr int Q7F_XBOX_PAD_LEFT = 4;
inline constexpr int Q7F_XBOX_PAD_RIGHT = 5;
inline constexpr int Q7F_XBOX_PAD_UP = 6;
inline constexpr int Q7F_XBOX_PAD_DOWN = 7;
inline constexpr int Q7F_XBOX_FIRST_BUTTON = 8;
inline constexpr int Q7F_XBOX_ELEMENTS = 20;

// Entries of an element's flattened joystick axis table.
inline constexpr int Q7F_INPUT_MAX_AXES = 128;

struct Q7F_INPUT_HANDLER_ELEMENT {
  int32_t kind;
  int32_t device_type;
  int32_t device_number;
  int32_t device_element;
  float direction;
  float dead_zone;
  float threshold;
  float offset;
  float scale;
  bool held, pressed, released;
  float value;
  // 0 or less: rebuilt from the joystick's layout on the next update.
  int32_t axis_count;
  int32_t axis_stick[Q7F_INPUT_MAX_AXES];
  int32_t axis_index[Q7F_INPUT_MAX_AXES];
};

struct Q7F_INPUT_HANDLER {
  int32_t type;
  Q7F_INPUT_HANDLER_ELEMENT *element;  // owned, `elements` entries
  int32_t elements;
};

extern bool _q7f_input_initialized;

bool q7f_initialize_input();
void q7f_deinitialize_input();

// Type 1 gets 20 elements (10 of kind 1, then 10 of kind 0), type 2 gets 20
// (4 of kind 2, then 16 of kind 0), any other type none. Null when the module
// is not initialised or memory runs out.
Q7F_INPUT_HANDLER *q7f_create_input_handler(int type);
void q7f_destroy_input_handler(Q7F_INPUT_HANDLER *handler);
// Appends one zeroed element; false and no change when memory runs out.
bool q7f_add_input_handler_element(Q7F_INPUT_HANDLER *handler, int kind);
// Ignored for an index the handler does not have.
void q7f_bind_input_handler_element(Q7F_INPUT_HANDLER *handler, int index, int device_type,
                                    int device_number, int device_element);
// Binds a type 1 handler to a twin-stick controller; false and no change for
// any other handler.
bool q7f_map_input_for_xbox_controller(Q7F_INPUT_HANDLER *handler, int joystick);
// Binds element i to mouse element i for the first 20 elements; false and no
// change for a handler with fewer.
bool q7f_map_input_for_mouse(Q7F_INPUT_HANDLER *handler);
// Once per tick: reads every bound input into its element.
void q7f_update_input_handler_state(Q7F_INPUT_HANDLER *handler);
void q7f_clear_input_handler_state(Q7F_INPUT_HANDLER *handler);
// The main loop passes joystick events here; handlers read the snapshots
// instead, so there is nothing to do.
void _q7f_input_handle_joystick_event(ALLEGRO_EVENT *event);

