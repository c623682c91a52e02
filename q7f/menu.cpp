// Native window menus: the item registry and its dispatch.
#include "q7f/menu.h"

// The next id to hand out; ids from 0 up to below it count as known. Resetting it does not clear
// the three tables.
int q7f_current_menu_id = 1;
bool q7f_menus_allowed = true;
bool q7f_refresh_menus_needed = false;
Q7F_MENU_PROC q7f_menu_proc[Q7F_MAX_MENU_ITEMS] = {};
ALLEGRO_MENU *q7f_menu[Q7F_MAX_MENU_ITEMS] = {};
Q7F_MENU_UPDATE_PROC q7f_menu_update_proc[Q7F_MAX_MENU_ITEMS] = {};

void q7f_reset_menus() { q7f_current_menu_id = 1; }

int q7f_process_menu_click(int id, void *data) {
  // Returns 0 for an id outside 0 to below q7f_current_menu_id or one with no click callback.
  if (!q7f_menus_allowed || id < 0 || id >= q7f_current_menu_id || !q7f_menu_proc[id]) return 0;
  return q7f_menu_proc[id](id, data);
}

void q7f_refresh_menus() { q7f_refresh_menus_needed = true; }

void q7f_update_menus(void *data) {
  // The refresh callbacks run once per q7f_refresh_menus request, and the flag is then cleared.
  if (!q7f_refresh_menus_needed) return;
  for (int id = 0; id < q7f_current_menu_id; id++) {
    if (q7f_menu_update_proc[id]) q7f_menu_update_proc[id](q7f_menu[id], id, data);
  }
  q7f_refresh_menus_needed = false;
}

void q7f_enable_menus(bool on) { q7f_menus_allowed = on; }

bool q7f_menus_enabled() { return q7f_menus_allowed; }
