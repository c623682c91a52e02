// Hand-made input events, so that tests drive the input state and the main
// loop exactly as the platform would.
#pragma once

#include <allegro5/allegro.h>

namespace q7f_test {

ALLEGRO_EVENT key_event(ALLEGRO_EVENT_TYPE type, int keycode, int unichar = 0, bool repeat = false);
ALLEGRO_EVENT mouse_event(ALLEGRO_EVENT_TYPE type, int x, int y, int button = 0, double timestamp = 0);
ALLEGRO_EVENT mouse_motion(int x, int y, int dx, int dy, int dz, double timestamp);
ALLEGRO_EVENT touch_event(ALLEGRO_EVENT_TYPE type, int id, float x, float y, bool primary);
ALLEGRO_EVENT timer_event(double timestamp);

}  // namespace q7f_test
