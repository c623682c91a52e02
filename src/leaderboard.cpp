// The game's side of the online leaderboard: the user key, the upload of the
// stored best scores and the player's row on a board. The calls block; the
// caller stops the logic timer around them.
#include "src/leaderboard.h"

#include <allegro5/allegro.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "q7f/q7f.h"
#include "src/main.h"
#include "src/text.h"

namespace {

constexpr const char *GAME_DATA = "Game Data";

struct StoredScore {
  const char *mode;
  const char *score_key, *level_key, *uploaded_key;
};
constexpr StoredScore NORMAL_SCORE = {"normal", "High Score", "High Score Level", "Score Uploaded"};
constexpr StoredScore EASY_SCORE = {"easy", "High Score Easy", "High Score Level Easy", "Easy Score Uploaded"};

// Messages need the loaded fonts and views; before those exist the request
// runs without one.
void show_message(APP_INSTANCE *app, const char *text) {
  if (app->main_view && app->font[MRB_FONT_NORMAL] && q7f_default_view) mrb_show_message(app, text);
}

const char *user_data(const char *key) { return al_get_config_value(q7f_user_data, GAME_DATA, key); }

// A stored encoded score: a whole number within 32 bits, else false.
bool read_stored_score(const char *text, unsigned *value) {
  if (!text || *text < '0' || *text > '9') return false;
  errno = 0;
  char *end = nullptr;
  unsigned long number = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != '\0' || number > UINT_MAX) return false;
  *value = static_cast<unsigned>(number);
  return true;
}

enum class Upload { nothing_to_do, dropped, uploaded, failed };

// Uploads one mode's stored best score. A value that fails the check is
// never sent and loses its pending mark, so that it is not tried again.
Upload upload_stored_score(APP_INSTANCE *app, const StoredScore &stored) {
  const char *score = user_data(stored.score_key);
  const char *level = user_data(stored.level_key);
  if (!score || !level) return Upload::nothing_to_do;
  unsigned value = 0;
  if (!read_stored_score(score, &value) || !mrb_verify_leaderboard_score(value)) {
    al_remove_config_key(q7f_user_data, GAME_DATA, stored.uploaded_key);
    return Upload::dropped;
  }
  if (!q7net_upload_score(app->leaderboard_submit_url, MRB_LEADERBOARD_GAME, MRB_LEADERBOARD_VERSION, stored.mode,
                          MRB_LEADERBOARD_MODE_OPTION, app->user_key, value, level)) {
    return Upload::failed;
  }
  al_remove_config_key(q7f_user_data, GAME_DATA, stored.uploaded_key);
  return Upload::uploaded;
}

}  // namespace

bool mrb_get_leaderboard_user_key(APP_INSTANCE *app) {
  app->user_key[0] = '\0';
  if (!q7f_user_data) return false;
  if (const char *stored = user_data("User Key")) {
    if (std::strlen(stored) >= sizeof app->user_key) return false;
    std::snprintf(app->user_key, sizeof app->user_key, "%s", stored);
    return app->user_key[0] != '\0';
  }
  // Asking for a key sends the player's name: only with their consent.
  if (!app->upload_scores) return false;
  show_message(app, "Retrieving User Key...");
  char *key = q7net_get_new_leaderboard_user_key(app->leaderboard_get_user_key_url, app->user_name);
  if (!key) return false;
  bool fits = std::strlen(key) < sizeof app->user_key;
  if (fits) {
    std::snprintf(app->user_key, sizeof app->user_key, "%s", key);
    al_set_config_value(q7f_user_data, GAME_DATA, "User Key", key);
    q7f_save_user_data();
  }
  std::free(key);
  return fits;
}

void mrb_upload_current_high_score(APP_INSTANCE *app) {
  if (!app->upload_scores || !mrb_get_leaderboard_user_key(app)) return;
  upload_stored_score(app, NORMAL_SCORE);
  upload_stored_score(app, EASY_SCORE);
}

int mrb_get_leaderboard_spot(Q7NET_LEADERBOARD *board, const char *name, int score) {
  if (!board || !name) return -1;
  for (int i = 0; i < board->entries && i < board->entry_slots; i++) {
    const Q7NET_LEADERBOARD_ENTRY *row = board->entry[i];
    if (row && row->name && row->score == score && std::strcmp(row->name, name) == 0) return i;
  }
  return -1;
}
