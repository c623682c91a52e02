// The game's achievements table and its progress in "user_data.ini".
// Depends on the framework's achievements list, its store layer and the user
// data configuration.
#include "src/game/achievements.h"

#include "q7f/q7f.h"
#include "q7f/extras/steam.h"

namespace {

// The store identifier, shown name and description of one achievement.
struct AchievementText {
  const char *id, *name, *description;
};

// Indexed by the MRB_ACHIEVEMENT_ values; the identifiers are the store's.
constexpr AchievementText TABLE[MRB_ACHIEVEMENTS] = {
    {"GETTING_INTO_IT", "Getting Into It", "Complete a level by clearing the board of all colored dots."},
    {"FULL_COMBO", "Full Combo", "Complete a level without breaking your combo."},
    {"BOB_AND_WEAVE", "Bob and Weave", "Survive for one minute without touching any dots."},
    {"GETTING_GOOD", "Getting Good", "Complete a level without losing a life."},
    {"OOPS", "Oops!", "Die within one second of starting a life."},
    {"SEE_IT_THROUGH", "See It Through", "Complete the first loop by beating level 10."},
    {"SO_CLOSE", "So Close!", "Die with only one colored dot remaining."},
    {"GOOD_GAME", "Good Game", "Score 100,000 points."},
};

// Passed to q7f_set_achievement_details for every entry: 1 as its step count and 0 as its last
// argument.
constexpr int STEPS = 1;
constexpr int DETAIL = 0;

}  // namespace

// A null out-pointer returns false without touching anything. A failure on any entry destroys the
// partly filled list, so nothing leaks and *achievements ends up null.
bool mrb_initialize_achievements(Q7F_ACHIEVEMENTS_LIST **achievements) {
  if (!achievements) return false;
  Q7F_ACHIEVEMENTS_LIST *list = q7f_create_achievements_list(MRB_ACHIEVEMENTS);
  if (!list) return false;
  for (int i = 0; i < MRB_ACHIEVEMENTS; i++) {
    if (!q7f_set_achievement_details(list, i, TABLE[i].id, TABLE[i].name, TABLE[i].description, STEPS, DETAIL)) {
      q7f_destroy_achievements_list(list);
      *achievements = nullptr;
      return false;
    }
  }
  // The load's result is not checked, so missing progress never makes initialization fail.
  q7f_load_achievements_data(list, q7f_user_data, MRB_ACHIEVEMENTS_SECTION);
  // The store is told everything once per run.
  list->updated = true;
  *achievements = list;
  return true;
}

void mrb_deinitialize_achievements(Q7F_ACHIEVEMENTS_LIST **achievements) {
  if (!achievements || !*achievements) return;
  // Saves before destroying, since the progress lives in the list.
  q7f_save_achievements_data(*achievements, q7f_user_data, MRB_ACHIEVEMENTS_SECTION);
  q7f_destroy_achievements_list(*achievements);
  *achievements = nullptr;
}

void mrb_reset_achievements(Q7F_ACHIEVEMENTS_LIST *achievements) {
  // The store's statistics are reset even when there is no list.
  q7f_reset_steam_stats();
  if (!achievements) return;
  // Both the progress and store_step go to 0, so that the list and the store agree that nothing
  // has been reached.
  for (int i = 0; i < achievements->entries; i++) {
    q7f_update_achievement_progress(achievements, i, 0);
    achievements->entry[i].store_step = 0;
  }
}
