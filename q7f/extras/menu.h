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
// Appends an item with the next id to parent and records its procedures;
// the id, or -1 when no ids are left (nothing is added). Without a title
// it appends a separator and returns -1.
int q7f_add_menu_item(ALLEGRO_MENU *parent, const char *title, int flags, ALLEGRO_MENU *submenu,
                      Q7F_MENU_PROC proc, Q7F_MENU_UPDATE_PROC update_proc);
// Changes the item's flags only when they differ, the checkbox bit aside.
void q7f_set_menu_item_flags(ALLEGRO_MENU *menu, int position, int flags);
// Gives the menu to the display and listens to its clicks. On X11 the
// display must have been made with Q7F_USE_NATIVE_MENUS; false when the
// platform refuses the menu.
bool q7f_attach_menu(ALLEGRO_MENU *menu);
// What a click on the item does; 0 when menus are off or the id was never
// handed out (ids run from 1 to q7f_current_menu_id - 1).
int q7f_process_menu_click(int id, void *data);
void q7f_refresh_menus();
// Runs the refresh callbacks when they are due; called before every tick.
void q7f_update_menus(void *data);
void q7f_enable_menus(bool on);
bool q7f_menus_enabled();
