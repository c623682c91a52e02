// Links from the menus to the game screen, the background objects and the
// leaderboard. The game screen and the background objects are connected;
// the leaderboard links do nothing (and the name is never reported sent)
// until the leaderboard client exists on this branch; connecting one is a
// single call in its body.
#include "src/screen_links.h"

#include "src/bg_object.h"
#include "src/game.h"
#include "src/main.h"

// A played-back demo replays its own seed.
void mrb_link_start_game(APP_INSTANCE *app) { mrb_game_initialize(app, app->game.demo_open, app->game_mode); }

// The pause page's resume: the game screen restores its saved sub-state.
void mrb_link_resume_game(APP_INSTANCE *app) { mrb_game_resume(app); }

void mrb_link_end_game(APP_INSTANCE *app) { mrb_game_exit(app, true); }

void mrb_link_face_logic(APP_INSTANCE *app) { mrb_game_emo_logic(app); }

void mrb_link_background_logic(APP_INSTANCE *app) { mrb_bg_objects_logic(app, 1.0f); }

void mrb_link_background_render(APP_INSTANCE *app) { mrb_bg_objects_render(app); }

// The leaderboard screen's own "Leaderboard" procedure.
void mrb_link_open_leaderboard(APP_INSTANCE *) {}

// q7net_destroy_leaderboard(app->leaderboard); app->leaderboard = nullptr;
void mrb_link_release_leaderboard(APP_INSTANCE *) {}

// mrb_get_leaderboard_user_key(app);
void mrb_link_get_user_key(APP_INSTANCE *) {}

// q7net_update_leaderboard_user_name(app->leaderboard_set_user_name_url, app->user_key, app->user_name)
bool mrb_link_send_user_name(APP_INSTANCE *) { return false; }
