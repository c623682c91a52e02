// What the controller module asks of the joysticks, as a table of
// operations: Allegro's joysticks by default, a stand-in where no joystick
// is plugged in (tests). And one step of binding by example.
#pragma once

#include <allegro5/allegro.h>

#include "q7f/input/controller.h"

struct Q7F_CONTROLLER_JOYSTICKS {
  // The name of joystick j, or null when its slot is empty.
  const char *(*name)(int j);
  int (*sticks)(int j);
  int (*axes)(int j, int stick);
  int (*buttons)(int j);
  // Names of a stick, an axis and a button; null when there is none.
  const char *(*stick_name)(int j, int stick);
  const char *(*axis_name)(int j, int stick, int axis);
  const char *(*button_name)(int j, int button);
  // The index of the joystick an event comes from, -1 when it is unknown.
  int (*number)(ALLEGRO_JOYSTICK *joystick);
  // Before binding: the joystick list and the state of every joystick now.
  void (*refresh)(ALLEGRO_JOYSTICK_STATE *snapshot);
};

// Replaces the joysticks (null: Allegro's again). Loaded controllers' claims
// on joysticks are forgotten, since they named the old ones.
void _q7f_set_controller_joysticks(const Q7F_CONTROLLER_JOYSTICKS *joysticks);

// The joysticks in use.
const Q7F_CONTROLLER_JOYSTICKS *_q7f_controller_joysticks();
// Forgets which joysticks loaded controllers have claimed.
void _q7f_forget_controller_joystick_claims();

enum Q7F_BIND_RESULT { Q7F_BIND_WAITING, Q7F_BIND_DONE, Q7F_BIND_CANCELLED };

// Offers one event to binding index; snapshot holds the joysticks' states
// when binding began, so that an axis already held over is not taken.
Q7F_BIND_RESULT _q7f_controller_bind_event(Q7F_CONTROLLER *controller, int index, const ALLEGRO_EVENT *event,
                                           const ALLEGRO_JOYSTICK_STATE *snapshot);
