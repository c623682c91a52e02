// Native window menus: a registry of menu items with click and refresh
// callbacks, dispatched by the main loop.
#pragma once

#include <allegro5/allegro_native_dialog.h>

inline constexpr int Q7F_MAX_MENU_ITEMS = 512;

using Q7F_MENU_PROC = int (*)(int id, void *data);
using Q7F_MENU_UPDATE_PROC = void (*)(ALLEGRO_MENU *menu, int id, void *data);

extern int q7f_current_menu_id;
extern bool q7f_menus_allowed;
extern bool q7f_refresh_menus_needed;
extern Q7F_MENU_PROC q7f_menu_proc[Q7F_MAX_MENU_ITEMS];
extern ALLEGRO_MENU *q7f_menu[Q7F_MAX_MENU_ITEMS];
extern Q7F_MENU_UPDATE_PROC q7f_menu_update_proc[Q7F_MAX_MENU_ITEMS];

void q7f_reset_menus();
// What a click on the item does; 0 when menus are off or the id is unknown.
int q7f_process_menu_click(int id, void *data);
void q7f_refresh_menus();
// Runs the refresh callbacks when they are due; called before every tick.
void q7f_update_menus(void *data);
void q7f_enable_menus(bool on);
bool q7f_menus_enabled();
