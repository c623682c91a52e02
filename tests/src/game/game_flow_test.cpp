// The flow of a game: whole levels played in-process by a scripted steering
// policy, the level clear, pausing and game over.
#include <gtest/gtest.h>

#include <cmath>

#include "src/game/game.h"
#include "src/main.h"
#include "support/game_fixture.h"

namespace {

using q7f_test::game_tick;
using q7f_test::make_game_instance;
using q7f_test::start_seeded_game;

// Starts every wait at once and chases the nearest ball of the player's
// colour with the keys.
void steer_to_nearest_own_ball(APP_INSTANCE *app) {
  MRB_GAME &game = app->game;
  app->input.move_x = app->input.move_y = 0;
  if (game.game_state == MRB_GAME_WAITING) {
    app->input.button = true;
    return;
  }
  const MRB_BALL *nearest = nullptr;
  float best = INFINITY;
  for (int i = 0; i < game.balls; i++) {
    const MRB_BALL &ball = game.ball[i];
    float d = std::hypot(ball.x - game.player.x, ball.y - game.player.y);
    if (ball.active && ball.kind == game.player.kind && d < best) {
      best = d;
      nearest = &ball;
    }
  }
  if (!nearest || best < 1) return;
  app->input.move_x = (nearest->x - game.player.x) / best;
  app->input.move_y = (nearest->y - game.player.y) / best;
}

struct Outcome {
  int score, level, lives, ticks, level_0_cleared_at;
};

// Plays from a seed until the third level is reached or the game ends.
Outcome play(uint32_t seed) {
  auto app = make_game_instance();
  app->game.start_lives = 99;
  app->game.custom_rules = true;
  start_seeded_game(app.get(), seed, MRB_MODE_NORMAL);
  Outcome outcome{0, 0, 0, 0, -1};
  constexpr int TICK_LIMIT = 60 * 60 * 10;
  for (int tick = 1; tick <= TICK_LIMIT && app->game.level < 3 && app->state == MRB_STATE_GAME; tick++) {
    steer_to_nearest_own_ball(app.get());
    game_tick(app.get());
    if (app->game.level == 1 && outcome.level_0_cleared_at < 0) outcome.level_0_cleared_at = tick;
    outcome.ticks = tick;
  }
  outcome.score = app->game.score;
  outcome.level = app->game.level;
  outcome.lives = app->game.lives;
  return outcome;
}

TEST(WholeLevels, TheSameSeedAndInputPlayTheSameGame) {
  Outcome first = play(20261216), second = play(20261216);
  EXPECT_EQ(first.score, second.score);
  EXPECT_EQ(first.level, second.level);
  EXPECT_EQ(first.lives, second.lives);
  EXPECT_EQ(first.ticks, second.ticks);
  EXPECT_EQ(first.level, 3);
  // The chase clears the first level at this tick on every run.
  EXPECT_EQ(first.level_0_cleared_at, 740) << "score " << first.score << " lives " << first.lives << " ticks "
                                         << first.ticks;
}

TEST(LevelClear, ComesOnTheTickAfterTheLastBallAndBurstsTheBlackOnes) {
  auto app = make_game_instance();
  start_seeded_game(app.get(), 5, MRB_MODE_NORMAL);
  MRB_GAME &game = app->game;
  game.game_state = MRB_GAME_PLAYING;
  // Every coloured ball gone but one of the player's colour, under the player.
  for (int i = 0; i < game.balls; i++) {
    MRB_BALL &ball = game.ball[i];
    if (ball.kind != MRB_KIND_BLACK) ball.active = false;
    ball.x = 40 + 30 * i;  // clear of the player
    ball.y = 40;
    ball.vx = ball.vy = 0;
  }
  game.ball[0] = q7f_test::still_ball(game.player.kind, game.player.x, game.player.y);
  game.ball[0].speed = 0;
  mrb_gameplay_logic(app.get());
  EXPECT_EQ(game.level, 0);
  EXPECT_EQ(game.combo_points, 1000);
  mrb_gameplay_logic(app.get());
  EXPECT_EQ(game.level, 1);
  EXPECT_EQ(game.score, 1000);
  EXPECT_EQ(game.game_state, MRB_GAME_WAITING);
  EXPECT_EQ(game.balls, 22);
  int splashes = 0;
  for (const MRB_PARTICLE &particle : app->particle) splashes += particle.active;
  EXPECT_EQ(splashes, 128 * 3);  // the collected ball and the two black ones
}

TEST(Flow, AButtonPausesPlayAndResumingReturnsToIt) {
  auto app = make_game_instance();
  start_seeded_game(app.get(), 5, MRB_MODE_NORMAL);
  app->input.button = true;
  game_tick(app.get());
  EXPECT_EQ(app->game.game_state, MRB_GAME_PLAYING);
  EXPECT_FALSE(app->input.button);
  app->input.button = true;
  game_tick(app.get());
  EXPECT_EQ(app->game.game_state, MRB_GAME_PAUSED);
  float x = app->game.ball[0].x;
  game_tick(app.get());
  EXPECT_EQ(app->game.ball[0].x, x);  // nothing moves while paused
  mrb_game_resume(app.get());
  EXPECT_EQ(app->game.game_state, MRB_GAME_PLAYING);
}

TEST(Flow, GameOverWaitsForTheLastParticleThenLeavesForTheMenus) {
  auto app = make_game_instance();
  start_seeded_game(app.get(), 5, MRB_MODE_NORMAL);
  MRB_GAME &game = app->game;
  game.game_state = MRB_GAME_PLAYING;
  game.lives = 1;
  game.ball[0] = q7f_test::still_ball(MRB_KIND_BLACK, game.player.x, game.player.y);
  mrb_gameplay_logic(app.get());
  ASSERT_EQ(game.game_state, MRB_GAME_OVER);
  float x = game.ball[1].x;
  int ticks = 0;
  while (app->state == MRB_STATE_GAME && ticks < 100) {
    game_tick(app.get());
    ticks++;
  }
  EXPECT_EQ(app->state, MRB_STATE_MENUS);
  EXPECT_GT(ticks, 5);
  EXPECT_LE(ticks, 31);
  EXPECT_EQ(game.ball[1].x, x);
}

}  // namespace
