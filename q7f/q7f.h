// q7f: start-up and tear-down of the library, its addons and devices, the
// per-user folders and the two configuration files. It sits above every layer
// of the framework, which it brings up and takes down; the files and options
// are in core/config_files.h, the shared state in core/state.h, display modes
// in core/display.h, the main loop in loop.h.
#pragma once

#include <allegro5/allegro.h>

#include "q7f/core/config_files.h"
#include "q7f/core/folders.h"
#include "q7f/core/state.h"
#include "q7f/input/joystick.h"

// Brings up the library, its addons and the requested devices, reads both
// configuration files, creates the timer, the queue, the display and its
// default view and finds the data folder. Prints one line and returns false
// on the first step that fails; q7f_finish still cleans up what was made.
bool q7f_initialize(const char *title, int width, int height, double ticks_per_second,
                    Q7F_APP_PROC logic_proc, Q7F_APP_PROC render_proc, unsigned flags,
                    void *app_data);

// Records the window position and asks the main loop to stop.
void q7f_exit();
// Saves both configuration files and tears everything down.
void q7f_finish();
