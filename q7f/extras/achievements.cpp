// Achievements list: details, progress, and saving and loading the progress
// as "entry_%d_step" and "entry_%d_store_step" keys. Depends only on Allegro's
// configuration objects.
#include "q7f/extras/achievements.h"
#include "q7f/core/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// ---------------------------------------------------------------- internal functions

namespace {

// Large enough for "entry_%d_store_step" with any int index; snprintf truncates rather than
// overflows.
constexpr int KEY_SIZE = 64;

// Every public call that takes an index checks it here, so a null list or an index outside 0 to
// entries-1 is refused.
bool valid_entry(const Q7F_ACHIEVEMENTS_LIST *list, int index) {
  return list && index >= 0 && index < list->entries;
}

// Nulls the pointers after freeing, so a later call, such as from destroy after a failed set,
// frees nothing twice.
void free_texts(Q7F_ACHIEVEMENT_ENTRY &entry) {
  std::free(entry.id);
  std::free(entry.name);
  std::free(entry.description);
  entry.id = entry.name = entry.description = nullptr;
}

// The two keys of entry index.
void entry_keys(int index, char (&step)[KEY_SIZE], char (&store_step)[KEY_SIZE]) {
  // Index 3 gives "entry_3_step" and "entry_3_store_step".
  std::snprintf(step, sizeof step, "entry_%d_step", index);
  std::snprintf(store_step, sizeof store_step, "entry_%d_store_step", index);
}

}  // namespace

// ---------------------------------------------------------------- public functions

Q7F_ACHIEVEMENTS_LIST *q7f_create_achievements_list(int count) {
  // A count of 0 still yields a list, with an empty array.
  if (count < 0) return nullptr;
  auto *list = new (std::nothrow) Q7F_ACHIEVEMENTS_LIST{};
  if (!list) return nullptr;
  // Value-initialised, so texts start null and destroy can free entries whose details were never
  // set.
  list->entry = new (std::nothrow) Q7F_ACHIEVEMENT_ENTRY[count]();
  if (!list->entry) {
    delete list;
    return nullptr;
  }
  list->entries = count;
  return list;
}

void q7f_destroy_achievements_list(Q7F_ACHIEVEMENTS_LIST *list) {
  if (!list) return;
  for (int i = 0; i < list->entries; i++) free_texts(list->entry[i]);
  delete[] list->entry;
  delete list;
}

bool q7f_set_achievement_details(Q7F_ACHIEVEMENTS_LIST *list, int index, const char *id, const char *name,
                                 const char *description, int steps, int detail) {
  if (!valid_entry(list, index) || !name || !description) return false;
  Q7F_ACHIEVEMENT_ENTRY &entry = list->entry[index];
  // The old texts go first, so replacing details does not leak.
  free_texts(entry);
  entry.id = id ? strdup(id) : nullptr;
  entry.name = strdup(name);
  entry.description = strdup(description);
  entry.steps = steps;
  entry.detail = detail;
  // On any failed copy every text is left null, while steps and detail stay stored.
  if ((id && !entry.id) || !entry.name || !entry.description) {
    free_texts(entry);
    return false;
  }
  return true;
}

void q7f_update_achievement_progress(Q7F_ACHIEVEMENTS_LIST *list, int index, int step) {
  // Returning early on an equal step keeps store_step and updated unchanged: setting 5 twice marks
  // the entry once.
  if (!valid_entry(list, index) || list->entry[index].step == step) return;
  list->entry[index].step = step;
  list->entry[index].store_step = 1;
  list->updated = true;
}

bool q7f_achievement_gotten(const Q7F_ACHIEVEMENTS_LIST *list, int index) {
  // An entry with steps of 0 or less counts as gotten from the start, since step begins at 0.
  return valid_entry(list, index) && list->entry[index].step >= list->entry[index].steps;
}

void q7f_save_achievements_data(const Q7F_ACHIEVEMENTS_LIST *list, ALLEGRO_CONFIG *config, const char *section) {
  if (!list || !config || !section) return;
  // Both keys are written for every entry, changed or not.
  for (int i = 0; i < list->entries; i++) {
    char step_key[KEY_SIZE], store_key[KEY_SIZE], value[32];
    entry_keys(i, step_key, store_key);
    std::snprintf(value, sizeof value, "%d", list->entry[i].step);
    al_set_config_value(config, section, step_key, value);
    std::snprintf(value, sizeof value, "%d", list->entry[i].store_step);
    al_set_config_value(config, section, store_key, value);
  }
}

void q7f_load_achievements_data(Q7F_ACHIEVEMENTS_LIST *list, const ALLEGRO_CONFIG *config, const char *section) {
  if (!list || !config || !section) return;
  for (int i = 0; i < list->entries; i++) {
    char step_key[KEY_SIZE], store_key[KEY_SIZE];
    entry_keys(i, step_key, store_key);
    // Only keys present in the section overwrite; missing keys leave the current value.
    if (al_get_config_value(config, section, step_key)) {
      list->entry[i].step = q7f_get_config_int(config, section, step_key, 0);
    }
    if (al_get_config_value(config, section, store_key)) {
      // Loading only ever sets updated, never clears it.
      list->entry[i].store_step = q7f_get_config_int(config, section, store_key, 0);
      // 1 and 2 both mean the store has not yet heard of this progress.
      if (list->entry[i].store_step == 1 || list->entry[i].store_step == 2) list->updated = true;
    }
  }
}
