// The game's side of the online leaderboard: the user key, the upload of the
// stored best scores and the player's row on a board. The calls block; the
// caller stops the logic timer around them.
#include "src/game/leaderboard.h"

#include <allegro5/allegro.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "q7f/q7f.h"
#include "src/game/high_scores.h"
#include "src/main.h"
#include "src/game/text.h"

namespace {

// The name each game mode has on the server.
constexpr const char *MODE_NAMES[] = {"normal", "easy"};

// Messages need the loaded fonts and views; before those exist the request
// runs without one.
void show_message(APP_INSTANCE *app, const char *text) {
  if (app->main_view && app->font[MRB_FONT_NORMAL] && q7f_default_view) mrb_show_message(app, text);
}

const char *user_data(const char *key) { return al_get_config_value(q7f_user_data, GAME_DATA, key); }

enum class Upload { nothing_to_do, dropped, uploaded, refused, unknown_key, unreachable };

// Uploads one mode's stored best score. A value that fails the check is
// never sent and loses its pending mark, so that it is not tried again.
Upload upload_stored_score(APP_INSTANCE *app, int mode) {
  unsigned value = 0;
  const char *level = nullptr;
  bool genuine = mrb_read_encoded_high_score(mode, &value, &level);
  if (!level) return Upload::nothing_to_do;
  if (!genuine) {
    mrb_high_score_upload_done(mode);
    return Upload::dropped;
  }
  switch (q7net_submit_score(app->leaderboard_submit_url, MRB_LEADERBOARD_GAME, MRB_LEADERBOARD_VERSION, MODE_NAMES[mode],
                             MRB_LEADERBOARD_MODE_OPTION, app->user_key, value, level)) {
    case Q7NET_UPLOAD_TAKEN: break;
    case Q7NET_UPLOAD_REFUSED: return Upload::refused;
    case Q7NET_UPLOAD_UNKNOWN_KEY: return Upload::unknown_key;
    case Q7NET_UPLOAD_FAILED: return Upload::unreachable;
  }
  mrb_high_score_upload_done(mode);
  return Upload::uploaded;
}

// Forgets a key the server no longer knows (its database was reset, or the
// game now names another server), so that the next request fetches a new one.
void forget_user_key(APP_INSTANCE *app) {
  al_remove_config_key(q7f_user_data, GAME_DATA, "User Key");
  q7f_save_user_data();
  app->user_key[0] = '\0';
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

bool mrb_upload_current_high_score(APP_INSTANCE *app) {
  if (!app->upload_scores || !mrb_get_leaderboard_user_key(app)) return true;
  bool renewed = false;
  for (int mode : {MRB_MODE_NORMAL, MRB_MODE_EASY}) {
    Upload result = upload_stored_score(app, mode);
    // A server that did not answer is not asked again now: each request
    // would keep the player waiting for its whole time limit.
    if (result == Upload::unreachable) return false;
    // A key the server has never seen would refuse every later upload: it is
    // replaced once, and the score goes again under the new key.
    if (result != Upload::unknown_key || renewed) continue;
    renewed = true;
    forget_user_key(app);
    if (!mrb_get_leaderboard_user_key(app)) return true;
    if (upload_stored_score(app, mode) == Upload::unreachable) return false;
  }
  return true;
}

int mrb_get_leaderboard_spot(Q7NET_LEADERBOARD *board, const char *name, int score) {
  if (!board || !name) return -1;
  for (int i = 0; i < board->entries && i < board->entry_slots; i++) {
    const Q7NET_LEADERBOARD_ENTRY *row = board->entry[i];
    if (row && row->name && row->score == score && std::strcmp(row->name, name) == 0) return i;
  }
  return -1;
}
