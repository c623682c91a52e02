// The pointer source: which device steers after what happened, the motion
// the mouse brings when it takes over, and where the player goes in the
// ticks around a take-over.
#include "src/game/pointer.h"

#include <gtest/gtest.h>

#include "q7f/loop.h"
#include "q7f/input/mouse.h"
#include "q7f/core/view.h"
#include "src/game/game.h"
#include "src/main.h"
#include "support/events.h"
#include "support/framework.h"

namespace {

class PointerSource : public q7f_test::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // The view is destroyed in TearDown, so each test gets a fresh one.
    app_.main_view = q7f_create_view(0, 0, 540, 520, 270, 260, 0);
  }
  void TearDown() override {
    q7f_destroy_view(app_.main_view);
    FrameworkTest::TearDown();
  }
  // A game being played, the player at rest at (200, 150).
  void start_playing(int control_mode, float sensitivity) {
    app_.state = MRB_STATE_GAME;
    app_.game.game_state = MRB_GAME_PLAYING;
    app_.game.player.active = true;
    app_.game.player.radius = 10;
    // The pointer and its old position start on the player, so the first tick sees no motion.
    app_.game.player.x = app_.pointer_x = app_.old_pointer_x = 200;
    app_.game.player.y = app_.pointer_y = app_.old_pointer_y = 150;
    app_.control_mode = control_mode;
    app_.mouse_sensitivity = sensitivity;
  }
  // A mouse motion as the program hands it on: framework, then pointer source.
  void move_mouse(int x, int y, int dx, int dy) {
    ALLEGRO_EVENT motion = q7f_test::mouse_motion(x, y, dx, dy, 0, al_get_time());
    q7f_event_handler(&motion);
    mrb_pointer_event(&app_, &motion);
  }
  // The steering part of a game tick.
  void tick() {
    mrb_choose_pointer_source(&app_);
    mrb_game_move_player(&app_);
  }
  // Value-initialized, so every field not set by a test starts at zero.
  APP_INSTANCE app_{};
};

// Absolute steering follows the pointer, relative steering its motion.
constexpr float SENSITIVITIES[] = {0.0f, 1.5f};

// In key mode, a mouse motion of (40, -30) to (300, 200) only sets mouse_moved. Choosing the
// source then switches to the mouse, takes its absolute position and empties the stored relative
// motion.
TEST_F(PointerSource, TheMouseTakesOverWithoutItsEarlierMotion) {
  app_.control_mode = MRB_CONTROL_KEYS;
  ALLEGRO_EVENT motion = q7f_test::mouse_motion(300, 200, 40, -30, 0, al_get_time());
  q7f_event_handler(&motion);
  mrb_pointer_event(&app_, &motion);
  ASSERT_TRUE(app_.mouse_moved);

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
  // A key press (move_x non-zero) wins even over a moved mouse. When nothing happened, the mode is
  // left as it was.
  constexpr Case cases[] = {
      {"keys win over a moved mouse", 1, true, false, MRB_CONTROL_KEYS},
      {"a moved mouse", 0, true, false, MRB_CONTROL_MOUSE},
      {"a touch", 0, false, true, MRB_CONTROL_TOUCH},
      {"nothing keeps the mode", 0, false, false, MRB_CONTROL_NONE},
  };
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

TEST_F(PointerSource, TheMouseTakingOverInPlayLeavesThePlayerWhereItIs) {
  // Each case runs once with sensitivity 0, where steering follows the pointer, and once with 1.5,
  // where it follows the pointer's motion.
  for (float sensitivity : SENSITIVITIES) {
    SCOPED_TRACE(sensitivity);
    start_playing(MRB_CONTROL_KEYS, sensitivity);
    move_mouse(400, 300, 40, -30);
    tick();
    EXPECT_EQ(app_.control_mode, MRB_CONTROL_MOUSE);
    // The take-over starts a warp grace period and brings the pointer to the player, so neither
    // steering style makes the player jump.
    EXPECT_EQ(app_.warp_grace, MRB_WARP_GRACE_TICKS);
    EXPECT_NEAR(app_.pointer_x, 200, 1) << "the pointer was brought to the player";
    EXPECT_NEAR(app_.pointer_y, 150, 1);
    EXPECT_NEAR(app_.game.player.x, 200, 1) << "no jump on the first tick";
    EXPECT_NEAR(app_.game.player.y, 150, 1);

    // The next motion steers from there.
    move_mouse(210, 150, 10, 0);
    tick();
    // With sensitivity, the 10-pixel motion is scaled by the view and the sensitivity; if scale_x
    // were 1, that gives 200 + 15 = 215. Without sensitivity, the player goes to the pointer at
    // 210.
    float expected = sensitivity > 0 ? 200 + 10 / q7f_current_view->scale_x * sensitivity : 210;
    EXPECT_NEAR(app_.game.player.x, expected, 1);
    EXPECT_NEAR(app_.game.player.y, 150, 1);
  }
}

TEST_F(PointerSource, TheKeysTakingOverIgnoreWhereTheMouseWent) {
  for (float sensitivity : SENSITIVITIES) {
    SCOPED_TRACE(sensitivity);
    start_playing(MRB_CONTROL_MOUSE, sensitivity);
    move_mouse(400, 300, 200, 150);
    app_.input.move_x = 1;
    tick();
    EXPECT_EQ(app_.control_mode, MRB_CONTROL_KEYS);
    EXPECT_FLOAT_EQ(app_.pointer_x, 200) << "the mouse position was not read";
    EXPECT_FLOAT_EQ(app_.pointer_y, 150);
    // One tick of a held key moves the player 4 units, from 200 to 204; the mouse at 400 plays no
    // part.
    EXPECT_NEAR(app_.game.player.x, 204, 1e-3) << "one key step, not to the mouse";
    EXPECT_NEAR(app_.game.player.y, 150, 1e-3);

    app_.input.move_x = 0;
    tick();
    EXPECT_EQ(app_.control_mode, MRB_CONTROL_KEYS);
    EXPECT_NEAR(app_.game.player.x, 204, 1e-3) << "released keys leave the player still";
    EXPECT_NEAR(app_.game.player.y, 150, 1e-3);
    int dx = 0, dy = 0;
    // Empties the mouse motion so the next sensitivity pass starts with none.
    q7f_get_mouse_mickeys(&dx, &dy, nullptr);  // the motion is not for the next case
  }
}

}  // namespace
