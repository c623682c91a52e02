// Store integration for a desktop without the store: fixed answers, and the
// handheld switch a player can force in the settings. Depends on the core
// for q7f_config.
#include "q7f/extras/steam.h"


#include "q7f/core/config.h"
#include "q7f/core/state.h"

namespace {

// The list the store would report progress from.
Q7F_ACHIEVEMENTS_LIST *store_achievements = nullptr;

}  // namespace

bool q7f_init_steam_integration(Q7F_ACHIEVEMENTS_LIST *list) {
  store_achievements = list;
  return false;
}

void q7f_shutdown_steam_integration() { store_achievements = nullptr; }

bool q7f_steam_deck_mode() {
  if (!q7f_config) return false;
  return q7f_config_is(q7f_config, "Q7F", "force_deck", true);
}

bool q7f_show_steam_text_input() { return true; }

char *q7f_get_steam_user_display_name() { return nullptr; }

void q7f_reset_steam_stats() {}

void q7f_steam_integration_logic() {}
