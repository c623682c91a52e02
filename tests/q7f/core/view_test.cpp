// Views: geometry of every scaling mode, composition inside the default
// view, clipping to the drawn area, the input view (which must not disturb
// drawing) and projection.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <cstring>
#include <vector>

#include "q7f/core/display.h"
#include "q7f/input/mouse.h"
#include "q7f/core/view.h"
#include "support/framework.h"
#include "q7f/internal/view.h"

namespace {

// One expected result of _q7f_compute_view: the scale and translation from virtual to display
// coordinates. left, top, right and bottom give the part of the virtual area that shows.
struct Geometry {
  const char *name;
  unsigned flags;
  float width, height;  // the view's rectangle
  float scale_x, scale_y, translate_x, translate_y;
  float left, top, right, bottom;
};

constexpr unsigned LETTERBOX = Q7F_FORCE_ASPECT;
// Fill keeps the aspect like letterbox, but covers the whole display and crops instead of leaving
// bars.
constexpr unsigned FILL = Q7F_FORCE_ASPECT | Q7F_FILL_SCREEN;

// Letterbox wide: 1080 / 540 = 2 and 520 / 520 = 1, so the smaller scale 1 wins and (1080 - 540) /
// 2 = 270 centres it. Fill wide takes the larger scale 2: 1040 rows in 520 gives translate -260,
// so virtual rows 130 to 390 show.
constexpr Geometry geometries[] = {
    {"letterbox wide display", LETTERBOX, 1080, 520, 1, 1, 270, 0, 0, 0, 540, 520},
    {"letterbox tall display", LETTERBOX, 540, 1040, 1, 1, 0, 260, 0, 0, 540, 520},
    {"letterbox exact double", LETTERBOX, 1080, 1040, 2, 2, 0, 0, 0, 0, 540, 520},
    {"fill wide display", FILL, 1080, 520, 2, 2, 0, -260, 0, 130, 540, 390},
    {"fill tall display", FILL, 540, 1040, 2, 2, -270, 0, 135, 0, 405, 520},
    {"stretch", 0, 1080, 260, 2, 0.5f, 0, 0, 0, 0, 540, 520},
    {"no scale", Q7F_NO_SCALE | FILL, 100, 50, 1, 1, 0, 0, 0, 0, 100, 50},
};

TEST(ViewGeometry, EveryModeMapsTheVirtualArea) {
  for (const Geometry &g : geometries) {
    SCOPED_TRACE(g.name);
    Q7F_VIEW view{};
    q7f_set_view_virtual_dimensions(&view, 540, 520);
    // The focus passed is 270, 260, the middle of the 540 x 520 virtual area.
    q7f_adjust_view(&view, 0, 0, g.width, g.height, 270, 260, g.flags);
    _q7f_compute_view(&view);
    EXPECT_FLOAT_EQ(view.scale_x, g.scale_x);
    EXPECT_FLOAT_EQ(view.scale_y, g.scale_y);
    EXPECT_FLOAT_EQ(view.translate_x, g.translate_x);
    EXPECT_FLOAT_EQ(view.translate_y, g.translate_y);
    EXPECT_FLOAT_EQ(view.left, g.left);
    EXPECT_FLOAT_EQ(view.top, g.top);
    EXPECT_FLOAT_EQ(view.right, g.right);
    EXPECT_FLOAT_EQ(view.bottom, g.bottom);
  }
}

TEST(ViewGeometry, AspectLimitsSwitchFillToWidthOrLetterbox) {
  Q7F_VIEW view{};
  q7f_set_view_virtual_dimensions(&view, 540, 520);
  // The display aspect must lie between 1.0 and 1.5 for fill to apply. Outside that range the view
  // falls back as traced below.
  q7f_constrain_view_aspect_ratio(&view, 1.0f, 1.5f);
  q7f_adjust_view(&view, 0, 0, 540, 1040, 0, 0, FILL);  // aspect 0.52 < min
  _q7f_compute_view(&view);
  // Below the minimum it fits the width: scale 540 / 540 = 1, with the 520 rows centred in 1040 at
  // (1040 - 520) / 2 = 260.
  EXPECT_FLOAT_EQ(view.scale_x, 1);
  EXPECT_FLOAT_EQ(view.translate_y, 260);
  q7f_adjust_view(&view, 0, 0, 1080, 520, 0, 0, FILL);  // aspect 2.08 > max
  _q7f_compute_view(&view);
  // Above the maximum it letterboxes: bars of (1080 - 540) / 2 = 270 each, and the whole height
  // visible from top 0.
  EXPECT_FLOAT_EQ(view.translate_x, 270);
  EXPECT_FLOAT_EQ(view.top, 0);
}

TEST(ViewProjection, PointsAtOrBehindTheViewerAreRejected) {
  Q7F_VIEW view{};
  view.virtual_width = 540;
  view.focus_x = 270;
  view.focus_y = 260;
  Q7F_VIEW *saved = q7f_current_view;
  q7f_current_view = &view;
  // A depth of -540, the negative of virtual_width, and a deeper -600 are both rejected with
  // -65536.
  EXPECT_FLOAT_EQ(q7f_project_x(123, -540), -65536.0f);
  EXPECT_FLOAT_EQ(q7f_project_y(45, -600), -65536.0f);
  // x 370 is 100 right of focus 270. At depth 540 that offset becomes 100 * 540 / 1080 = 50,
  // giving 320.
  EXPECT_FLOAT_EQ(q7f_project_x(370, 540), 270 + 540 * 100 / 1080.0f);
  // A y equal to focus_y stays at the focus at any depth.
  EXPECT_FLOAT_EQ(q7f_project_y(260, 77), 260);
  q7f_current_view = saved;

  // Without a current view the default view projects.
  Q7F_VIEW *saved_default = q7f_default_view;
  q7f_current_view = nullptr;
  q7f_default_view = &view;
  EXPECT_FLOAT_EQ(q7f_project_x(370, 540), 270 + 540 * 100 / 1080.0f);
  EXPECT_FLOAT_EQ(q7f_project_y(260, 77), 260);
  q7f_default_view = nullptr;
  // With neither a current nor a default view, x comes back unchanged.
  EXPECT_FLOAT_EQ(q7f_project_x(370, 540), 370) << "no view at all: no projection";
  q7f_default_view = saved_default;
  q7f_current_view = saved;

  float x = 10, y = 20;
  // A depth of -100 against a first argument of 100 fails. With depth 100, x goes from 10 to 5,
  // and a null y pointer is accepted.
  EXPECT_FALSE(q7f_project_coordinates(100, 0, 0, &x, &y, -100));
  EXPECT_TRUE(q7f_project_coordinates(100, 0, 0, &x, nullptr, 100));
  EXPECT_FLOAT_EQ(x, 5);
}

// The default view of a 1080 x 520 window shows the 540 x 520 virtual
// display letterboxed in its middle.
class ViewOnDisplay : public testing::Test {
 protected:
  // The window is resized to 1080 x 520 and the resize is handled, so the default view letterboxes
  // 540 x 520 between two 270-pixel bars. The pixel positions in these tests rely on that layout.
  void SetUp() override {
    ASSERT_TRUE(q7f_test::start_framework());
    ASSERT_TRUE(al_resize_display(q7f_display, 1080, 520));
    handle_view_resize();
  }
  void TearDown() override { q7f_test::stop_framework(); }

