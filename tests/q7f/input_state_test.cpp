// Saving and restoring the per-tick input state: every part comes back as it
// was saved, whatever happened in between.
#include <gtest/gtest.h>

#include <functional>

#include "q7f/gui/gui.h"
#include "q7f/input_state.h"
#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "q7f/input/mouse.h"
#include "q7f/input/touch.h"
#include "support/events.h"
#include "support/framework.h"

namespace {

using q7f_test::key_event;
using q7f_test::mouse_event;
using q7f_test::touch_event;

class InputState : public q7f_test::FrameworkTest {
 protected:
  static void send(ALLEGRO_EVENT event) { q7f_event_handler(&event); }
};

TEST_F(InputState, EveryPartComesBackAsSaved) {
  // Each part of the input state gets something to lose: a key, a mouse button that also fills
  // touch slot 0, a touch in its own slot, and the GUI pointer.
  send(key_event(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_A));
  send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 30, 40, 2));
  send(touch_event(ALLEGRO_EVENT_TOUCH_BEGIN, 7, 50, 60, false));
  q7f_gui_mouse_x = 123;
  // The caller owns the snapshot until q7f_destroy_input_state.
  Q7F_INPUT_STATE *saved = q7f_save_input_state();
  ASSERT_NE(saved, nullptr);

  struct Case {
    const char *name;
    std::function<bool()> read;
  };
  const Case cases[] = {
      {"a held key", [] { return q7f_key_held(ALLEGRO_KEY_A); }},
      {"a key press", [] { return q7f_key_pressed(ALLEGRO_KEY_A); }},
      {"a mouse button press", [] { return q7f_mouse_button_pressed(1); }},
      {"the mouse's touch slot", [] { return q7f_touch_pressed(0); }},
      {"a touch in its own slot", [] { return q7f_touch_pressed(-1); }},
      {"the GUI's pointer", [] { return q7f_gui_mouse_x == 123; }},
  };
  // Every part is wiped, and the next line checks the wipe reached each one, so the later passes
  // can only come from the restore.
  q7f_clear_key_states();
  q7f_clear_mouse_state();
  q7f_clear_touch_state();
  q7f_gui_mouse_x = Q7F_GUI_NO_MOUSE_X;
  for (const Case &c : cases) EXPECT_FALSE(c.read()) << c.name << " before the restore";

  q7f_restore_input_state(saved);
  for (const Case &c : cases) EXPECT_TRUE(c.read()) << c.name << " after the restore";
  q7f_destroy_input_state(saved);
  // Both calls accept null.
  q7f_restore_input_state(nullptr);
  q7f_destroy_input_state(nullptr);
}

}  // namespace
