// The pointer source: which device steers after what happened, and the
// motion the mouse brings when it takes over.
#include "src/pointer.h"

#include <gtest/gtest.h>

#include "q7f/loop.h"
#include "q7f/mouse.h"
#include "q7f/view.h"
#include "src/main.h"
#include "support/events.h"
#include "support/framework.h"

namespace {

// Each test gets a zeroed APP_INSTANCE whose main view of 540 x 520 is made in SetUp and destroyed
// in TearDown, before the framework's own teardown, the reverse of the order they were made in.
class PointerSource : public q7f_test::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    app_.main_view = q7f_create_view(0, 0, 540, 520, 270, 260, 0);
  }
  void TearDown() override {
    q7f_destroy_view(app_.main_view);
    FrameworkTest::TearDown();
  }
  APP_INSTANCE app_{};
};

TEST_F(PointerSource, TheMouseTakesOverWithoutItsEarlierMotion) {
  app_.control_mode = MRB_CONTROL_KEYS;
  ALLEGRO_EVENT motion = q7f_test::mouse_motion(300, 200, 40, -30, 0, al_get_time());
  // The motion goes to the framework's handler first, so its mouse state holds the pending motion
  // of 40, -30, and then to the pointer code, which marks the mouse as moved.
  q7f_event_handler(&motion);
  mrb_pointer_event(&app_, &motion);
  ASSERT_TRUE(app_.mouse_moved);

  // Starting from keys with mouse_moved set, the choice switches to the mouse and puts the pointer
  // at the mouse's x of 300.
  mrb_choose_pointer_source(&app_);
  EXPECT_EQ(app_.control_mode, MRB_CONTROL_MOUSE);
  EXPECT_FLOAT_EQ(app_.pointer_x, 300);
  int dx = -1, dy = -1;
  ASSERT_TRUE(q7f_get_mouse_mickeys(&dx, &dy, nullptr));
  EXPECT_EQ(dx, 0) << "the motion from before the take-over is gone";
  EXPECT_EQ(dy, 0);
}

TEST_F(PointerSource, SteeringFollowsTheLastDeviceUsed) {
  struct Case {
    const char *what;
    float move_x;
    bool mouse_moved, touch_moved;
    int control_mode;
  };
  constexpr Case cases[] = {
      {"keys win over a moved mouse", 1, true, false, MRB_CONTROL_KEYS},
      {"a moved mouse", 0, true, false, MRB_CONTROL_MOUSE},
      {"a touch", 0, false, true, MRB_CONTROL_TOUCH},
      {"nothing keeps the mode", 0, false, false, MRB_CONTROL_NONE},
  };
  // Every case starts again from no mode. A nonzero move_x keeps keys even though the mouse moved,
  // and when nothing moved the mode stays none.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    app_.control_mode = MRB_CONTROL_NONE;
    app_.input.move_x = c.move_x;
    app_.mouse_moved = c.mouse_moved;
    app_.touch_moved = c.touch_moved;
    mrb_choose_pointer_source(&app_);
    EXPECT_EQ(app_.control_mode, c.control_mode);
  }
}

}  // namespace
