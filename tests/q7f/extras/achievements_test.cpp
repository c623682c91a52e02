// Tests of the achievements list: creation, details, progress, and saving
// and loading the progress in a configuration section.
#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "q7f/extras/achievements.h"
#include "support/framework.h"

namespace {

struct ListDeleter {
  void operator()(Q7F_ACHIEVEMENTS_LIST *list) const { q7f_destroy_achievements_list(list); }
};
using List = std::unique_ptr<Q7F_ACHIEVEMENTS_LIST, ListDeleter>;

struct ConfigDeleter {
  void operator()(ALLEGRO_CONFIG *config) const { al_destroy_config(config); }
};
using Config = std::unique_ptr<ALLEGRO_CONFIG, ConfigDeleter>;

// Creation must zero every entry: no name, no progress and nothing waiting for the store, and the
// list's updated flag starts cleared.
TEST(AchievementsList, StartsWithZeroedEntries) {
  List list(q7f_create_achievements_list(8));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->entries, 8);
  EXPECT_FALSE(list->updated);
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(list->entry[i].name, nullptr);
    EXPECT_EQ(list->entry[i].step, 0);
    EXPECT_EQ(list->entry[i].store_step, 0);
  }
  // A list of zero entries is still created, while a negative count gives null; destroying a null
  // list must be accepted without a crash.
  EXPECT_NE(List(q7f_create_achievements_list(0)), nullptr);
  EXPECT_EQ(q7f_create_achievements_list(-1), nullptr);
  q7f_destroy_achievements_list(nullptr);
}

TEST(AchievementsList, DetailsNeedANameAndADescription) {
  List list(q7f_create_achievements_list(2));
  // Details are refused when the name or description is null, when the index equals the entry
  // count (2 on a two-entry list), or when the list is null. A refused call leaves the entry's
  // name null.
  EXPECT_FALSE(q7f_set_achievement_details(list.get(), 0, "ID", nullptr, "Text.", 1, 0));
  EXPECT_FALSE(q7f_set_achievement_details(list.get(), 0, "ID", "Name", nullptr, 1, 0));
  EXPECT_EQ(list->entry[0].name, nullptr);
  EXPECT_FALSE(q7f_set_achievement_details(list.get(), 2, "ID", "Name", "Text.", 1, 0));
  EXPECT_FALSE(q7f_set_achievement_details(nullptr, 0, "ID", "Name", "Text.", 1, 0));

  // The id alone may be null. Steps and detail are stored as given, here 3 and 7.
  ASSERT_TRUE(q7f_set_achievement_details(list.get(), 1, nullptr, "Name", "Text.", 3, 7));
  EXPECT_EQ(list->entry[1].id, nullptr);
  EXPECT_STREQ(list->entry[1].name, "Name");
  EXPECT_EQ(list->entry[1].steps, 3);
  EXPECT_EQ(list->entry[1].detail, 7);

  std::string name = "Renamed";
  // Setting details again on the same entry replaces all three strings.
  ASSERT_TRUE(q7f_set_achievement_details(list.get(), 1, "NEW_ID", name.c_str(), "Other.", 1, 0));
  // Changing the caller's buffer after the call must not reach the entry, so the name checked
  // below still reads "Renamed".
  name[0] = 'X';  // the list keeps its own copy
  EXPECT_STREQ(list->entry[1].id, "NEW_ID");
  EXPECT_STREQ(list->entry[1].name, "Renamed");
  EXPECT_STREQ(list->entry[1].description, "Other.");
}

// Progress is compared with the entry's steps to decide "gotten", and each new value is copied to
// store_step with the list's updated flag raised.
TEST(AchievementsList, ReportedProgressIsGottenAndMarkedForTheStoreOnce) {
  List list(q7f_create_achievements_list(2));
  ASSERT_TRUE(q7f_set_achievement_details(list.get(), 0, "A", "A", "A.", 1, 0));
  ASSERT_TRUE(q7f_set_achievement_details(list.get(), 1, "B", "B", "B.", 2, 0));
  EXPECT_FALSE(q7f_achievement_gotten(list.get(), 0));

  // Entry 0 needs one step, so reporting 1 completes it: store_step becomes 1 and updated is set.
  q7f_update_achievement_progress(list.get(), 0, 1);
  EXPECT_TRUE(q7f_achievement_gotten(list.get(), 0));
  EXPECT_EQ(list->entry[0].store_step, 1);
  EXPECT_TRUE(list->updated);

  // The store has taken note; the same value again changes nothing.
  list->entry[0].store_step = 0;
  list->updated = false;
  // Progress equal to what the entry already holds is not a change, so store_step and updated stay
  // as the test left them.
  q7f_update_achievement_progress(list.get(), 0, 1);
  EXPECT_EQ(list->entry[0].store_step, 0);
  EXPECT_FALSE(list->updated);

  // Entry 1 needs 2 steps, so a progress of 1 is not yet gotten.
  q7f_update_achievement_progress(list.get(), 1, 1);
  EXPECT_FALSE(q7f_achievement_gotten(list.get(), 1));
  // Index 5 is past a two-entry list: the update is ignored, and gotten reports false for it and
  // for a null list.
  q7f_update_achievement_progress(list.get(), 5, 1);
  EXPECT_FALSE(q7f_achievement_gotten(list.get(), 5));
  EXPECT_FALSE(q7f_achievement_gotten(nullptr, 0));
}

