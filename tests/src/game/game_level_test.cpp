// Levels and balls: the layout of a level, the custom rules, the drop of the
// player, the edge bounce and the shield's push, and the overlap marks.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <cmath>
#include <string>

#include "q7f/core/rng.h"
#include "src/game/game.h"
#include "src/main.h"
#include "support/game_fixture.h"

namespace {

using q7f_test::make_game_instance;
using q7f_test::still_ball;

// Counts the balls whose being black matches the flag: true counts the black balls, false counts
// every other kind.
int count_kind(const MRB_GAME &game, bool black) {
  int n = 0;
  for (int i = 0; i < game.balls; i++) n += (game.ball[i].kind == MRB_KIND_BLACK) == black;
  return n;
}

TEST(LevelLayout, HoldsTheBallCountsOfItsLevel) {
  struct Case {
    int level, coloured, black;
  };
  // Coloured balls grow by four a level from 16 and stop at 256 from level 60; black balls keep
  // their own count, which is none from level 60 on.
  constexpr Case cases[] = {{0, 16, 2}, {1, 20, 2}, {9, 52, 6}, {10, 56, 7}, {59, 252, 4}, {60, 256, 0}, {500, 256, 0}};
  auto app = make_game_instance();
  for (const Case &c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    // Reseeding before each level makes its layout depend only on the level and seed 7.
    q7f_srand(&app->game_rng, 7);
    mrb_game_setup_level(app.get(), c.level);
    const MRB_GAME &game = app->game;
    EXPECT_EQ(count_kind(game, false), c.coloured);
    EXPECT_EQ(count_kind(game, true), c.black);
    EXPECT_EQ(game.level, c.level);
    // The speed step is 2 divided by 4 × level + 16, which keeps growing past the 256-ball cap:
    // 2/16 at level 0 and 2/2016 at level 500.
    EXPECT_FLOAT_EQ(game.speed_step, 2.0f / (4 * c.level + 16));
    EXPECT_EQ(game.game_state, MRB_GAME_WAITING);
    EXPECT_TRUE(game.show_level);
  }
}

TEST(LevelLayout, CyclesColoursFromRedAndPlacesBallsInsideTheField) {
  auto app = make_game_instance();
  q7f_srand(&app->game_rng, 99);
  mrb_game_setup_level(app.get(), 9);
  const MRB_GAME &game = app->game;
  for (int i = 0; i < game.balls; i++) {
    SCOPED_TRACE("ball " + std::to_string(i));
    const MRB_BALL &ball = game.ball[i];
    if (ball.kind != MRB_KIND_BLACK) {
      // A coloured ball's kind is its index modulo 6, so the six colours repeat from kind 0.
      EXPECT_EQ(ball.kind, i % 6);
    }
    EXPECT_TRUE(ball.active);
    EXPECT_GE(ball.x - ball.radius, 0);
    EXPECT_LT(ball.x + ball.radius, 540);
    EXPECT_GE(ball.y - ball.radius, 0);
    EXPECT_LT(ball.y + ball.radius, 440);
    // Speeds fall in [0.25, 1), and vx and vy point along the angle with that speed as their
    // length.
    EXPECT_GE(ball.speed, 0.25f);
    EXPECT_LT(ball.speed, 1.0f);
    EXPECT_NEAR(std::hypot(ball.vx, ball.vy), ball.speed, 1e-4);
    // Every ball of the player's colour starts with its ring zooming in.
    EXPECT_EQ(ball.highlight, ball.kind == game.player.kind ? 30 : 0);
  }
}

// Two instances started from the same seed must place every ball and pick the player's colour
// identically.
TEST(LevelLayout, TheSameSeedLaysOutTheSameLevel) {
  auto first = make_game_instance(), second = make_game_instance();
  q7f_test::start_seeded_game(first.get(), 1234, MRB_MODE_NORMAL);
  q7f_test::start_seeded_game(second.get(), 1234, MRB_MODE_NORMAL);
  for (int i = 0; i < first->game.balls; i++) {
    EXPECT_EQ(first->game.ball[i].x, second->game.ball[i].x);
    EXPECT_EQ(first->game.ball[i].angle, second->game.ball[i].angle);
  }
  EXPECT_EQ(first->game.player.kind, second->game.player.kind);
}

TEST(NewGame, StartsWithTheModesLivesAndThresholds) {
  struct Case {
    int mode, start_lives, lives, next_extra_life;
  };
  // A start_lives of 0 takes the mode's lives, 3 for normal and 5 for easy, and any other value
  // replaces them; only easy sets an extra-life threshold, 75000.
  constexpr Case cases[] = {
      {MRB_MODE_NORMAL, 0, 3, 0}, {MRB_MODE_EASY, 0, 5, 75000}, {MRB_MODE_NORMAL, 7, 7, 0}, {MRB_MODE_EASY, 1, 1, 75000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", start_lives " + std::to_string(c.start_lives));
    auto app = make_game_instance();
    app->game.start_lives = c.start_lives;
    q7f_test::start_seeded_game(app.get(), 1, c.mode);
    EXPECT_EQ(app->game.lives, c.lives);
    EXPECT_EQ(app->game.level_start_lives, c.lives);
    EXPECT_EQ(app->game.next_extra_life, c.next_extra_life);
    EXPECT_EQ(app->game.score, 0);
    EXPECT_EQ(app->state, MRB_STATE_GAME);
  }
}

TEST(CustomRules, AreHeldToTheirLimitsAndJunkIsIgnored) {
  struct Case {
    const char *speed, *level, *lives;
    float speed_multiplier;
    int start_level, start_lives;
    bool custom;
  };
  // The cases set these limits: speed is held to [0.1, 10], the start level to at most 100000 with
  // 0 or below rejected, and lives to [0, 99]. custom_rules turns on when a value is taken, and an
  // unreadable speed alone leaves it off.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, 1.0f, 0, 0, false},
      {"1.5", "3", "4", 1.5f, 3, 4, true},
      {nullptr, "0", nullptr, 1.0f, 0, 0, false},
      {nullptr, "-4", nullptr, 1.0f, 0, 0, false},  // would divide by zero
      {nullptr, "99999999", nullptr, 1.0f, 100000, 0, true},
      {nullptr, "99999999999", nullptr, 1.0f, 0, 0, false},  // too big to read at all
      {nullptr, nullptr, "0", 1.0f, 0, 0, true},  // the mode's default
      {nullptr, nullptr, "-3", 1.0f, 0, 0, true},
      {nullptr, nullptr, "1000", 1.0f, 0, 99, true},
      {"nan", nullptr, nullptr, 1.0f, 0, 0, false},
      {"inf", nullptr, nullptr, 1.0f, 0, 0, false},
      {"fast", "two", "many", 1.0f, 0, 0, true},  // a present "start_lives" reads as 0
      {"fast", nullptr, nullptr, 1.0f, 0, 0, false},
      {"1e9", nullptr, nullptr, 10.0f, 0, 0, true},
      {"-2", nullptr, nullptr, 0.1f, 0, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.speed ? c.speed : "-") + " / " + (c.level ? c.level : "-") + " / " +
                 (c.lives ? c.lives : "-"));
    ALLEGRO_CONFIG *config = al_create_config();
    if (c.speed) al_set_config_value(config, "Game Data", "speed_multiplier", c.speed);
    if (c.level) al_set_config_value(config, "Game Data", "start_level", c.level);
    if (c.lives) al_set_config_value(config, "Game Data", "start_lives", c.lives);
    MRB_GAME game{};
    // The rules come from the Game Data section of a bare config, so nothing else affects the
    // result.
    mrb_game_read_custom_rules(&game, config);
    EXPECT_FLOAT_EQ(game.speed_multiplier, c.speed_multiplier);
    EXPECT_EQ(game.start_level, c.start_level);
    EXPECT_EQ(game.start_lives, c.start_lives);
    EXPECT_EQ(game.custom_rules, c.custom);
    al_destroy_config(config);
  }
}

