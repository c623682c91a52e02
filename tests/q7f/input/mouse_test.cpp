// Mouse state: button press semantics, positions in the input view, wheel,
// mickeys and the guard against motion queued before a pointer warp.
#include <gtest/gtest.h>

#include <cstring>

#include "q7f/loop.h"
#include "q7f/input/mouse.h"
#include "q7f/input/touch.h"
#include "q7f/core/view.h"
#include "support/events.h"
#include "support/framework.h"

namespace {

using q7f_test::mouse_event;
using q7f_test::mouse_motion;

class Mouse : public q7f_test::FrameworkTest {
 protected:
  static void send(ALLEGRO_EVENT event) { q7f_event_handler(&event); }
};

TEST_F(Mouse, ButtonsKeepTheirPressUntilUsed) {
  send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 10, 20, 1));
  send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_UP, 12, 22, 1));
  EXPECT_FALSE(q7f_mouse_button_held(0));
  EXPECT_TRUE(q7f_mouse_button_pressed(0));
  EXPECT_TRUE(q7f_use_mouse_button_press(0));
  EXPECT_FALSE(q7f_use_mouse_button_press(0));
  EXPECT_TRUE(q7f_use_mouse_button_release(0));
  EXPECT_FALSE(q7f_mouse_button_released(0));

  // X's right button arrives as button 2.
  send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 0, 0, 2));
  EXPECT_TRUE(q7f_mouse_button_held(1));
  send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_UP, 0, 0, 17));
  send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 0, 0, 0));
  EXPECT_FALSE(q7f_mouse_button_held(16));
  EXPECT_FALSE(q7f_mouse_button_held(-1));
}

TEST_F(Mouse, PositionIsReportedInTheInputViewsUnits) {
  // The window is 540 x 520, so the default view maps one to one.
  send(mouse_motion(100, 50, 100, 50, 0, 0));
  q7f_select_input_view(q7f_default_view);
  EXPECT_FLOAT_EQ(q7f_get_mouse_x(), 100);
  EXPECT_FLOAT_EQ(q7f_get_mouse_y(), 50);
  _q7f_update_mouse_pos(20, 2, 10, 0.5f);
  EXPECT_FLOAT_EQ(q7f_get_mouse_x(), 40);
  EXPECT_FLOAT_EQ(q7f_get_mouse_y(), 80);
}

TEST_F(Mouse, MickeysAreTruncatedAndReset) {
  ALLEGRO_EVENT event = mouse_motion(0, 0, 3, -2, 1, 0);
  send(event);
  _q7f_mouse_state->mickey_x += 0.75f;
  _q7f_mouse_state->mickey_y -= 0.75f;
  int dx, dy, dz;
  EXPECT_TRUE(q7f_get_mouse_mickeys(&dx, &dy, &dz));
  EXPECT_EQ(dx, 3);
  EXPECT_EQ(dy, -2);
  EXPECT_EQ(dz, 1);
  EXPECT_EQ(q7f_get_mouse_z(), 1);
  EXPECT_TRUE(q7f_get_mouse_mickeys(&dx, nullptr, nullptr));
  EXPECT_EQ(dx, 0) << "the fraction is discarded";
}

TEST_F(Mouse, DiscardingThrowsAwayEveryAxisGatheredSoFar) {
  send(mouse_motion(0, 0, 9, -4, 2, 0));
  q7f_discard_mouse_mickeys();
  int dx = -1, dy = -1, dz = -1;
  EXPECT_TRUE(q7f_get_mouse_mickeys(&dx, &dy, &dz));
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  EXPECT_EQ(dz, 0);
}

TEST_F(Mouse, MotionFromBeforeAWarpMovesNothingButCountsAsMickeys) {
  q7f_select_view(nullptr);
  q7f_set_mouse_xy(200, 100);
  EXPECT_FLOAT_EQ(q7f_get_mouse_x(), 200);
  EXPECT_EQ(_q7f_touch_state[0].real_x, 200);
  double warp = _q7f_get_mouse_warp_time();
  EXPECT_GT(warp, 0);

  q7f_discard_mouse_mickeys();
  send(mouse_motion(5, 5, 7, 0, 0, warp - 0.01));
  q7f_select_input_view(q7f_default_view);
  EXPECT_FLOAT_EQ(q7f_get_mouse_x(), 200);
  int dx;
  q7f_get_mouse_mickeys(&dx, nullptr, nullptr);
  EXPECT_EQ(dx, 7);

  send(mouse_motion(6, 6, 1, 1, 0, warp + 0.01));
  q7f_select_input_view(q7f_default_view);
  EXPECT_FLOAT_EQ(q7f_get_mouse_x(), 6);
}

