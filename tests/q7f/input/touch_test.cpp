// Touch state: the mouse and primary-touch mirrors, slot rotation and the
// any-slot queries.
#include <gtest/gtest.h>

#include "q7f/loop.h"
#include "q7f/input/touch.h"
#include "q7f/core/view.h"
#include "support/events.h"
#include "support/framework.h"

namespace {

using q7f_test::mouse_event;
using q7f_test::touch_event;

class Touch : public q7f_test::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    q7f_clear_touch_state();
  }
  static void send(ALLEGRO_EVENT event) { q7f_event_handler(&event); }
  static void begin(int id, float x, float y, bool primary = false) {
    send(touch_event(ALLEGRO_EVENT_TOUCH_BEGIN, id, x, y, primary));
  }
};

TEST_F(Touch, MouseButtonsActAsAFingerInSlotZero) {
  // Mouse button 2 turns slot 0 into an active touch with its own press.
  send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 30, 40, 2));
  EXPECT_TRUE(q7f_touch_active(0));
  EXPECT_TRUE(q7f_touch_pressed(0));
  // Touch positions, like mouse ones, are read in the input view's units, so the view is selected
  // after the motion.
  send(q7f_test::mouse_motion(35, 45, 5, 5, 0, al_get_time()));
  q7f_select_input_view(q7f_default_view);
  EXPECT_FLOAT_EQ(q7f_get_touch_x(0), 35);
  EXPECT_FLOAT_EQ(q7f_get_touch_y(0), 45);
  send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_UP, 36, 46, 2));
  EXPECT_FALSE(q7f_touch_active(0));
  EXPECT_TRUE(q7f_use_touch_release(0));
  EXPECT_FALSE(q7f_touch_active(-1)) << "any-slot queries never look at slot 0";
}

TEST_F(Touch, ThePrimaryTouchIsMirroredInSlotsZeroAndOne) {
  // A primary touch fills slot 0 (the mouse's), slot 1 (the primary mirror) and its rotating slot,
  // here 2. Its end frees all three, resetting each id to -1.
  begin(7, 10, 20, true);
  for (int slot : {0, 1, 2}) {
    EXPECT_TRUE(q7f_touch_active(slot)) << slot;
    EXPECT_EQ(_q7f_touch_state[slot].id, 7) << slot;
  }
  send(touch_event(ALLEGRO_EVENT_TOUCH_MOVE, 7, 15, 25, true));
  EXPECT_EQ(_q7f_touch_state[1].real_x, 15);
  send(touch_event(ALLEGRO_EVENT_TOUCH_END, 7, 16, 26, true));
  for (int slot : {0, 1, 2}) {
    EXPECT_FALSE(q7f_touch_active(slot)) << slot;
    EXPECT_TRUE(q7f_touch_released(slot)) << slot;
    EXPECT_EQ(_q7f_touch_state[slot].id, -1) << slot;
  }
}

TEST_F(Touch, ASeventeenthTouchTakesSlotTwoAgain) {
  int first = _q7f_touch_slot;
  // Sixteen begins bring the rotation back to where it started, so the seventeenth overwrites the
  // first contact's slot although that contact never ended.
  for (int i = 0; i < 16; i++) begin(100 + i, i, i);
  EXPECT_EQ(_q7f_touch_slot, first);
  begin(500, 1, 2);
  EXPECT_EQ(_q7f_touch_state[first].id, 500) << "overwritten without an end";
  send(touch_event(ALLEGRO_EVENT_TOUCH_END, 100, 0, 0, false));
  EXPECT_TRUE(q7f_touch_active(first)) << "the lost contact's end finds nothing";
}

TEST_F(Touch, AnySlotQueriesUseTheLowestMatchingSlot) {
  EXPECT_FLOAT_EQ(q7f_get_touch_x(-1), -100000.0f);
  EXPECT_FLOAT_EQ(q7f_get_touch_y(-1), -100000.0f);
  // Forcing the rotation puts the two touches in slots 2 and 3, and the end of touch 1 leaves only
  // slot 3 active.
  _q7f_touch_slot = 2;
  begin(1, 100, 100);
  begin(2, 200, 50);
  send(touch_event(ALLEGRO_EVENT_TOUCH_END, 1, 100, 100, false));
  // Touch input does not install under X, so map the slots by hand.
  _q7f_update_touch_pos(-1, 0, 1, 0, 1);
  EXPECT_FLOAT_EQ(q7f_get_touch_x(-1), 200);
  // The any-slot use consumes the press in slot 2, the lowest slot holding one. Touch 1 ended but
  // its press was never used, so slot 3 keeps its own press.
  EXPECT_TRUE(q7f_use_touch_press(-1));
  EXPECT_FALSE(q7f_touch_pressed(2));
  EXPECT_TRUE(q7f_touch_pressed(3));
  // Only slot 2 held a release, so after it is used no slot reports one.
  EXPECT_TRUE(q7f_use_touch_release(-1));
  EXPECT_FALSE(q7f_touch_released(-1));
}

TEST_F(Touch, ClearingFreesEverySlotButKeepsTheRotation) {
  begin(3, 1, 1);
  int next = _q7f_touch_slot;
  q7f_clear_touch_state();
  EXPECT_FALSE(q7f_touch_active(-1));
  // Slot 5 was never used here, so its -1 id shows the clear resets every slot, not just the
  // active ones.
  EXPECT_EQ(_q7f_touch_state[5].id, -1);
  EXPECT_EQ(_q7f_touch_slot, next);
}

}  // namespace
