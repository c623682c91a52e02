// The state the framework's modules share: what is running (flags), the
// display, timer and queue, the per-user folders and configuration files,
// the option table and the application's callbacks. It sits below every
// other module and depends on nothing but Allegro; q7f.h brings it up.
#pragma once

#include <allegro5/allegro.h>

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
