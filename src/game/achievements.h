// The game's eight achievements: their table, and bringing their progress in
// from the user data at start-up and back out at exit.
#pragma once

#include "q7f/extras/achievements.h"

enum {
  MRB_ACHIEVEMENT_GETTING_INTO_IT,
  MRB_ACHIEVEMENT_FULL_COMBO,
  MRB_ACHIEVEMENT_BOB_AND_WEAVE,
  MRB_ACHIEVEMENT_GETTING_GOOD,
  MRB_ACHIEVEMENT_OOPS,
  MRB_ACHIEVEMENT_SEE_IT_THROUGH,
  MRB_ACHIEVEMENT_SO_CLOSE,
  MRB_ACHIEVEMENT_GOOD_GAME,
  MRB_ACHIEVEMENTS
};

// The section of "user_data.ini" that holds the progress.
inline constexpr const char *MRB_ACHIEVEMENTS_SECTION = "Achievements";

// Builds the table into *achievements and loads its progress from the user
// data. On failure *achievements stays null and the result is false.
bool mrb_initialize_achievements(Q7F_ACHIEVEMENTS_LIST **achievements);
// Saves the progress into the user data and destroys the list; *achievements
// becomes null. Nothing happens when there is no list.
void mrb_deinitialize_achievements(Q7F_ACHIEVEMENTS_LIST **achievements);
// Carries out the request to reset the store's statistics: every achievement
// goes back to no progress, in step with the store.
void mrb_reset_achievements(Q7F_ACHIEVEMENTS_LIST *achievements);
