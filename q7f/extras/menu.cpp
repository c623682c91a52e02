// Native window menus: the item registry, attaching a menu to the display,
// and the dispatch of clicks and refreshes that the main loop calls. Builds
// on Allegro's native dialog addon and the display and view modules.
#include "q7f/extras/menu.h"

#include "q7f/core/display.h"
#include "q7f/core/state.h"
#include "q7f/internal/view.h"

// ---------------------------------------------------------------- module state

int q7f_current_menu_id = 1;
bool q7f_menus_allowed = true;
bool q7f_refresh_menus_needed = false;
Q7F_MENU_PROC q7f_menu_proc[Q7F_MAX_MENU_ITEMS] = {};
ALLEGRO_MENU *q7f_menu[Q7F_MAX_MENU_ITEMS] = {};
Q7F_MENU_UPDATE_PROC q7f_menu_update_proc[Q7F_MAX_MENU_ITEMS] = {};

namespace {

// Allegro's id for a separator.
constexpr uint16_t SEPARATOR_ID = 65535;
constexpr int LAST_MENU_ID = Q7F_MAX_MENU_ITEMS - 1;

// An id that was handed out and fits the tables; a click event carries
// whatever number the platform (or anybody emitting events) put there.
bool known_id(int id) { return id >= 1 && id < q7f_current_menu_id && id < Q7F_MAX_MENU_ITEMS; }

}  // namespace

// ---------------------------------------------------------------- public functions

void q7f_reset_menus() { q7f_current_menu_id = 1; }

int q7f_add_menu_item(ALLEGRO_MENU *parent, const char *title, int flags, ALLEGRO_MENU *submenu,
                      Q7F_MENU_PROC proc, Q7F_MENU_UPDATE_PROC update_proc) {
  if (!parent) return -1;
  if (!title) {
    al_append_menu_item(parent, nullptr, SEPARATOR_ID, 0, nullptr, nullptr);
    return -1;
  }
  if (q7f_current_menu_id < 1 || q7f_current_menu_id > LAST_MENU_ID) return -1;
  int id = q7f_current_menu_id;
  al_append_menu_item(parent, title, static_cast<uint16_t>(id), flags, nullptr, submenu);
  q7f_menu_proc[id] = proc;
  q7f_menu[id] = parent;
  q7f_menu_update_proc[id] = update_proc;
  q7f_current_menu_id++;
  return id;
}

void q7f_set_menu_item_flags(ALLEGRO_MENU *menu, int position, int flags) {
  if (!menu) return;
  int current = al_get_menu_item_flags(menu, position);
  // -1: no item at that position.
  if (current < 0) return;
  if ((current & ~ALLEGRO_MENU_ITEM_CHECKBOX) != flags) al_set_menu_item_flags(menu, position, flags);
}

bool q7f_attach_menu(ALLEGRO_MENU *menu) {
  if (!q7f_display || !menu || !q7f_queue) return false;
  // Only a display made for menus started the toolkit they need.
  if (!al_is_native_dialog_addon_initialized()) return false;
  int w = al_get_display_width(q7f_display), h = al_get_display_height(q7f_display);
  al_register_event_source(q7f_queue, al_get_default_menu_event_source());
  if (!al_set_display_menu(q7f_display, menu)) return false;
  // Whatever the window shows stays: the view is refitted, not redrawn.
  _q7f_refit_default_view();
  // The menu bar takes room from the client area; an OpenGL surface only
  // follows the smaller area after a change of size.
  if (al_get_display_flags(q7f_display) & ALLEGRO_OPENGL) {
    al_resize_display(q7f_display, w - 1, h);
    al_resize_display(q7f_display, w, h);
  }
  return true;
}

int q7f_process_menu_click(int id, void *data) {
  if (!q7f_menus_allowed || !known_id(id) || !q7f_menu_proc[id]) return 0;
  return q7f_menu_proc[id](id, data);
}

void q7f_refresh_menus() { q7f_refresh_menus_needed = true; }

void q7f_update_menus(void *data) {
  if (!q7f_refresh_menus_needed) return;
  for (int id = 1; id < q7f_current_menu_id && id < Q7F_MAX_MENU_ITEMS; id++) {
    if (q7f_menu_update_proc[id]) q7f_menu_update_proc[id](q7f_menu[id], id, data);
  }
  q7f_refresh_menus_needed = false;
}

void q7f_enable_menus(bool on) { q7f_menus_allowed = on; }

bool q7f_menus_enabled() { return q7f_menus_allowed; }
