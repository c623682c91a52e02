// The game's input: keys and the controller in use folded into one movement
// vector of length at most 1 and a few newly-pressed flags, following
// whichever controller was touched last.
#pragma once

#include <allegro5/allegro.h>

#include "q7f/input/input.h"

// The devices behind the record, which the program owns whatever a run of
// it does with them.
struct MRB_INPUT_DEVICES {
  Q7F_INPUT_HANDLER *handler;  // owned, type 1
  int joystick_number;         // index into q7f_joystick, -1 for none
  ALLEGRO_JOYSTICK *joystick;
};

struct MRB_INPUT : MRB_INPUT_DEVICES {
  bool joystick_lost;  // the controller in use went away; its reader clears it
  float move_x, move_y;
  bool move_x_pressed, move_y_pressed;  // cleared by their consumers
  bool button;                          // some other button went down this tick
  float dead_zone;
  // Set while a demo plays: the controller is not read, and the demo gives
  // what it gave when the demo was recorded.
  bool controller_held;
};

// Creates the handler, mapped to the first controller when there is one, with
// no controller in use yet. False when the handler cannot be made.
bool mrb_initialize_input(MRB_INPUT *input);
void mrb_destroy_input(MRB_INPUT *input);
// Follows the controller touched last and notices when the one in use is
// unplugged; for every event the game does not handle itself.
void mrb_handle_joystick_event(MRB_INPUT *input, const ALLEGRO_EVENT *event);
// Once per tick: the keys, then the controller in use.
void mrb_read_input(MRB_INPUT *input);
// The take-over rule for an axis or button event from joystick j of
// q7f_joystick, once the event's joystick has been found there.
void _mrb_follow_joystick(MRB_INPUT *input, int j, const ALLEGRO_EVENT *event);
// Zeroes everything but the handler and the dead zone (joystick_number too).
void mrb_clear_input(MRB_INPUT *input);