  static ALLEGRO_COLOR pixel(int x, int y) { return al_get_pixel(al_get_backbuffer(q7f_display), x, y); }
};

TEST_F(ViewOnDisplay, ClippingToTheVisibleAreaLeavesTheBarsAlone) {
  q7f_select_view(nullptr);
  // An empty rectangle clips to the whole visible area. Red fills x 270 to 809, while the bars at
  // 0 to 269 and from 810 on stay without red.
  q7f_set_clipping_rectangle(0, 0, 0, 0);
  al_clear_to_color(al_map_rgb(255, 0, 0));
  EXPECT_EQ(pixel(100, 260).r, 0.0f);
  EXPECT_EQ(pixel(269, 260).r, 0.0f);
  EXPECT_EQ(pixel(270, 260).r, 1.0f);
  EXPECT_EQ(pixel(809, 260).r, 1.0f);
  EXPECT_EQ(pixel(810, 260).r, 0.0f);
}

TEST_F(ViewOnDisplay, ClippingRectangleIsClampedAndTransformed) {
  q7f_select_view(nullptr);
  // The left edge -50 ends up at the bar's edge, 270, while width 100 and height 20 are kept.
  q7f_set_clipping_rectangle(-50, 10, 100, 20);
  int x, y, w, h;
  al_get_clipping_rectangle(&x, &y, &w, &h);
  EXPECT_EQ(x, 270);
  EXPECT_EQ(y, 10);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 20);
}

