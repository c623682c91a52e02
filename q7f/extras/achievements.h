// Achievements: a list of named goals with the progress made towards each,
// kept in a section of a configuration (the user data).
#pragma once

#include <allegro5/allegro.h>

struct Q7F_ACHIEVEMENT_ENTRY {
  char *id;           // upper-case identifier the store knows it by
  char *name;         // display name
  char *description;  // one sentence
  int steps;          // progress needed
  int detail;         // given with the details; nothing reads it
  int step;           // progress so far
  int store_step;     // 0 in step with the store, 1 changed since
};

struct Q7F_ACHIEVEMENTS_LIST {
  Q7F_ACHIEVEMENT_ENTRY *entry;
  int entries;
  bool updated;  // progress changed since the store last took note
};

// A list of count zeroed entries, or null.
Q7F_ACHIEVEMENTS_LIST *q7f_create_achievements_list(int count);
// Frees the list with every text of its entries; null is ignored.
void q7f_destroy_achievements_list(Q7F_ACHIEVEMENTS_LIST *list);

// Copies the texts and stores the numbers. False for a missing name or
// description, an index outside the list, or a failed copy.
bool q7f_set_achievement_details(Q7F_ACHIEVEMENTS_LIST *list, int index, const char *id, const char *name,
                                 const char *description, int steps, int detail);
// Records new progress; an unchanged value leaves the entry alone.
void q7f_update_achievement_progress(Q7F_ACHIEVEMENTS_LIST *list, int index, int step);
bool q7f_achievement_gotten(const Q7F_ACHIEVEMENTS_LIST *list, int index);

// Keys "entry_%d_step" and "entry_%d_store_step" in the given section.
void q7f_save_achievements_data(const Q7F_ACHIEVEMENTS_LIST *list, ALLEGRO_CONFIG *config, const char *section);
void q7f_load_achievements_data(Q7F_ACHIEVEMENTS_LIST *list, const ALLEGRO_CONFIG *config, const char *section);
