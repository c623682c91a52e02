// Tests of the game's achievements: the table, and the progress kept in
// section "Achievements" of "user_data.ini" from one start to the next.
#include <gtest/gtest.h>

#include <string>

#include "q7f/q7f.h"
#include "src/game/achievements.h"
#include "support/framework.h"

namespace {

// Each test runs with the framework started, because the list keeps its progress in q7f_user_data;
// achievements holds the list a test creates.
class GameAchievements : public q7f_test::FrameworkTest {
 protected:
  // No display is opened, so these tests need no window.
  unsigned flags() const override { return Q7F_NO_DISPLAY; }
  void TearDown() override {
    // The list is released before the framework stops, while q7f_user_data still exists; a null
    // list is accepted, as MissingListIsLeftAlone shows.
    mrb_deinitialize_achievements(&achievements);
    q7f_test::FrameworkTest::TearDown();
  }
  // Quits and starts again, so that the user data comes from the file.
  void restart() {
    // After the restart, the test reads the progress back from user_data.ini.
    q7f_test::stop_framework();
    ASSERT_TRUE(q7f_test::start_framework(flags()));
  }
  Q7F_ACHIEVEMENTS_LIST *achievements = nullptr;
};

TEST_F(GameAchievements, TableHoldsTheEightAchievementsInOrder) {
  struct Case {
    const char *id, *name, *description;
  };
  constexpr Case cases[] = {
      {"GETTING_INTO_IT", "Getting Into It", "Complete a level by clearing the board of all colored dots."},
      {"FULL_COMBO", "Full Combo", "Complete a level without breaking your combo."},
      {"BOB_AND_WEAVE", "Bob and Weave", "Survive for one minute without touching any dots."},
      {"GETTING_GOOD", "Getting Good", "Complete a level without losing a life."},
      {"OOPS", "Oops!", "Die within one second of starting a life."},
      {"SEE_IT_THROUGH", "See It Through", "Complete the first loop by beating level 10."},
      {"SO_CLOSE", "So Close!", "Die with only one colored dot remaining."},
      {"GOOD_GAME", "Good Game", "Score 100,000 points."},
  };
  ASSERT_TRUE(mrb_initialize_achievements(&achievements));
  // MRB_ACHIEVEMENTS must be eight for the table of cases to cover every entry.
  ASSERT_EQ(achievements->entries, MRB_ACHIEVEMENTS);
  EXPECT_TRUE(achievements->updated);
  for (int i = 0; i < MRB_ACHIEVEMENTS; i++) {
    const Q7F_ACHIEVEMENT_ENTRY &entry = achievements->entry[i];
    EXPECT_STREQ(entry.id, cases[i].id);
    EXPECT_STREQ(entry.name, cases[i].name);
    EXPECT_STREQ(entry.description, cases[i].description);
    // Every achievement has a single step and no detail, so one update of progress earns it.
    EXPECT_EQ(entry.steps, 1);
    EXPECT_EQ(entry.detail, 0);
    EXPECT_FALSE(q7f_achievement_gotten(achievements, i));
  }
}

TEST_F(GameAchievements, ProgressRoundTripsThroughTheUserDataFile) {
  ASSERT_TRUE(mrb_initialize_achievements(&achievements));
  // Oops! is index 4 in the table, so the file keys checked below are entry_4_step and
  // entry_4_store_step; Good Game, index 7, stays at 0.
  q7f_update_achievement_progress(achievements, MRB_ACHIEVEMENT_OOPS, 1);
  mrb_deinitialize_achievements(&achievements);
  EXPECT_EQ(achievements, nullptr);
  restart();

  const std::string text = q7f_test::read_file(q7f_user_data_filename);
  EXPECT_NE(text.find("[Achievements]"), std::string::npos);
  EXPECT_NE(text.find("entry_4_step=1"), std::string::npos);
  EXPECT_NE(text.find("entry_4_store_step=1"), std::string::npos);
  EXPECT_NE(text.find("entry_7_step=0"), std::string::npos);

  // Initializing again loads the stored progress, so Oops! counts as gotten with a stored step of
  // 1.
  ASSERT_TRUE(mrb_initialize_achievements(&achievements));
  EXPECT_TRUE(q7f_achievement_gotten(achievements, MRB_ACHIEVEMENT_OOPS));
  EXPECT_EQ(achievements->entry[MRB_ACHIEVEMENT_OOPS].store_step, 1);
  EXPECT_FALSE(q7f_achievement_gotten(achievements, MRB_ACHIEVEMENT_GOOD_GAME));
}

TEST_F(GameAchievements, ResetSavesEveryEntryAsNothing) {
  ASSERT_TRUE(mrb_initialize_achievements(&achievements));
  // Entries 0, 2, 4 and 6 get progress first, so the reset has something to clear.
  for (int i = 0; i < MRB_ACHIEVEMENTS; i += 2) q7f_update_achievement_progress(achievements, i, 1);
  mrb_reset_achievements(achievements);
  mrb_deinitialize_achievements(&achievements);
  for (int i = 0; i < MRB_ACHIEVEMENTS; i++) {
    const std::string step = "entry_" + std::to_string(i) + "_step";
    const std::string store_step = "entry_" + std::to_string(i) + "_store_step";
    // Both the step and the stored step of every entry must read as the string 0 afterwards.
    EXPECT_STREQ(al_get_config_value(q7f_user_data, "Achievements", step.c_str()), "0") << i;
    EXPECT_STREQ(al_get_config_value(q7f_user_data, "Achievements", store_step.c_str()), "0") << i;
  }
}

// With no list, deinitialize and reset do nothing, initialize refuses a null out pointer, and
// nothing is written back into the removed section.
TEST_F(GameAchievements, MissingListIsLeftAlone) {
  al_remove_config_section(q7f_user_data, "Achievements");
  mrb_deinitialize_achievements(&achievements);
  mrb_deinitialize_achievements(nullptr);
  mrb_reset_achievements(nullptr);
  EXPECT_FALSE(mrb_initialize_achievements(nullptr));
  EXPECT_EQ(al_get_config_value(q7f_user_data, "Achievements", "entry_0_step"), nullptr);
}

}  // namespace