TEST(EdgeBounce, TurnsBackInsideAndNeverJittersBeyond) {
  struct Case {
    const char *name;
    float p, v, expected;
  };
  // A field 540 wide; radius 16.
  constexpr Case cases[] = {
      {"inside, moving left", 100, -1, -1},
      {"inside, moving right", 100, 1, 1},
      {"just crossed the left edge", 15, -1, 1},
      {"just crossed the right edge", 525, 1, -1},
      {"on the right edge exactly", 524, 1, -1},
      {"beyond the left edge, heading in", -40, 1, 1},
      {"beyond the left edge, heading out", -40, -1, 1},
      {"beyond the right edge, heading in", 600, -1, -1},
      {"beyond the right edge, heading out", 600, 1, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A ball whose edge has reached the field's edge, or gone past it, gets its velocity pointed
    // inward whatever its sign: 15 - 16 < 0 turns -1 into 1, and 524 + 16 = 540 already counts as
    // out, turning 1 into -1.
    EXPECT_EQ(mrb_bounce_velocity(c.p, c.v, 16, 540), c.expected);
  }
}

TEST(EdgeBounce, ABallPushedBeyondEveryEdgeComesBack) {
  struct Case {
    float x, y, vx, vy;
  };
  // Each ball starts outside one edge and heads in; after 200 ticks at speed factor 1, it must be
  // back inside to within one pixel.
  constexpr Case cases[] = {{-30, 200, 0.5f, 0}, {580, 200, -0.5f, 0}, {270, -30, 0, 0.5f}, {270, 480, 0, -0.5f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    auto app = make_game_instance();
    app->game.speed_factor = 1.0f;
    app->game.balls = 1;
    app->game.ball[0] = still_ball(0, c.x, c.y);
    app->game.ball[0].vx = c.vx;
    app->game.ball[0].vy = c.vy;
    for (int tick = 0; tick < 200; tick++) mrb_game_move_ball(app.get(), 0);
    const MRB_BALL &ball = app->game.ball[0];
    EXPECT_GE(ball.x - ball.radius, -1);
    EXPECT_LE(ball.x + ball.radius, 541);
    EXPECT_GE(ball.y - ball.radius, -1);
    EXPECT_LE(ball.y + ball.radius, 441);
  }
}

// The ball's centre is 30 from the shield's centre, inside its radius of 40; one move puts it at
// 40 + 16 = 56 from the centre, x = 256, and turns its velocity straight out along x at its speed
// of 0.5.
TEST(Shield, PushesABallToItsRimAndStraightOut) {
  auto app = make_game_instance();
  MRB_GAME &game = app->game;
  game.speed_factor = 1.0f;
  game.shield = true;
  game.shield_x = 200;
  game.shield_y = 200;
  game.shield_radius = 40;
  game.balls = 1;
  game.ball[0] = still_ball(1, 230, 200);
  game.ball[0].speed = 0.5f;
  game.ball[0].angle = 2.0f;
  mrb_game_move_ball(app.get(), 0);
  EXPECT_FLOAT_EQ(game.ball[0].x, 256);
  EXPECT_NEAR(game.ball[0].y, 200, 1e-4);
  EXPECT_FLOAT_EQ(game.ball[0].vx, 0.5f);
  EXPECT_NEAR(game.ball[0].vy, 0, 1e-6);
  EXPECT_FLOAT_EQ(game.ball[0].angle, 2.0f);  // the angle is kept
}

// The player is dropped at the field's centre (270, 220); balls 30 and 40 away are sent straight
// away from it at their full speed, while the ball 130 away keeps its velocity.
TEST(DropPlayer, SendsBallsNearTheCentreAwayAndWaits) {
  auto app = make_game_instance();
  MRB_GAME &game = app->game;
  game.balls = 3;
  game.ball[0] = still_ball(1, 300, 220);  // 30 to the right
  game.ball[1] = still_ball(2, 270, 180);  // 40 above
  game.ball[2] = still_ball(3, 400, 220);  // far
  for (int i = 0; i < 3; i++) game.ball[i].speed = 1.0f;
  game.ball[2].vx = 0.25f;
  game.combo = 4;
  mrb_game_drop_player(app.get(), 4);
  EXPECT_FLOAT_EQ(game.ball[0].vx, 1.0f);
  EXPECT_NEAR(game.ball[1].vy, -1.0f, 1e-6);
  EXPECT_FLOAT_EQ(game.ball[2].vx, 0.25f);
  EXPECT_EQ(game.player.kind, 4);
  EXPECT_FLOAT_EQ(game.player.x, 270);
  EXPECT_FLOAT_EQ(game.player.y, 220);
  EXPECT_EQ(game.combo, 0);
  EXPECT_EQ(game.game_state, MRB_GAME_WAITING);
}

TEST(BallsCollide, NeedsBothActiveAndCentresCloserThanTwoRadii) {
  struct Case {
    const char *name;
    float bx, by;
    bool b_active, expected;
  };
  // still_ball gives radius 16, so two radii is 32: 31 along x collides and 32 does not, while
  // (23, 23) is about 32.5 apart and (20, 20) about 28.3.
  constexpr Case cases[] = {
      {"touching along x", 131, 100, true, true}, {"exactly two radii apart", 132, 100, true, false},
      {"diagonal, inside the box but apart", 123, 123, true, false}, {"diagonal, close", 120, 120, true, true},
      {"inactive", 110, 100, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MRB_BALL a = still_ball(0, 100, 100), b = still_ball(1, c.bx, c.by);
    b.active = c.b_active;
    EXPECT_EQ(balls_collide(&a, &b), c.expected);
    // The check must give the same answer in either order.
    EXPECT_EQ(balls_collide(&b, &a), c.expected);
  }
}

TEST(MoveBalls, MarksOverlapsOfOtherKindsOnlyAndCountsColouredBalls) {
  auto app = make_game_instance();
  q7f_test::start_seeded_game(app.get(), 42, MRB_MODE_NORMAL);
  MRB_GAME &game = app->game;
  // Level 60 holds 256 coloured balls and no black ones; with ball 5 turned off, the count
  // returned is 255, so inactive balls are left out of it.
  mrb_game_setup_level(app.get(), 60);
  game.ball[5].active = false;
  for (int tick = 0; tick < 30; tick++) {
    int count = mrb_game_move_balls(app.get());
    EXPECT_EQ(count, 255);
    // Against the plain rule: every pair of other kinds.
    for (int i = 0; i < game.balls; i++) {
      bool expected = false;
      for (int j = 0; j < game.balls; j++) {
        // balls_collide already requires both balls to be active, so an inactive ball is never
        // expected to be marked.
        if (j != i && game.ball[j].kind != game.ball[i].kind && balls_collide(&game.ball[i], &game.ball[j])) {
          expected = true;
        }
      }
      ASSERT_EQ(game.ball[i].overlap, expected) << "ball " << i << ", tick " << tick;
    }
  }
}

}  // namespace