// A warp puts the mouse and its finger, touch slot 0, at the point at once;
// motion queued before it moves neither back, even while a button drags.
TEST_F(Mouse, AWarpMovesTheMouseAndSlotZeroInTheViewsUnits) {
  struct Case {
    const char *name;
    bool inner_view;         // a half-size view at (100, 50), or the default view
    float moved_x, moved_y;  // of the window pixel (200, 150)
  } cases[] = {
      {"default view", false, 200, 150},
      {"half-size view", true, 200, 200},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Q7F_VIEW *view = c.inner_view ? q7f_create_view(100, 50, 270, 260, 0, 0, 0) : q7f_default_view;
    ASSERT_NE(view, nullptr);
    send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 0, 0, 1));
    q7f_select_view(view);
    q7f_set_mouse_xy(100, 60);
    auto expect_at = [](float x, float y) {
      EXPECT_FLOAT_EQ(q7f_get_mouse_x(), x);
      EXPECT_FLOAT_EQ(q7f_get_mouse_y(), y);
      EXPECT_FLOAT_EQ(q7f_get_touch_x(0), x);
      EXPECT_FLOAT_EQ(q7f_get_touch_y(0), y);
    };
    expect_at(100, 60);

    double warp = _q7f_get_mouse_warp_time();
    send(mouse_motion(5, 5, -1, -1, 0, warp - 0.01));
    q7f_select_input_view(view);
    expect_at(100, 60);
    send(mouse_motion(200, 150, 1, 1, 0, warp + 0.01));
    q7f_select_input_view(view);
    expect_at(c.moved_x, c.moved_y);

    send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_UP, 200, 150, 1, warp + 0.02));
    q7f_select_view(nullptr);
    if (view != q7f_default_view) q7f_destroy_view(view);
  }
}

// Game logic warps in a view between frames: the pointer lands on the same
// window pixel as a warp in that view selected for drawing, while the
// drawing view and its transform stay as they were.
TEST_F(Mouse, AWarpInAViewLandsWhereTheDrawingWarpDoesAndDrawsNothing) {
  struct Case {
    const char *name;
    bool inner_view;  // a half-size view at (100, 50), or the default view
    float scale;
  } cases[] = {
      {"default view", false, 1},
      {"half-size view", true, 0.5f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Q7F_VIEW *view = c.inner_view ? q7f_create_view(100, 50, 270, 260, 0, 0, 0) : q7f_default_view;
    ASSERT_NE(view, nullptr);
    q7f_select_view(view);
    q7f_set_mouse_xy(100, 60);
    int window_x = _q7f_mouse_state->window_x, window_y = _q7f_mouse_state->window_y;

    Q7F_VIEW *other = q7f_create_view(10, 10, 50, 50, 0, 0, 0);
    q7f_select_view(other);
    ALLEGRO_TRANSFORM drawing = *al_get_current_transform();
    q7f_set_mouse_xy_in_view(view, 100, 60);
    EXPECT_EQ(_q7f_mouse_state->window_x, window_x);
    EXPECT_EQ(_q7f_mouse_state->window_y, window_y);
    EXPECT_FLOAT_EQ(q7f_get_mouse_x(), 100);
    EXPECT_FLOAT_EQ(q7f_get_touch_y(0), 60);
    EXPECT_EQ(q7f_current_view, other);
    EXPECT_EQ(std::memcmp(al_get_current_transform(), &drawing, sizeof drawing), 0);

    float scale_x = 0, scale_y = 0;
    EXPECT_TRUE(q7f_get_view_scale(view, &scale_x, &scale_y));
    EXPECT_FLOAT_EQ(scale_x, c.scale);
    EXPECT_FLOAT_EQ(scale_y, c.scale);
    q7f_select_view(nullptr);
    q7f_destroy_view(other);
    if (view != q7f_default_view) q7f_destroy_view(view);
  }
}

TEST_F(Mouse, AViewWithoutAUsableScaleHasNone) {
  Q7F_VIEW *flat = q7f_create_view(0, 0, 0, 0, 0, 0, 0);  // a window minimised to nothing
  float scale_x = 7, scale_y = 7;
  EXPECT_FALSE(q7f_get_view_scale(flat, &scale_x, &scale_y));
  EXPECT_FALSE(q7f_get_view_scale(nullptr, &scale_x, &scale_y));
  EXPECT_EQ(scale_x, 7);
  q7f_set_mouse_xy_in_view(nullptr, 1, 1);
  q7f_destroy_view(flat);
}

TEST_F(Mouse, EnteringAndClearing) {
  send(mouse_event(ALLEGRO_EVENT_MOUSE_ENTER_DISPLAY, 0, 0));
  EXPECT_TRUE(_q7f_mouse_state->in_display);
  send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 3, 4, 1));
  q7f_clear_mouse_state();
  EXPECT_FALSE(_q7f_mouse_state->in_display);
  EXPECT_FALSE(q7f_mouse_button_held(0));
  EXPECT_EQ(_q7f_mouse_state->window_x, 0);
}

}  // namespace
