// q7f: the framework's core. Start-up and tear-down of the library, its
// addons and devices, the per-user folders, the two configuration files
// ("settings.ini" and "user_data.ini") and the integer option table. The
// state these share is in state.h, display modes in display.h, the main
// loop in loop.h.
#pragma once

#include <allegro5/allegro.h>

#include "q7f/input/joystick.h"
#include "q7f/core/state.h"

// Brings up the library, its addons and the requested devices, reads both
// configuration files, creates the timer, the queue, the display and its
// default view and finds the data folder. Prints one line and returns false
// on the first step that fails; q7f_finish still cleans up what was made.
bool q7f_initialize(const char *title, int width, int height, double ticks_per_second,
                    Q7F_APP_PROC logic_proc, Q7F_APP_PROC render_proc, unsigned flags,
                    void *app_data);

// Stores an option and records it in section "Options" of "settings.ini".
void q7f_set_option(int index, int value);
// True when "settings.ini" holds a value for the option, whatever it is.
bool q7f_option_is_set(int index);

// Writes "settings.ini" or "user_data.ini" safely: the old file stays intact
// when the write fails. False when there is nothing to write or it failed.
bool q7f_save_config();
bool q7f_save_user_data();
// While set, both saves write nothing and answer true: a replayed session
// must leave the player's files as they were.
extern bool q7f_saves_held;

// Records the window position and asks the main loop to stop.
void q7f_exit();
// Saves both configuration files and tears everything down.
void q7f_finish();

// Creates the folder and every missing parent of it.
void q7f_setup_directories(const char *path);