// Loading reads entry_N_step and entry_N_store_step from the named section only. A non-zero
// store_step raises updated, zero or missing does not; missing or non-numeric text leaves 0; a
// store_step larger than the step is kept as read.
TEST(AchievementsData, LoadsProgressAndStoreStateFromTheirKeys) {
  struct Case {
    const char *step, *store_step;
    int expected_step, expected_store_step;
    bool gotten, updated;
  };
  constexpr Case cases[] = {
      {"1", "1", 1, 1, true, true},
      {"1", "2", 1, 2, true, true},
      {"1", "0", 1, 0, true, false},
      {nullptr, nullptr, 0, 0, false, false},
      {"many", "x", 0, 0, false, false},
      {"4", nullptr, 4, 0, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.step ? c.step : "absent");
    Config config(al_create_config());
    if (c.step) al_set_config_value(config.get(), "Achievements", "entry_3_step", c.step);
    if (c.store_step) al_set_config_value(config.get(), "Achievements", "entry_3_store_step", c.store_step);
    // A key in another section must be ignored, which the check on entry 0 below confirms.
    al_set_config_value(config.get(), "Other", "entry_0_step", "1");
    List list(q7f_create_achievements_list(4));
    // Every entry needs one step, so a loaded step of 1 or 4 counts as gotten.
    for (int i = 0; i < 4; i++) ASSERT_TRUE(q7f_set_achievement_details(list.get(), i, "ID", "N", "D.", 1, 0));
    q7f_load_achievements_data(list.get(), config.get(), "Achievements");
    EXPECT_EQ(list->entry[3].step, c.expected_step);
    EXPECT_EQ(list->entry[3].store_step, c.expected_store_step);
    EXPECT_EQ(q7f_achievement_gotten(list.get(), 3), c.gotten);
    EXPECT_EQ(list->updated, c.updated);
    EXPECT_FALSE(q7f_achievement_gotten(list.get(), 0));
  }
}

// Saving writes both keys for every entry, untouched ones included, and loading them back restores
// the progress and the pending store state.
TEST(AchievementsData, SurvivesAConfigurationFile) {
  ASSERT_TRUE(q7f_test::start_framework(Q7F_NO_DISPLAY));
  q7f_test::TempDir dir;
  const std::string file = dir.file("user_data.ini");
  {
    List list(q7f_create_achievements_list(3));
    // Entry 1 goes through the update call, so it is complete with store_step 1.
    q7f_update_achievement_progress(list.get(), 1, 1);
    // Entry 2's step is set directly, bypassing the update, so its store_step stays 0 and the file
    // must show step 5 with store_step 0.
    list->entry[2].step = 5;
    Config config(al_create_config());
    q7f_save_achievements_data(list.get(), config.get(), "Achievements");
    ASSERT_TRUE(al_save_config_file(file.c_str(), config.get()));
  }
  const std::string text = q7f_test::read_file(file);
  // Every entry is written, including entry 0, which was never touched.
  for (const char *line : {"entry_0_step=0", "entry_0_store_step=0", "entry_1_step=1", "entry_1_store_step=1",
                           "entry_2_step=5", "entry_2_store_step=0"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  Config config(al_load_config_file(file.c_str()));
  ASSERT_NE(config, nullptr);
  List list(q7f_create_achievements_list(3));
  q7f_load_achievements_data(list.get(), config.get(), "Achievements");
  EXPECT_EQ(list->entry[1].step, 1);
  EXPECT_EQ(list->entry[1].store_step, 1);
  EXPECT_EQ(list->entry[2].step, 5);
  // updated is set after loading because entry 1 came back with a non-zero store_step.
  EXPECT_TRUE(list->updated);
  q7f_test::stop_framework();
}

}  // namespace
