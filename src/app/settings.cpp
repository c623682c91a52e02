// The game's stored choices. Depends on the framework's configuration files
// and store, and on the stored best scores.
#include "src/app/settings.h"

#include <cstdio>
#include <cstdlib>

#include "q7f/core/config.h"
#include "q7f/q7f.h"
#include "q7f/extras/steam.h"
#include "src/game/game.h"
#include "src/game/high_scores.h"
#include "src/main.h"
#include "src/screens/menus.h"

// ---------------------------------------------------------------- constants

namespace {

// The name used when the user data stores none and the store gives none.
constexpr const char *DEFAULT_USER_NAME = "Anonymous";

struct ServerAddress {
  const char *key;
  const char *path;
  // A pointer to a member array, so one loop can fill each URL buffer of the instance.
  char (APP_INSTANCE::*field)[MRB_URL_SIZE];
};

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

bool setting_is_true(const ALLEGRO_CONFIG *config, const char *section, const char *key) {
  return q7f_config_is(config, section, key, true);
}

// Truncates to the buffer size and always ends the text, given a nonzero size.
void copy_text(char *buffer, size_t size, const char *text) { std::snprintf(buffer, size, "%s", text); }

void read_high_scores(APP_INSTANCE *app) {
  for (int mode : {MRB_MODE_NORMAL, MRB_MODE_EASY}) app->game.high_score[mode] = mrb_read_high_score(mode);
}

// The store's display name, when there is one, overrides the stored name and is saved. Without it,
// a previously saved store name still overrides "User Name".
void read_user_name(APP_INSTANCE *app) {
  const char *key = al_get_config_value(q7f_user_data, GAME_DATA, "User Key");
  copy_text(app->user_key, sizeof app->user_key, key ? key : "");
  const char *name = al_get_config_value(q7f_user_data, GAME_DATA, "User Name");
  copy_text(app->user_name, sizeof app->user_name, name ? name : DEFAULT_USER_NAME);

  if (char *store_name = q7f_get_steam_user_display_name()) {
    al_set_config_value(q7f_user_data, GAME_DATA, "Steam User Display Name", store_name);
    copy_text(app->user_name, sizeof app->user_name, store_name);
    // The store's name is released with free once it has been copied.
    std::free(store_name);
  } else if (const char *saved = al_get_config_value(q7f_user_data, GAME_DATA, "Steam User Display Name")) {
    copy_text(app->user_name, sizeof app->user_name, saved);
  }
}

void read_server_addresses(APP_INSTANCE *app) {
  static constexpr ServerAddress addresses[] = {
      {"leaderboard_get_user_key_url", "/scripts/leaderboards/get_user_key.php",
       &APP_INSTANCE::leaderboard_get_user_key_url},
      {"leaderboard_set_user_name_url", "/scripts/leaderboards/set_user_name.php",
       &APP_INSTANCE::leaderboard_set_user_name_url},
      {"leaderboard_submit_url", "/scripts/leaderboards/update.php", &APP_INSTANCE::leaderboard_submit_url},
      {"leaderboard_retrieve_url", "/scripts/leaderboards/query.php", &APP_INSTANCE::leaderboard_retrieve_url},
  };
  for (const ServerAddress &address : addresses) {
    char *field = app->*address.field;
    const char *value = al_get_config_value(q7f_user_data, GAME_DATA, address.key);
    // A missing key gets a default built from MARBLO_LEADERBOARD_URL and the path, written back so
    // the next run finds it.
    if (!value) {
      char fallback[MRB_URL_SIZE];
      std::snprintf(fallback, sizeof fallback, "%s%s", MARBLO_LEADERBOARD_URL, address.path);
      al_set_config_value(q7f_user_data, GAME_DATA, address.key, fallback);
      // Read back because the local fallback buffer goes out of scope when this block ends.
      value = al_get_config_value(q7f_user_data, GAME_DATA, address.key);
    }
    copy_text(field, MRB_URL_SIZE, value);
  }
}

}  // namespace

// ---------------------------------------------------------------- public functions

void app_read_config(APP_INSTANCE *app) {
  // Read from q7f_config, not from the user data like the other choices.
  app->input.dead_zone = q7f_get_config_float(q7f_config, GAME_DATA, "Controller Dead Zone", MRB_DEFAULT_DEAD_ZONE);
  app->mouse_sensitivity =
      mrb_clamp_sensitivity(q7f_get_config_float(q7f_config, "App Config", "Mouse Sensitivity", 0.0f));
}

void app_read_user_data(APP_INSTANCE *app) {
  // Setup stays pending until "Setup Done" is stored as true.
  app->setup_pending = !setting_is_true(q7f_user_data, GAME_DATA, "Setup Done");
  read_high_scores(app);
  read_user_name(app);
  app->upload_scores = setting_is_true(q7f_user_data, GAME_DATA, "Upload Scores");
  app->music_enabled = setting_is_true(q7f_user_data, GAME_DATA, "Music Enabled");
  // On unless the player switched the effects off: older data has no key.
  app->sound_enabled = !q7f_config_is(q7f_user_data, GAME_DATA, "Sound Effects", false);
  // Any nonzero value means easy, and a missing key reads as 1, so a new player starts on easy.
  app->game_mode = q7f_get_config_int(q7f_user_data, GAME_DATA, "Game Mode", 1) != 0 ? MRB_MODE_EASY : MRB_MODE_NORMAL;
  mrb_game_read_custom_rules(&app->game, q7f_user_data);
  read_server_addresses(app);
}
