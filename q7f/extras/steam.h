// Store integration. The store is never running in this build, so every call
// gives the answer of a desktop without it; achievements live only in the
// user data.
#pragma once

#include "q7f/extras/achievements.h"

// False: the store is not running. The list is kept for the store's use.
bool q7f_init_steam_integration(Q7F_ACHIEVEMENTS_LIST *list);
void q7f_shutdown_steam_integration();
// True when "force_deck" in section "Q7F" of "settings.ini" says "true".
bool q7f_steam_deck_mode();
bool q7f_show_steam_text_input();
// The store's name for the player: a new text freed with free(), or null.
char *q7f_get_steam_user_display_name();
void q7f_reset_steam_stats();
void q7f_steam_integration_logic();
