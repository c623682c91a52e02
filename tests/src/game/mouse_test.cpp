// Tests of the game's pointer switch: when the system pointer is shown or
// hidden, and where and when the soft cursor is drawn.
#include "src/game/mouse.h"

#include <gtest/gtest.h>

#include <vector>

#include "q7f/loop.h"
#include "q7f/core/view.h"
#include "support/events.h"
#include "support/framework.h"
#include "support/images.h"

namespace {

using q7f_test::rgba;

enum Call { SHOW, HIDE };
std::vector<Call> calls;
// Stands in for the system pointer switch and logs each request, so a test sees exactly which
// calls a tick made.
void record(bool show) { calls.push_back(show ? SHOW : HIDE); }

class Cursor : public q7f_test::FrameworkTest {
 protected:
  void SetUp() override {
    q7f_test::FrameworkTest::SetUp();
    calls.clear();
    // The game calls the pointer switch through this function pointer, so swapping it keeps the
    // real display pointer out of most tests.
    _mrb_show_system_cursor = record;
  }
  void TearDown() override {
    _mrb_show_system_cursor = real_;
    // These globals outlive each test, so they go back to the start values that the first test
    // checks.
    _mrb_mouse_showing = _mrb_mouse_enabled = true;
    _mrb_mouse_soft = false;
    q7f_test::FrameworkTest::TearDown();
  }
  // Captured when the fixture is built, before SetUp swaps the pointer, so TearDown and the
  // display test can restore the real switch.
  void (*real_)(bool) = _mrb_show_system_cursor;
};

TEST_F(Cursor, TheSwitchStartsWithTheSystemPointerShown) {
  EXPECT_TRUE(_mrb_mouse_showing);
  EXPECT_TRUE(_mrb_mouse_enabled);
  EXPECT_FALSE(_mrb_mouse_soft);
  mrb_mouse_cursor_logic();
  EXPECT_TRUE(calls.empty());
}

TEST_F(Cursor, EachTickBringsThePointerInLineWithWhatTheGameWants) {
  struct Case {
    bool showing, soft, wanted;
    std::vector<Call> calls;
    bool showing_after;
  };
  // Example, case 0: shown, not soft, not wanted gives one HIDE, and showing becomes false. With
  // the soft cursor on, showing follows the wish with no system call, because the soft cursor is
  // drawn instead.
  const Case cases[] = {
      {true, false, false, {HIDE}, false},
      {false, false, true, {SHOW}, true},
      {true, true, false, {}, false},
      {false, true, true, {}, true},
      {true, false, true, {}, true},
      {false, false, false, {}, false},
  };
  for (const Case &c : cases) {
    calls.clear();
    _mrb_mouse_showing = c.showing;
    _mrb_mouse_soft = c.soft;
    mrb_enable_mouse_cursor(c.wanted);
    mrb_mouse_cursor_logic();
    EXPECT_EQ(calls, c.calls) << "case " << (&c - cases);
    EXPECT_EQ(_mrb_mouse_showing, c.showing_after) << "case " << (&c - cases);
    calls.clear();
    mrb_mouse_cursor_logic();
    // A second tick finds the state already in line with the wish, so it makes no call.
    EXPECT_TRUE(calls.empty()) << "nothing more to do on the next tick";
  }
}

TEST_F(Cursor, TheSoftCursorTakesTheSystemPointersPlaceWhileShowing) {
  struct Case {
    bool showing, soft;
    std::vector<Call> calls;
  };
  // While the pointer is showing, turning the soft cursor on hides the system pointer and turning
  // it off shows it again. While the pointer is hidden, neither makes a call.
  const Case cases[] = {
      {true, true, {HIDE}},
      {true, false, {SHOW}},
      {false, true, {}},
      {false, false, {}},
  };
  for (const Case &c : cases) {
    calls.clear();
    _mrb_mouse_showing = c.showing;
    mrb_enable_soft_cursor(c.soft);
    EXPECT_EQ(_mrb_mouse_soft, c.soft);
    EXPECT_EQ(calls, c.calls) << "case " << (&c - cases);
  }
}

TEST_F(Cursor, TheRealSwitchWorksOnTheDisplay) {
  // Only the flag is checked; the real switch runs against the test framework's display.
  _mrb_show_system_cursor = real_;
  mrb_enable_mouse_cursor(false);
  mrb_mouse_cursor_logic();
  EXPECT_FALSE(_mrb_mouse_showing);
  mrb_enable_soft_cursor(true);
  mrb_enable_mouse_cursor(true);
  mrb_mouse_cursor_logic();
  EXPECT_TRUE(_mrb_mouse_showing);
}

TEST_F(Cursor, TheSoftCursorIsDrawnAtThePointerOnlyWhenWanted) {
  constexpr uint32_t RED = rgba(255, 0, 0, 255);
  constexpr uint32_t CLEAR = rgba(0, 0, 0, 0);
  ALLEGRO_BITMAP *image = q7f_test::make_solid_bitmap(17, 25, al_map_rgb(255, 0, 0));
  al_convert_bitmap(image);
  Q7F_BITMAP *cursor = q7f_encapsulate_bitmap(image);
  ASSERT_NE(cursor, nullptr);
  ALLEGRO_EVENT motion = q7f_test::mouse_motion(10, 20, 0, 0, 0, 0);
  // The motion goes through the framework, so the pointer position that mrb_render_cursor reads is
  // (10, 20).
  q7f_event_handler(&motion);
  q7f_select_input_view(q7f_default_view);

  struct Case {
    bool soft, wanted, drawn;
  };
  // The cursor is drawn only when it is both soft and wanted.
  constexpr Case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const Case &c : cases) {
    ALLEGRO_BITMAP *canvas = al_create_bitmap(64, 64);
    ALLEGRO_STATE state;
    // The target and transform are saved so each case draws on its own canvas and the previous
    // target comes back.
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_TRANSFORM);
    al_set_target_bitmap(canvas);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    _mrb_mouse_soft = c.soft;
    _mrb_mouse_enabled = c.wanted;
    mrb_render_cursor(cursor, -2, -2);
    // A null cursor must draw nothing and must not fail.
    mrb_render_cursor(nullptr, -2, -2);
    // 17 x 25 units from (8, 18).
    EXPECT_EQ(q7f_test::pixel_rgba(canvas, 8, 18), c.drawn ? RED : CLEAR);
    // The last drawn pixel is (8 + 17 - 1, 18 + 25 - 1) = (24, 42). The columns 25 and 7 and the
    // row 43 lie one past the right, left and bottom edges.
    EXPECT_EQ(q7f_test::pixel_rgba(canvas, 24, 42), c.drawn ? RED : CLEAR);
    EXPECT_EQ(q7f_test::pixel_rgba(canvas, 25, 30), CLEAR);
    EXPECT_EQ(q7f_test::pixel_rgba(canvas, 15, 43), CLEAR);
    EXPECT_EQ(q7f_test::pixel_rgba(canvas, 7, 30), CLEAR);
    al_restore_state(&state);
    al_destroy_bitmap(canvas);
  }
  q7f_destroy_bitmap(cursor);
}

}  // namespace
