// The game's side of the pause page: what the game screen asks of the menus
// when it pauses, while it is paused and when it draws the pause.
#pragma once

struct APP_INSTANCE;

// Fresh input for the page; a controller gets its first item selected.
void mrb_game_pause_menu_open(APP_INSTANCE *app);
// One tick of the page's input (its items resume or quit the game).
void mrb_game_pause_menu_logic(APP_INSTANCE *app);
// Draws the page in the current view.
void mrb_game_pause_menu_render(APP_INSTANCE *app);
