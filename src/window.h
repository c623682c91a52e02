// The game's window: its icon, and the switch between fullscreen and a window
// that F11 and Alt+Enter make on every screen. The choice is kept in
// "settings.ini", so the next start opens in the mode the player left.
#pragma once

#include <allegro5/allegro.h>

struct APP_INSTANCE;

// Gives the window the game's icon from "data/icons"; false when none loads.
bool mrb_set_window_icon();
// Notes Alt+Enter from the event stream; the game's event handler passes
// every key event on.
void mrb_watch_fullscreen_keys(const ALLEGRO_EVENT *event);
// Uses a press of F11, or an Alt+Enter: true when there was one.
bool mrb_use_fullscreen_key();
// Switches between fullscreen and a window sized to the monitor and saves
// the choice. False when the display could not be kept, which ends the game.
bool mrb_toggle_fullscreen(APP_INSTANCE *app);
