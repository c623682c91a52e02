// What a player's display name may hold, shared by the game's name editor
// and the leaderboard server, which refuses anything longer: one constant,
// so that a name the game lets the player type is never refused later.
#pragma once

// Characters (not bytes) in a display name.
inline constexpr int MRB_MAX_USER_NAME_CHARACTERS = 32;

// Control bytes (C0 and Delete) never go into a name: the server refuses
// them and the fonts draw them as nothing.
inline constexpr bool mrb_is_name_control_byte(unsigned char c) { return c < 0x20 || c == 0x7F; }
