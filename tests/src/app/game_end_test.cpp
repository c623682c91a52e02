// The end of a game: the best score kept in the user data, under its own
// keys for custom rules and not at all for demos, and the screen that follows.
#include <allegro5/allegro_memfile.h>
#include <gtest/gtest.h>

#include <string>

#include "q7f/q7f.h"
#include "src/game/game.h"
#include "src/app/game_end.h"
#include "src/game/leaderboard.h"
#include "src/main.h"
#include "support/framework.h"
#include "support/game_fixture.h"

namespace {

using q7f_test::make_game_instance;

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
    mrb_game_end(app.get(), false);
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
    mrb_game_end(app.get(), true);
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
