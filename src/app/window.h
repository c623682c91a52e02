// The game's window: its icon, the switch between fullscreen and a window
// that F11 and Alt+Enter make on every screen (kept in "settings.ini", so the
// next start opens in the mode the player left), and the pause when the
// window loses the focus during a game.
#pragma once

#include <allegro5/allegro.h>

struct APP_INSTANCE;

// Gives the window the game's icon from "data/icons"; false when none loads.
bool mrb_set_window_icon();
// A typed character that belongs to the fullscreen switch (F11, Alt+Enter).
bool mrb_is_fullscreen_key_char(const ALLEGRO_EVENT *event);
// Notes Alt+Enter from the event stream; the game's event handler passes
// every key event on.
void mrb_watch_fullscreen_keys(const ALLEGRO_EVENT *event);
// Uses a press of F11, or an Alt+Enter: true when there was one.
bool mrb_use_fullscreen_key();
// Switches between fullscreen and a window sized to the monitor and saves
// the choice. False when the display could not be kept, which ends the game.
bool mrb_toggle_fullscreen(APP_INSTANCE *app);

// Notes that the window lost the focus; the game's event handler passes
// every display event on.
void mrb_watch_focus(const ALLEGRO_EVENT *event);
// Once a tick before the screen's logic: after a focus loss during a game
// that waits or plays, pauses it as Escape does, unless "pause_on_focus_loss"
// in section "App Config" of "settings.ini" is false. Regaining the focus
// does not resume. True when it paused.
bool mrb_pause_on_focus_loss(APP_INSTANCE *app);
