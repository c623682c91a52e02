// The game's "user_data.ini" and its keys of "settings.ini" as the game
// takes them at start-up: the file becomes the framework's user data and
// configuration, and app_read_user_data and app_read_config read them into
// a fresh instance. Its achievements section is read as the game reads it,
// saved back as the game saves it at exit, and read again: the progress
// must come back as it was.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "q7f/extras/achievements.h"
#include "q7f/core/config.h"
#include "q7f/q7f.h"
#include "src/game/achievements.h"
#include "src/main.h"
#include "src/app/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  marblo_fuzz::start();
  // The instance is large; one zeroed copy serves every input.
  static auto *app = static_cast<APP_INSTANCE *>(std::calloc(1, sizeof(APP_INSTANCE)));
  if (!app) __builtin_trap();
  std::memset(static_cast<void *>(app), 0, sizeof *app);
  std::string bytes;
  ALLEGRO_FILE *file = marblo_fuzz::open_bytes(data, size, &bytes);
  if (!file) return 0;
  ALLEGRO_CONFIG *config = q7f_load_config_f(file, -1);
  al_fclose(file);
  if (!config) return 0;
  ALLEGRO_CONFIG *user_data = q7f_user_data, *settings = q7f_config;
  q7f_user_data = config;
  q7f_config = config;
  app_read_user_data(app);
  app_read_config(app);
  Q7F_ACHIEVEMENTS_LIST *achievements = nullptr;
  if (!mrb_initialize_achievements(&achievements)) __builtin_trap();
  int steps[MRB_ACHIEVEMENTS], store_steps[MRB_ACHIEVEMENTS];
  for (int i = 0; i < MRB_ACHIEVEMENTS; i++) {
    (void)q7f_achievement_gotten(achievements, i);
    steps[i] = achievements->entry[i].step;
    store_steps[i] = achievements->entry[i].store_step;
  }
  mrb_deinitialize_achievements(&achievements);
  if (!mrb_initialize_achievements(&achievements)) __builtin_trap();
  for (int i = 0; i < MRB_ACHIEVEMENTS; i++) {
    if (achievements->entry[i].step != steps[i] || achievements->entry[i].store_step != store_steps[i]) {
      __builtin_trap();
    }
  }
  mrb_deinitialize_achievements(&achievements);
  q7f_user_data = user_data;
  q7f_config = settings;
  al_destroy_config(config);
  // What the game goes on to use must be sane whatever the file held.
  if (!std::isfinite(app->input.dead_zone) || !std::isfinite(app->mouse_sensitivity)) __builtin_trap();
  if (app->game_mode != MRB_MODE_NORMAL && app->game_mode != MRB_MODE_EASY) __builtin_trap();
  for (const char *text : {app->user_key, app->user_name, app->leaderboard_submit_url, app->leaderboard_retrieve_url,
                           app->leaderboard_get_user_key_url, app->leaderboard_set_user_name_url}) {
    (void)std::strlen(text);
  }
  return 0;
}
