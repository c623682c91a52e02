// Joysticks: the handles Allegro lists, and a snapshot of each one's state
// taken whenever it sends an event, which the input handlers read.
#pragma once

#include <allegro5/allegro.h>

#include "q7f/core/state.h"

extern ALLEGRO_JOYSTICK *q7f_joystick[Q7F_MAX_JOYSTICKS];
extern ALLEGRO_JOYSTICK_STATE q7f_joystick_state[16];
extern bool q7f_joystick_state_updated[16];

// The index of the handle in q7f_joystick among the joysticks Allegro lists
// now; -1 when it is not there.
int q7f_get_joystick_number(ALLEGRO_JOYSTICK *joystick);
