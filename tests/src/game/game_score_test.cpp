// Scoring: combo values, banking with extra lives and the high score,
// saturation, the combo timer, the face and achievement progress.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "q7f/extras/achievements.h"
#include "src/game/achievements.h"
#include "src/game/game.h"
#include "src/main.h"
#include "support/game_fixture.h"

namespace {

using q7f_test::make_game_instance;

TEST(Combo, IsWorth1250PerBallLess250) {
  struct Case {
    int combo, value;
  };
  // The value is 1250 * combo - 250 with 0 for no combo: 2 gives 2250 and 256 gives 319750.
  // INT_MAX saturates instead of overflowing.
  constexpr Case cases[] = {{0, 0}, {1, 1000}, {2, 2250}, {3, 3500}, {10, 12250}, {256, 319750}, {INT_MAX, INT_MAX}};
  for (const Case &c : cases) {
    SCOPED_TRACE("combo " + std::to_string(c.combo));
    EXPECT_EQ(mrb_combo_value(c.combo), c.value);
  }
}

TEST(Banking, AddsTheComboAndGivesAtMostOneLifePerBank) {
  struct Case {
    const char *name;
    int mode, score, next_extra_life, combo_points;
    int expected_score, expected_next, expected_lives;
  };
  // Banking adds combo_points to the score. In easy mode, 74000 + 77000 = 151000 passes both 75000
  // and 150000, but only one life is given and the threshold moves one step of 75000, to 150000.
  // The next bank, reaching 152000, passes that threshold and moves it to 225000. Both the score
  // and the threshold clamp at INT_MAX.
  constexpr Case cases[] = {
      {"easy, below the threshold", MRB_MODE_EASY, 70000, 75000, 4000, 74000, 75000, 3},
      {"easy, passing two thresholds", MRB_MODE_EASY, 74000, 75000, 77000, 151000, 150000, 4},
      {"easy, the next bank passes the next", MRB_MODE_EASY, 151000, 150000, 1000, 152000, 225000, 4},
      {"normal never gives lives", MRB_MODE_NORMAL, 74000, 0, 77000, 151000, 0, 3},
      {"nothing to bank", MRB_MODE_EASY, 74000, 75000, 0, 74000, 75000, 3},
      {"the score saturates", MRB_MODE_NORMAL, INT_MAX - 10, 0, 1000, INT_MAX, 0, 3},
      {"the threshold saturates", MRB_MODE_EASY, INT_MAX - 2000, INT_MAX - 1000, 1000, INT_MAX - 1000, INT_MAX, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto app = make_game_instance();
    MRB_GAME &game = app->game;
    game.play_mode = c.mode;
    game.score = c.score;
    game.next_extra_life = c.next_extra_life;
    game.combo_points = c.combo_points;
    game.lives = 3;
    mrb_game_accumulate_score(app.get());
    EXPECT_EQ(game.score, c.expected_score);
    EXPECT_EQ(game.next_extra_life, c.expected_next);
    EXPECT_EQ(game.lives, c.expected_lives);
    EXPECT_EQ(game.combo_points, 0);
    EXPECT_EQ(game.extra_life_flash, c.expected_lives > 3 ? 120 : 0);
    // The mode's best is only written when something was banked, so an empty bank leaves it at 0.
    EXPECT_EQ(game.high_score[c.mode], c.combo_points > 0 ? static_cast<unsigned>(c.expected_score) : 0u);
  }
}

TEST(Banking, KeepsAHigherStoredBestScore) {
  auto app = make_game_instance();
  app->game.high_score[MRB_MODE_NORMAL] = 50000;
  app->game.combo_points = 1000;
  mrb_game_accumulate_score(app.get());
  // A bank of 1000 on a score of 0 does not lower a stored best of 50000.
  EXPECT_EQ(app->game.high_score[MRB_MODE_NORMAL], 50000u);
}

TEST(ComboTimer, BanksAfterTwoSecondsWithoutANewBall) {
  auto app = make_game_instance();
  MRB_GAME &game = app->game;
  game.combo = 11;
  // Combo 11 is worth 1250 * 11 - 250 = 13500, the score expected once it is banked.
  game.combo_points = mrb_combo_value(11);
  game.shield = true;
  // combo_ticks counts one per call, so after 119 calls nothing is banked; the 120th call banks,
  // ends the combo, drops the shield and shows the woah face for 60 ticks.
  for (int tick = 1; tick < 120; tick++) mrb_game_combo_logic(app.get());
  EXPECT_EQ(game.score, 0);
  EXPECT_EQ(game.player.combo_ticks, 119);
  mrb_game_combo_logic(app.get());
  EXPECT_EQ(game.score, 13500);
  EXPECT_EQ(game.combo, 0);
  EXPECT_FALSE(game.shield);
  EXPECT_EQ(game.emo_state, MRB_EMO_WOAH);
  EXPECT_EQ(game.emo_ticks, 60);
}

TEST(Face, BlinksAndComesBackAfterARandomWhile) {
  auto app = make_game_instance();
  MRB_GAME &game = app->game;
  game.emo_state = MRB_EMO_NORMAL;
  game.emo_ticks = 2;
  // emo_ticks counts down: with 2 left the face stays normal, then blinks for 3 ticks. After those
  // it returns to normal with a wait drawn from 180 to 239.
  mrb_game_emo_logic(app.get());
  EXPECT_EQ(game.emo_state, MRB_EMO_NORMAL);
  mrb_game_emo_logic(app.get());
  EXPECT_EQ(game.emo_state, MRB_EMO_BLINK);
  EXPECT_EQ(game.emo_ticks, 3);
  for (int tick = 0; tick < 3; tick++) mrb_game_emo_logic(app.get());
  EXPECT_EQ(game.emo_state, MRB_EMO_NORMAL);
  EXPECT_GE(game.emo_ticks, 180);
  EXPECT_LT(game.emo_ticks, 240);
}

class Achievements : public testing::Test {
 protected:
  // Every case runs on the same list, so each test resets the step it reads.
  void SetUp() override {
    app_->achievements = q7f_create_achievements_list(MRB_ACHIEVEMENTS);
    for (int i = 0; i < MRB_ACHIEVEMENTS; i++) {
      q7f_set_achievement_details(app_->achievements, i, "ID", "Name", "Description", 1, 0);
    }
  }
  void TearDown() override { q7f_destroy_achievements_list(app_->achievements); }
  int progress(int index) const { return app_->achievements->entry[index].step; }

  // Created at construction, before SetUp fills its achievements list.
  std::unique_ptr<APP_INSTANCE> app_ = make_game_instance();
};

TEST_F(Achievements, ProgressOnlyUnderTheStandardRules) {
  struct Case {
    bool custom_rules;
    int expected;
  };
  constexpr Case cases[] = {{false, 1}, {true, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.custom_rules ? "custom rules" : "standard rules");
    app_->achievements->entry[MRB_ACHIEVEMENT_GOOD_GAME].step = 0;
    app_->game.custom_rules = c.custom_rules;
    // 99000 + 1000 banks to 100000; that moves GOOD_GAME's step to 1 only when the rules are not
    // custom.
    app_->game.score = 99000;
    app_->game.combo_points = 1000;
    mrb_game_accumulate_score(app_.get());
    EXPECT_EQ(progress(MRB_ACHIEVEMENT_GOOD_GAME), c.expected);
  }
}

TEST_F(Achievements, QuickAndNearlyFinishedDeathsCount) {
  MRB_GAME &game = app_->game;
  game.lives = 3;
  // A death after 60 ticks of life, with one ball left, counts as both quick and nearly finished.
  game.life_ticks = 60;
  game.balls_left = 1;
  game.player = q7f_test::still_ball(0, 270, 220);
  // A kind-1 ball 5 units from the kind-0 player is a deadly touch.
  game.ball[0] = q7f_test::still_ball(1, 275, 220);
  game.balls = 1;
  mrb_game_check_player_collisions(app_.get());
  EXPECT_EQ(progress(MRB_ACHIEVEMENT_OOPS), 1);
  EXPECT_EQ(progress(MRB_ACHIEVEMENT_SO_CLOSE), 1);
}

}  // namespace
