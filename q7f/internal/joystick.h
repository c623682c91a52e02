// How the core and the main loop keep the joystick table current.
#pragma once

#include <allegro5/allegro.h>

// Fills q7f_joystick from Allegro's list.
void _q7f_list_joysticks();
// Snapshots the joystick that sent an axis or button event.
void _q7f_take_joystick_snapshot(const ALLEGRO_EVENT *event);
// A joystick came or went: Allegro's list is rebuilt and every old snapshot
// dropped, since the numbers may now name other joysticks.
void _q7f_reconfigure_joysticks();
