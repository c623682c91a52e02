// The flow of a game: whole levels played in-process by a scripted steering
// policy, the level clear, pausing, game over and the best score kept in the
// user data.
#include <allegro5/allegro_memfile.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "q7f/q7f.h"
#include "src/game/game.h"
#include "src/game/leaderboard.h"
#include "src/main.h"
#include "support/framework.h"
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

class GameEnd : public q7f_test::FrameworkTest {};

TEST_F(GameEnd, KeepsTheBestScoreEncodedAsAnUnsignedNumber) {
  struct Case {
    const char *name;
    const char *stored;  // null: no best score yet
    int score, level;
    const char *expected_score, *expected_level, *expected_uploaded;
  };
  // 60,000,000 encodes above 2^31.
  const Case cases[] = {
      {"a first score", nullptr, 12250, 2, "462407", "3", "false"},
      {"a score above 2^31 encoded", nullptr, 60000000, 9, "2220009157", "10", "false"},
      {"a better stored score stays", "2220009157", 1000, 0, "2220009157", "7", nullptr},
      {"a stored number with junk after it is replaced", "46157junk", 500, 0, "27657", "1", "false"},
      {"a mangled stored score is replaced", "12345x", 1000, 0, "46157", "1", "false"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    al_remove_config_key(q7f_user_data, "Game Data", "Score Uploaded");
    al_set_config_value(q7f_user_data, "Game Data", "High Score Level", "7");
    if (c.stored) {
      al_set_config_value(q7f_user_data, "Game Data", "High Score", c.stored);
    } else {
      al_remove_config_key(q7f_user_data, "Game Data", "High Score");
    }
    auto app = make_game_instance();
    app->game.play_mode = MRB_MODE_NORMAL;
    app->game.score = c.score;
    app->game.level = c.level;
    app->game.high_score[MRB_MODE_NORMAL] =
        c.stored && mrb_verify_leaderboard_score(static_cast<unsigned>(std::stoul(c.stored)))
            ? static_cast<unsigned>(mrb_leaderboard_unobfuscate_score(static_cast<unsigned>(std::stoul(c.stored))))
            : static_cast<unsigned>(c.score);
    mrb_game_exit(app.get(), false);
    EXPECT_STREQ(al_get_config_value(q7f_user_data, "Game Data", "High Score"), c.expected_score);
    EXPECT_STREQ(al_get_config_value(q7f_user_data, "Game Data", "High Score Level"), c.expected_level);
    EXPECT_STREQ(al_get_config_value(q7f_user_data, "Game Data", "Score Uploaded"), c.expected_uploaded);
    EXPECT_EQ(app->state, MRB_STATE_MENUS);
    // What was written reads back as the score through the check.
    unsigned long value = std::stoul(al_get_config_value(q7f_user_data, "Game Data", "High Score"));
    EXPECT_TRUE(mrb_verify_leaderboard_score(static_cast<unsigned>(value)));
  }
  std::string saved = q7f_test::read_file(q7f_user_data_filename);
  EXPECT_NE(saved.find("High Score=46157"), std::string::npos) << saved;
}

// A best made under custom rules is kept under keys of its own, leaving the
// genuine best and its upload mark as they were (a genuine best still waiting
// to be sent is sent later); a game of a demo, recorded or played, leaves
// every best and mark alone. The session's best that the title shows is then
// the genuine one, not the score the game reached.
TEST_F(GameEnd, CustomRulesKeepTheirOwnBestAndDemosKeepNothing) {
  struct Case {
    const char *name;
    bool custom_rules, demo;
    const char *uploaded_before;  // null: no mark
    const char *custom_before;    // null: no custom best yet
    const char *expected_score, *expected_uploaded, *expected_custom;
    unsigned expected_best;  // the session's best the title shows
  };
  // 462407 is 12250 encoded; 46157 is 1000.
  const Case cases[] = {
      {"custom rules, first best", true, false, nullptr, nullptr, "46157", nullptr, "12250", 1000},
      {"custom rules over a sent best", true, false, "true", nullptr, "46157", "true", "12250", 1000},
      {"custom rules over a pending best", true, false, "false", nullptr, "46157", "false", "12250", 1000},
      {"custom rules under a better custom best", true, false, "false", "20000", "46157", "false", "20000", 1000},
      {"a damaged custom best is replaced", true, false, nullptr, "12x", "46157", nullptr, "12250", 1000},
      {"a genuine game replaces a best an older build marked", false, false, "custom rules", "500", "462407", "false",
       "500", 12250},
      {"a demo's game", false, true, "true", nullptr, "46157", "true", nullptr, 1000},
      {"a demo's game under custom rules", true, true, nullptr, nullptr, "46157", nullptr, nullptr, 1000},
  };
  char buffer[16] = {};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    al_set_config_value(q7f_user_data, "Game Data", "High Score", "46157");
    al_set_config_value(q7f_user_data, "Game Data", "Upload Scores", "true");
    if (c.uploaded_before) {
      al_set_config_value(q7f_user_data, "Game Data", "Score Uploaded", c.uploaded_before);
    } else {
      al_remove_config_key(q7f_user_data, "Game Data", "Score Uploaded");
    }
    if (c.custom_before) {
      al_set_config_value(q7f_user_data, "Game Data", "Custom Rules High Score", c.custom_before);
    } else {
      al_remove_config_key(q7f_user_data, "Game Data", "Custom Rules High Score");
    }
    auto app = make_game_instance();
    app->upload_scores = true;
    app->game.custom_rules = c.custom_rules;
    app->game.play_mode = MRB_MODE_NORMAL;
    app->game.score = 12250;
    app->game.level = 3;
    app->game.high_score[MRB_MODE_NORMAL] = 12250;
    ALLEGRO_FILE *demo = c.demo ? al_open_memfile(buffer, sizeof buffer, "r") : nullptr;
    app->demo_file = demo;
    mrb_game_exit(app.get(), true);
    app->demo_file = nullptr;
    if (demo) al_fclose(demo);
    EXPECT_STREQ(al_get_config_value(q7f_user_data, "Game Data", "High Score"), c.expected_score);
    EXPECT_STREQ(al_get_config_value(q7f_user_data, "Game Data", "Score Uploaded"), c.expected_uploaded);
    EXPECT_STREQ(al_get_config_value(q7f_user_data, "Game Data", "Custom Rules High Score"), c.expected_custom);
    EXPECT_EQ(app->game.high_score[MRB_MODE_NORMAL], c.expected_best);
    if (c.custom_rules && !c.demo && c.expected_custom == std::string("12250")) {
      EXPECT_STREQ(al_get_config_value(q7f_user_data, "Game Data", "Custom Rules High Score Level"), "4");
    }
  }
}

}  // namespace
