// Hand-made input events.
#include "support/events.h"

namespace q7f_test {

// Value-initialising the event zeroes every field this does not set, so modifiers, display and
// timestamp read as zero; the keyboard, mouse and touch fields share one union, so only the member
// that matches the type is meaningful.
ALLEGRO_EVENT key_event(ALLEGRO_EVENT_TYPE type, int keycode, int unichar, bool repeat) {
  ALLEGRO_EVENT event{};
  event.type = type;
  event.keyboard.keycode = keycode;
  event.keyboard.unichar = unichar;
  event.keyboard.repeat = repeat;
  return event;
}

ALLEGRO_EVENT mouse_event(ALLEGRO_EVENT_TYPE type, int x, int y, int button, double timestamp) {
  ALLEGRO_EVENT event{};
  event.type = type;
  event.any.timestamp = timestamp;
  event.mouse.x = x;
  event.mouse.y = y;
  event.mouse.button = static_cast<unsigned>(button);
  return event;
}

ALLEGRO_EVENT mouse_motion(int x, int y, int dx, int dy, int dz, double timestamp) {
  // A motion is an axes-type mouse event with button 0. The dz change is also written as the
  // wheel's position z, so one event reports the wheel as moved from zero.
  ALLEGRO_EVENT event = mouse_event(ALLEGRO_EVENT_MOUSE_AXES, x, y, 0, timestamp);
  event.mouse.dx = dx;
  event.mouse.dy = dy;
  event.mouse.dz = dz;
  event.mouse.z = dz;
  return event;
}

ALLEGRO_EVENT touch_event(ALLEGRO_EVENT_TYPE type, int id, float x, float y, bool primary) {
  ALLEGRO_EVENT event{};
  event.type = type;
  event.touch.id = id;
  event.touch.x = x;
  event.touch.y = y;
  event.touch.primary = primary;
  return event;
}

// Only the type and timestamp are set; the timer source and count stay zero.
ALLEGRO_EVENT timer_event(double timestamp) {
  ALLEGRO_EVENT event{};
  event.type = ALLEGRO_EVENT_TIMER;
  event.any.timestamp = timestamp;
  return event;
}

}  // namespace q7f_test
