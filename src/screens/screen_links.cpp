// Links from the menus to the game screen, the background objects and the
// leaderboard client and screen.
#include "src/screens/screen_links.h"

#include "src/game/bg_object.h"
#include "src/game/game.h"
#include "src/app/game_end.h"
#include "src/game/leaderboard.h"
#include "src/screens/leaderboard_screen.h"
#include "src/main.h"

// A played-back demo replays its own seed. A board from an earlier game is
// not kept into the next one.
void mrb_link_start_game(APP_INSTANCE *app) {
  mrb_leaderboard_release(app);
  mrb_game_initialize(app, app->demo_file != nullptr, app->game_mode);
}

// The pause page's resume: the game screen restores its saved sub-state.
void mrb_link_resume_game(APP_INSTANCE *app) { mrb_game_resume(app); }

void mrb_link_end_game(APP_INSTANCE *app) { mrb_game_end(app, true); }

void mrb_link_face_logic(APP_INSTANCE *app) { mrb_game_emo_logic(app); }

void mrb_link_background_logic(APP_INSTANCE *app) { mrb_bg_objects_logic(app, 1.0f); }

void mrb_link_background_render(APP_INSTANCE *app) { mrb_bg_objects_render(app); }

void mrb_link_open_leaderboard(APP_INSTANCE *app) { mrb_leaderboard_open(app); }

void mrb_link_release_leaderboard(APP_INSTANCE *app) { mrb_leaderboard_release(app); }

void mrb_link_get_user_key(APP_INSTANCE *app) { mrb_get_leaderboard_user_key(app); }

// The callers send only with the player's consent and a key; checked again
// here, since the name is the player's own.
bool mrb_link_send_user_name(APP_INSTANCE *app) {
  if (!app->upload_scores || !app->user_key[0]) return false;
  return q7net_update_leaderboard_user_name(app->leaderboard_set_user_name_url, app->user_key, app->user_name);
}

bool (*mrb_send_user_name_proc)(APP_INSTANCE *app) = mrb_link_send_user_name;
