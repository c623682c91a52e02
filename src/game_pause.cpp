// The pause page as the game screen sees it. Until the menus provide the
// page, Escape alone resumes and nothing is drawn over the veil.
#include "src/game_pause.h"

#include "src/main.h"

void mrb_game_pause_menu_open(APP_INSTANCE *) {}

void mrb_game_pause_menu_logic(APP_INSTANCE *) {}

void mrb_game_pause_menu_render(APP_INSTANCE *) {}
