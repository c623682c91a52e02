// The game's sound effects: the one call every effect is played through, so
// that the player's "Sound Effects" switch silences all of them, in play and
// in the menus alike. The music has its own switch and is not played here.
#pragma once

struct APP_INSTANCE;

// Plays the sound of a slot once at the gain and pan (-1 left to +1 right).
// False when the effects are switched off, the slot is empty or no voice is
// free.
bool mrb_play_sound(const APP_INSTANCE *app, int slot, float gain, float pan);
