// The player's best scores in the user data: the one rule every reader of a
// stored best follows, and what the end of a game keeps when the stored
// value breaks that rule.
#include <gtest/gtest.h>

#include <memory>

#include "q7f/q7f.h"
#include "src/game/high_scores.h"
#include "src/main.h"
#include "common/score_encoding.h"
#include "support/framework.h"

namespace {

class HighScores : public q7f_test::FrameworkTest {};

// 46157 encodes 1000; 2220009157 encodes 60,000,000 (above 2^31).
TEST_F(HighScores, OnlyWholeNumbersTheEncodingCanProduceCount) {
  struct Case {
    const char *stored;
    bool accepted;
    unsigned encoded, score;
  };
  constexpr Case cases[] = {
      {"46157", true, 46157, 1000},
      {"9157", true, 9157, 0},
      {"2220009157", true, 2220009157u, 60000000},
      {"9150", false, 0, 0},        // below the offset: the unsigned wrap would read 116,080,197
      {"46157junk", false, 0, 0},   // a number followed by anything else
      {"46158", false, 0, 0},       // not a multiple of the factor past the offset
      {"4294967296", false, 0, 0},  // past 32 bits
      {"-46157", false, 0, 0},
      {"+46157", false, 0, 0},
      {"46 157", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    unsigned encoded = 0;
    EXPECT_EQ(mrb_parse_stored_high_score(c.stored, &encoded), c.accepted);
    EXPECT_EQ(encoded, c.encoded);
    for (int mode : {MRB_MODE_NORMAL, MRB_MODE_EASY}) {
      al_set_config_value(q7f_user_data, GAME_DATA, mode == MRB_MODE_EASY ? "High Score Easy" : "High Score", c.stored);
      EXPECT_EQ(mrb_read_high_score(mode), c.score);
    }
  }
}

// A stored value that breaks the rule is no best at all: a genuine game that
// scores less than it seems to say replaces it and is marked for upload.
TEST_F(HighScores, AGameReplacesAStoredValueThatBreaksTheRuleAndIsDueForUpload) {
  struct Case {
    const char *stored;
    const char *expected_score, *expected_uploaded;
    bool upload_due;
  };
  // 27657 encodes 500.
  constexpr Case cases[] = {
      {"9150", "27657", "false", true},
      {"46157junk", "27657", "false", true},
      {"46157", "46157", nullptr, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    al_set_config_value(q7f_user_data, GAME_DATA, "High Score", c.stored);
    al_set_config_value(q7f_user_data, GAME_DATA, "High Score Level", "9");
    al_remove_config_key(q7f_user_data, GAME_DATA, "Score Uploaded");
    auto app = std::make_unique<APP_INSTANCE>();
    app->game.play_mode = MRB_MODE_NORMAL;
    app->game.score = 500;
    app->game.level = 2;
    EXPECT_EQ(mrb_keep_high_score(app.get()), c.upload_due);
    EXPECT_STREQ(al_get_config_value(q7f_user_data, GAME_DATA, "High Score"), c.expected_score);
    EXPECT_STREQ(al_get_config_value(q7f_user_data, GAME_DATA, "Score Uploaded"), c.expected_uploaded);
    EXPECT_EQ(mrb_high_score_upload_pending(MRB_MODE_NORMAL), c.upload_due);
  }
}

}  // namespace
