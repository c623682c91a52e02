// How the input handlers lay out a joystick's axes; tests check it alone.
#pragma once

#include "q7f/input/input.h"

// Fills an element's axis table from a joystick layout: all axes of stick 0,
// then of stick 1, and so on, at most Q7F_INPUT_MAX_AXES of them.
void _q7f_build_input_axis_table(Q7F_INPUT_HANDLER_ELEMENT *element, const int *axes_per_stick,
                                 int sticks);
