// q7f: the framework's core. Start-up and tear-down of the library, its
// addons and devices, the per-user folders, the two configuration files
// ("settings.ini" and "user_data.ini") and the integer option table.
// Display modes live in display.h, the main loop in loop.h.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>

// Framework flags: requests to q7f_initialize and q7f_set_gfx_mode, the bits
// of q7f_flags (what is running) and the flags of a view.
inline constexpr unsigned Q7F_USE_KEYBOARD = 1;
inline constexpr unsigned Q7F_USE_MOUSE = 2;
inline constexpr unsigned Q7F_USE_JOYSTICK = 4;
inline constexpr unsigned Q7F_USE_SOUND = 8;
inline constexpr unsigned Q7F_USE_FULLSCREEN = 16;
inline constexpr unsigned Q7F_RESIZABLE = 32;
inline constexpr unsigned Q7F_FORCE_ASPECT = 64;
inline constexpr unsigned Q7F_NO_DISPLAY = 128;
inline constexpr unsigned Q7F_USE_TOUCH = 256;
inline constexpr unsigned Q7F_USE_OPENGL = 512;
inline constexpr unsigned Q7F_FILL_SCREEN = 1024;
inline constexpr unsigned Q7F_NO_SCALE = 4096;
inline constexpr unsigned Q7F_USE_FIXED_PIPELINE = 8192;
inline constexpr unsigned Q7F_ANY_ORIENTATION = 16384;
inline constexpr unsigned Q7F_SET_VIRTUAL_SIZE = 32768;
inline constexpr unsigned Q7F_ANTIALIAS = 65536;
// A display that native window menus can attach to (on X11 a GTK window).
inline constexpr unsigned Q7F_USE_NATIVE_MENUS = 131072;

// The option table. Only option 0 means something to the framework.
inline constexpr int Q7F_MAX_OPTIONS = 64;
inline constexpr int Q7F_OPTION_RENDER_MODE = 0;
inline constexpr int Q7F_RENDER_MODE_ALWAYS_CLEAR = 1;

inline constexpr int Q7F_MAX_JOYSTICKS = 16;
inline constexpr int Q7F_MAX_RESOURCES = 1024;

// Callbacks for one logic tick and one frame; both get q7f_app_data.
using Q7F_APP_PROC = void (*)(void *data);

extern ALLEGRO_CONFIG *q7f_config;
extern ALLEGRO_CONFIG *q7f_user_data;
extern char q7f_config_filename[1024];
extern char q7f_user_data_filename[1024];
extern ALLEGRO_PATH *q7f_config_path;
extern ALLEGRO_PATH *q7f_data_path;
extern ALLEGRO_PATH *q7f_temp_path;
extern char q7f_window_title[1024];
extern int q7f_option[Q7F_MAX_OPTIONS];
extern unsigned q7f_flags;
extern bool q7f_quit;
extern ALLEGRO_TIMER *q7f_timer;
extern ALLEGRO_EVENT_QUEUE *q7f_queue;
extern ALLEGRO_DISPLAY *q7f_display;
extern Q7F_APP_PROC q7f_logic_proc;
extern Q7F_APP_PROC q7f_render_proc;
extern void *q7f_app_data;
extern int q7f_virtual_display_width;
extern int q7f_virtual_display_height;
extern ALLEGRO_COLOR q7f_color_white;
extern ALLEGRO_COLOR q7f_color_black;
extern char *q7f_package_name;
extern char *q7f_developer_name;
extern ALLEGRO_JOYSTICK *q7f_joystick[Q7F_MAX_JOYSTICKS];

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

// Records the window position and asks the main loop to stop.
void q7f_exit();
// Saves both configuration files and tears everything down.
void q7f_finish();

// Creates the folder and every missing parent of it.
void q7f_setup_directories(const char *path);

// Looks for the data folder's marker and changes into the folder holding it.
// Returns true when the marker was found.
bool _q7f_find_data_folder();
