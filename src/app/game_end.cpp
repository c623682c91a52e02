// The end of a game. Depends on the game screen, the player's best scores,
// the leaderboard screen's network steps, the title screen and the
// framework's music.
#include "src/app/game_end.h"

#include "q7f/audio/music.h"
#include "src/game/game.h"
#include "src/game/high_scores.h"
#include "src/screens/intro.h"
#include "src/screens/leaderboard_screen.h"
#include "src/main.h"
#include "src/screens/menus.h"
#include "src/game/mouse.h"

void mrb_game_screen_logic(APP_INSTANCE *app) {
  if (mrb_game_logic(app)) mrb_game_end(app, false);
}

void mrb_game_end(APP_INSTANCE *app, bool skip_leaderboard) {
  bool upload_due = mrb_keep_high_score(app);
  bool board = mrb_leaderboard_after_game(app, upload_due, skip_leaderboard);
  mrb_intro_setup(app);
  mrb_enable_mouse_cursor(true);
  if (board) {
    if (app->music_enabled) q7f_stop_music();
    app->state = MRB_STATE_LEADERBOARD;
    app->menu_state = MRB_MENU_PLAY_AGAIN;
    return;
  }
  // Without a downloaded leaderboard the game goes back to the menus; after
  // a finished game they open on "Play Again?".
  app->state = MRB_STATE_MENUS;
  if (skip_leaderboard) {
    if (app->music_enabled) q7f_play_music(MRB_TITLE_MUSIC);
    return;
  }
  if (app->music_enabled) q7f_stop_music();
  app->menu_state = MRB_MENU_PLAY_AGAIN;
}
