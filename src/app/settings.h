// The game's stored choices: its keys in "settings.ini" (dead zone, mouse
// sensitivity) and in "user_data.ini" (set-up state, best scores, name and
// key, music, sound effects, game mode, custom rules and the leaderboard's addresses).
#pragma once

struct APP_INSTANCE;

inline constexpr float MRB_DEFAULT_DEAD_ZONE = 0.15f;

// Reads the game's keys of "settings.ini"; absent keys take their defaults.
void app_read_config(APP_INSTANCE *app);
// Reads the player's data; absent server addresses are written with the
// build's leaderboard address.
void app_read_user_data(APP_INSTANCE *app);
