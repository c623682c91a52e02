// The joystick table and its snapshots. Depends only on the shared state.
#include "q7f/input/joystick.h"

#include "q7f/internal/joystick.h"

// Handles Allegro lists, by index; slots past the current count hold null after each listing.
ALLEGRO_JOYSTICK *q7f_joystick[Q7F_MAX_JOYSTICKS] = {};
ALLEGRO_JOYSTICK_STATE q7f_joystick_state[16];
bool q7f_joystick_state_updated[16];

// Only the first al_get_num_joysticks() slots are searched, so a handle Allegro no longer counts
// gives -1, and with no joystick driver installed any handle gives -1.
int q7f_get_joystick_number(ALLEGRO_JOYSTICK *joystick) {
  int count = al_is_joystick_installed() ? al_get_num_joysticks() : 0;
  for (int i = 0; i < count && i < Q7F_MAX_JOYSTICKS; i++) {
    if (q7f_joystick[i] == joystick) return i;
  }
  return -1;
}

void _q7f_list_joysticks() {
  // Cleared first so slots past the new count hold null rather than a handle from an earlier
  // listing.
  for (ALLEGRO_JOYSTICK *&joystick : q7f_joystick) joystick = nullptr;
  int count = al_get_num_joysticks();
  for (int i = 0; i < count && i < Q7F_MAX_JOYSTICKS; i++) q7f_joystick[i] = al_get_joystick(i);
}

void _q7f_take_joystick_snapshot(const ALLEGRO_EVENT *event) {
  int i = q7f_get_joystick_number(event->joystick.id);
  // Events from a joystick not in the table are dropped, leaving every snapshot as it was.
  if (i < 0) return;
  al_get_joystick_state(q7f_joystick[i], &q7f_joystick_state[i]);
  q7f_joystick_state_updated[i] = true;
}

void _q7f_reconfigure_joysticks() {
  al_reconfigure_joysticks();
  // Zeroed so no slot keeps the buttons or axes of a joystick that may now sit at another index.
  for (ALLEGRO_JOYSTICK_STATE &state : q7f_joystick_state) state = {};
  _q7f_list_joysticks();
}