TEST_F(ViewOnDisplay, ViewsComposeWithTheDefaultViewForDrawingAndInput) {
  // A 270 x 260 area at (270, 0) of the virtual display, itself letterboxed.
  Q7F_VIEW *view = q7f_create_view(270, 0, 270, 260, 0, 0, Q7F_FORCE_ASPECT);
  ASSERT_NE(view, nullptr);
  q7f_select_view(view);
  EXPECT_EQ(q7f_get_current_view(), view);
  float x = 540, y = 520;
  al_transform_coordinates(&view->transform, &x, &y);
  EXPECT_FLOAT_EQ(x, 270 + 270 + 270);  // bar + offset + half scale of 540
  EXPECT_FLOAT_EQ(y, 260);

  // Window x 675 minus the 270 bar is virtual 405; minus the view's offset of 270 that is 135, and
  // the view's scale of 0.5 turns it into 270. Window y 130 becomes 260.
  _q7f_mouse_state->window_x = 675;
  _q7f_mouse_state->window_y = 130;
  q7f_select_input_view(view);
  EXPECT_FLOAT_EQ(q7f_get_mouse_x(), 270);
  EXPECT_FLOAT_EQ(q7f_get_mouse_y(), 260);
  // Through the default view only the bar comes off: 675 - 270 = 405, and y stays 130.
  q7f_select_input_view(q7f_default_view);
  EXPECT_FLOAT_EQ(q7f_get_mouse_x(), 405);
  EXPECT_FLOAT_EQ(q7f_get_mouse_y(), 130);
  q7f_select_view(nullptr);
  q7f_destroy_view(view);
}

// Game logic reads the pointer in its views every tick, between drawing
// calls: working out a changed view for input must leave what is being drawn
// with its transform and clipping, and still draw the view right later.
TEST_F(ViewOnDisplay, AnInputViewThatNeedsUpdatingLeavesTheDrawingStateAlone) {
  Q7F_VIEW *drawn = q7f_create_view(0, 0, 270, 260, 0, 0, 0);
  Q7F_VIEW *fresh = q7f_create_view(270, 0, 270, 260, 0, 0, Q7F_FORCE_ASPECT);
  ASSERT_NE(drawn, nullptr);
  ASSERT_NE(fresh, nullptr);
  struct Case {
    const char *name;
    Q7F_VIEW *view;
    float mouse_x, mouse_y;    // of the window pixel (675, 130)
    float corner_x, corner_y;  // where the virtual corner (540, 520) is drawn
  } cases[] = {
      {"a new view", fresh, 270, 260, 810, 260},
      {"the default view, adjusted", q7f_default_view, 405, 130, 810, 520},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Q7F_VIEW *d = q7f_default_view;
    // Adjusting the default view, even with its own values, marks it as needing an update. Both
    // cases therefore reach the input path with a view not yet computed.
    if (c.view == d) q7f_adjust_view(d, 0, 0, 1080, 520, d->focus_x, d->focus_y, d->flags);
    ASSERT_TRUE(c.view->need_update);
    // A different view is drawn with its own clip, so any change the input computation makes to
    // the drawing state shows in the comparisons below.
    q7f_select_view(drawn);
    q7f_set_clipping_rectangle(10, 20, 30, 40);
    ALLEGRO_TRANSFORM transform = *al_get_current_transform();
    int clip[4], now[4];
    al_get_clipping_rectangle(&clip[0], &clip[1], &clip[2], &clip[3]);

    _q7f_mouse_state->window_x = 675;
    _q7f_mouse_state->window_y = 130;
    // Selecting the stale view for input computes it for the mouse. Afterwards the current view,
    // the transform and the clip must be exactly as before.
    q7f_select_input_view(c.view);
    EXPECT_FLOAT_EQ(q7f_get_mouse_x(), c.mouse_x);
    EXPECT_FLOAT_EQ(q7f_get_mouse_y(), c.mouse_y);
    EXPECT_EQ(q7f_get_current_view(), drawn);
    EXPECT_EQ(std::memcmp(al_get_current_transform(), &transform, sizeof transform), 0);
    al_get_clipping_rectangle(&now[0], &now[1], &now[2], &now[3]);
    EXPECT_EQ(std::vector<int>(now, now + 4), std::vector<int>(clip, clip + 4));

    // Selecting the view for drawing afterwards still gives its full transform: the corner lands
    // at 810, 260 for the new view and at 810, 520 for the default one.
    q7f_select_view(c.view);
    float x = 540, y = 520;
    al_transform_coordinates(al_get_current_transform(), &x, &y);
    EXPECT_FLOAT_EQ(x, c.corner_x);
    EXPECT_FLOAT_EQ(y, c.corner_y);
  }
  q7f_select_view(nullptr);
  q7f_destroy_view(drawn);
  q7f_destroy_view(fresh);
}

// Destroying the selected view makes the default view current rather than keeping a pointer to the
// freed view.
TEST_F(ViewOnDisplay, DestroyingTheCurrentViewLeavesTheDefaultViewCurrent) {
  Q7F_VIEW *view = q7f_create_view(0, 0, 270, 260, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  q7f_select_view(view);
  q7f_destroy_view(view);
  EXPECT_EQ(q7f_get_current_view(), q7f_default_view);
}

}  // namespace
