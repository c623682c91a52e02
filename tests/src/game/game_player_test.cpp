// The player: collisions by kind, steering, the field's edges, the shield and
// the turning of the eyes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "q7f/core/view.h"
#include "src/game/game.h"
#include "src/main.h"
#include "support/game_fixture.h"

namespace {

using q7f_test::make_game_instance;
using q7f_test::still_ball;

constexpr float PI = std::numbers::pi_v<float>;

// A playing game with the player (red) at the centre and the given balls.
std::unique_ptr<APP_INSTANCE> game_with(std::initializer_list<MRB_BALL> balls, int lives = 3) {
  auto app = make_game_instance();
  MRB_GAME &game = app->game;
  // Appends at game.balls, so the balls take indexes 0, 1, … in the order given; the tests below
  // rely on ball[i] being the i-th ball listed.
  for (const MRB_BALL &ball : balls) game.ball[game.balls++] = ball;
  game.player = still_ball(0, 270, 220);
  game.game_state = MRB_GAME_PLAYING;
  game.lives = lives;
  game.speed_factor = 1.0f;
  game.speed_step = 0.125f;
  game.balls_left = 5;
  game.life_ticks = 500;
  return app;
}

TEST(PlayerCollisions, OutcomeDependsOnTheKindTouched) {
  struct Case {
    const char *name;
    int kind, lives;
    int expected_lives, expected_kind, expected_state, expected_combo;
    bool ball_active, player_active;
  };
  // Each touching ball sits 10 units right of the player. Only the own-colour case collects it
  // (combo 1, ball gone); other kinds cost a life. With one life left, the lives fall to 0, the
  // state becomes over and the player is deactivated.
  constexpr Case cases[] = {
      {"own colour is collected", 0, 3, 3, 0, MRB_GAME_PLAYING, 1, false, true},
      {"another colour costs a life and gives its colour", 2, 3, 2, 2, MRB_GAME_WAITING, 0, true, true},
      {"black costs a life and keeps the colour", 6, 3, 2, 0, MRB_GAME_WAITING, 0, true, true},
      {"the last life ends the game", 3, 1, 0, 0, MRB_GAME_OVER, 0, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The kind-4 ball at (40, 40) lies far from the player, so ball[0] is the only ball touched.
    auto app = game_with({still_ball(c.kind, 280, 220), still_ball(4, 40, 40)}, c.lives);
    mrb_game_check_player_collisions(app.get());
    const MRB_GAME &game = app->game;
    EXPECT_EQ(game.lives, c.expected_lives);
    EXPECT_EQ(game.player.kind, c.expected_kind);
    EXPECT_EQ(game.game_state, c.expected_state);
    EXPECT_EQ(game.combo, c.expected_combo);
    EXPECT_EQ(game.ball[0].active, c.ball_active);
    EXPECT_EQ(game.player.active, c.player_active);
    // life_lost is expected to be set exactly when the lives changed.
    EXPECT_EQ(game.life_lost, c.expected_lives != c.lives);
  }
}

TEST(PlayerCollisions, ACollectedBallPassesTheColourOnAndSpeedsTheLevelUp) {
  // Ball 0 is collected. Ball 1 is black and is passed over. Ball 2 (kind 3) is the first ball of
  // another colour, so it takes kind 0 and a highlight of 30, while ball 3 keeps kind 5. The speed
  // rises by one step, 1 + 0.125, and combo 1 is worth 1000.
  auto app = game_with({still_ball(0, 280, 220), still_ball(6, 40, 40), still_ball(3, 100, 40), still_ball(5, 100, 100)});
  mrb_game_check_player_collisions(app.get());
  const MRB_GAME &game = app->game;
  EXPECT_EQ(game.ball[2].kind, 0);  // the first coloured ball of another colour, not the black one
  EXPECT_EQ(game.ball[2].highlight, 30);
  EXPECT_EQ(game.ball[3].kind, 5);
  EXPECT_FLOAT_EQ(game.speed_factor, 1.125f);
  EXPECT_EQ(game.combo_points, 1000);
  int splash = 0;
  // Counts the active particles across the whole pool; the collection's splash is expected to
  // account for 128 of them.
  for (const MRB_PARTICLE &particle : app->particle) splash += particle.active;
  EXPECT_EQ(splash, 128);
}

TEST(PlayerCollisions, BallsBeforeTheKillerAreCollectedAndTheRestUntested) {
  // The balls lie 5 units right, left, below and above, in that order. Checking follows array
  // order: balls 0 and 1 are collected for combo 2, and the black ball 2 then kills, so ball 3 is
  // never tested and stays active.
  auto app = game_with({still_ball(0, 275, 220), still_ball(0, 265, 220), still_ball(MRB_KIND_BLACK, 270, 225),
                        still_ball(0, 270, 215)});
  mrb_game_check_player_collisions(app.get());
  const MRB_GAME &game = app->game;
  EXPECT_FALSE(game.ball[0].active);
  EXPECT_FALSE(game.ball[1].active);
  EXPECT_TRUE(game.ball[3].active);
  // Two collected, banked by the death: 2250.
  EXPECT_EQ(game.score, 2250);
  EXPECT_EQ(game.combo, 0);
  EXPECT_EQ(game.lives, 2);
}

TEST(PlayerCollisions, AnInactivePlayerTouchesNothing) {
  auto app = game_with({still_ball(1, 270, 220)});
  // With the player inactive, a kind-1 ball right on its centre costs no life.
  app->game.player.active = false;
  mrb_game_check_player_collisions(app.get());
  EXPECT_EQ(app->game.lives, 3);
}

TEST(Shield, OpensAtTheStartAndClosesAfter53Ticks) {
  auto app = game_with({});
  app->control_mode = MRB_CONTROL_KEYS;
  app->game.shield_pending = true;
  // The shield opens where the player stands before the move, so shield_x stays 5 while the player
  // is pulled in to 16.
  app->game.player.x = 5;  // beyond the edge: the shield opens there, the player is kept on the field
  mrb_game_move_player(app.get());
  EXPECT_TRUE(app->game.shield);
  EXPECT_FLOAT_EQ(app->game.shield_x, 5);
  EXPECT_FLOAT_EQ(app->game.shield_radius, 17);
  EXPECT_FLOAT_EQ(app->game.player.x, 16);
  int ticks = 0;
  // The 1000 bound ends the loop even if the shield never closes, so the test fails instead of
  // hanging.
  while (app->game.shield && ticks < 1000) {
    mrb_game_shield_logic(app.get());
    ticks++;
  }
  EXPECT_EQ(ticks, 53);
}

TEST(Steering, MovesThePlayerByTheInputOfItsMode) {
  struct Case {
    const char *name;
    int control_mode, touch_index;
    float move_x, move_y, pointer_dx, pointer_dy, sensitivity;
    float x, y;
  };
  // Keys move 4 units per unit of input: right gives 270 + 4, and the unit diagonal gives 4 *
  // 0.7071 = 2.828 on each axis. Touch adds the pointer's delta: 10, -4 moves to (280, 216), and
  // sensitivity 2 doubles it to (290, 212), so a sensitivity of 0 leaves the delta as it is.
  // Without a finger, or in no control mode, nothing moves.
  constexpr Case cases[] = {
      {"keys, right", MRB_CONTROL_KEYS, 0, 1, 0, 0, 0, 0, 274, 220},
      {"keys, diagonal of length one", MRB_CONTROL_KEYS, 0, 0.70710678f, -0.70710678f, 0, 0, 0, 272.828427f, 217.171573f},
      {"finger drag", MRB_CONTROL_TOUCH, 1, 0, 0, 10, -4, 0, 280, 216},
      {"finger drag with sensitivity", MRB_CONTROL_TOUCH, 1, 0, 0, 10, -4, 2, 290, 212},
      {"touch mode without a finger", MRB_CONTROL_TOUCH, -1, 0, 0, 10, -4, 0, 270, 220},
      {"no input yet", MRB_CONTROL_NONE, -1, 1, 1, 0, 0, 0, 270, 220},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto app = game_with({});
    app->control_mode = c.control_mode;
    app->touch_index = c.touch_index;
    app->input.move_x = c.move_x;
    app->input.move_y = c.move_y;
    app->old_pointer_x = 100;
    app->old_pointer_y = 100;
    app->pointer_x = 100 + c.pointer_dx;
    app->pointer_y = 100 + c.pointer_dy;
    app->mouse_sensitivity = c.sensitivity;
    mrb_game_move_player(app.get());
    EXPECT_NEAR(app->game.player.x, c.x, 1e-4);
    EXPECT_NEAR(app->game.player.y, c.y, 1e-4);
  }
}

TEST(Steering, AWindowScaledToNothingLeavesThePlayerWhereItIs) {
  auto app = game_with({});
  Q7F_VIEW view{};
  view.scale_x = view.scale_y = 0;  // a minimised window
  // view lives on this stack frame, so main_view is reset to null before the app outlives it.
  app->main_view = &view;
  app->control_mode = MRB_CONTROL_MOUSE;
  app->mouse_sensitivity = 1.5f;
  mrb_game_move_player(app.get());
  app->main_view = nullptr;
  EXPECT_FLOAT_EQ(app->game.player.x, 270);
  EXPECT_FLOAT_EQ(app->game.player.y, 220);
}

TEST(Steering, ANonFinitePointerNeverMovesThePlayer) {
  auto app = game_with({});
  app->control_mode = MRB_CONTROL_TOUCH;
  app->touch_index = 1;
  // INFINITY - 0 gives an infinite delta, yet the position stays 270 and the facing angle stays
  // finite.
  app->pointer_x = INFINITY;
  app->old_pointer_x = 0;
  mrb_game_move_player(app.get());
  EXPECT_FLOAT_EQ(app->game.player.x, 270);
  EXPECT_TRUE(std::isfinite(app->game.player.angle));
}

TEST(Turning, FollowsTheMotionAtTheRulesRate) {
  struct Case {
    const char *name;
    float facing, dx, dy, expected;
  };
  // The target is the direction back to the old position.
  const Case cases[] = {
      {"a fast move snaps at once", 0, -30, 0, 0},
      {"a fast move the other way snaps", 0, 30, 0, PI},
      {"creeping turns by pi / 23", 0, 0, -1, PI / 23},
      {"creeping the other way turns the other way", 0, 0, 1, -PI / 23},
      {"fine turning when nearly aligned", PI / 2 - 0.2f, 0, -0.5f, PI / 2 - 0.2f + PI / (23.5f * 23.5f / 5)},
      {"within one step snaps to the target", PI / 2 - 0.01f, 0, -10, PI / 2},
      {"the short way across pi", 3.0f, 1, 0.2f, 3.0f + PI / (24 - std::hypot(1.0f, 0.2f))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    float turned = mrb_game_turn_player(c.facing, 100, 100, 100 + c.dx, 100 + c.dy);
    // Expected values beyond pi are taken down by 2 pi, because the last case shows turn_player
    // returns the wrapped angle.
    float expected = c.expected > PI ? c.expected - 2 * PI : c.expected;
    EXPECT_NEAR(turned, expected, 1e-5);
  }
}

}  // namespace
