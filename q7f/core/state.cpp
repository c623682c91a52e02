// The shared state itself, empty until start-up fills it.
#include "q7f/core/state.h"

ALLEGRO_CONFIG *q7f_config = nullptr;
ALLEGRO_CONFIG *q7f_user_data = nullptr;
char q7f_config_filename[1024] = "";
char q7f_user_data_filename[1024] = "";
ALLEGRO_PATH *q7f_config_path = nullptr;
ALLEGRO_PATH *q7f_data_path = nullptr;
ALLEGRO_PATH *q7f_temp_path = nullptr;
char q7f_window_title[1024] = "";
// Every option starts at 0, so render mode 0 is not Q7F_RENDER_MODE_ALWAYS_CLEAR until set.
int q7f_option[Q7F_MAX_OPTIONS] = {};
unsigned q7f_flags = 0;
bool q7f_quit = false;
ALLEGRO_TIMER *q7f_timer = nullptr;
ALLEGRO_EVENT_QUEUE *q7f_queue = nullptr;
ALLEGRO_DISPLAY *q7f_display = nullptr;
Q7F_APP_PROC q7f_logic_proc = nullptr;
Q7F_APP_PROC q7f_render_proc = nullptr;
void *q7f_app_data = nullptr;
int q7f_virtual_display_width = 0;
int q7f_virtual_display_height = 0;
// Opaque white and black, as red, green, blue and alpha from 0 to 1.
ALLEGRO_COLOR q7f_color_white = {1, 1, 1, 1};
ALLEGRO_COLOR q7f_color_black = {0, 0, 0, 1};
// While the package name is null, the data folder search skips the installed prefix and system
// share folders.
char *q7f_package_name = nullptr;
char *q7f_developer_name = nullptr;
