// The pause page as the game screen sees it: the menus' pause page, fresh
// for every pause, processed and drawn while the game is paused.
#include "src/game/game_pause.h"

#include "q7f/gui/gui.h"
#include "src/main.h"
#include "src/screens/menus.h"

namespace {

Q7F_GUI *pause_page(APP_INSTANCE *app) { return app->menu[MRB_MENU_PAUSE]; }

}  // namespace

void mrb_game_pause_menu_open(APP_INSTANCE *app) {
  Q7F_GUI *page = pause_page(app);
  if (!page) return;
  q7f_reset_gui_input(page);
  if (app->control_mode == MRB_CONTROL_KEYS) q7f_select_next_gui_element(page);
}

void mrb_game_pause_menu_logic(APP_INSTANCE *app) {
  if (Q7F_GUI *page = pause_page(app)) mrb_intro_process_menu(app, page);
}

void mrb_game_pause_menu_render(APP_INSTANCE *app) {
  if (Q7F_GUI *page = pause_page(app)) mrb_render_menu_page(page);
}
