// The leaderboard screen and the blocking steps around it: downloading the
// board, placing the player's row, drawing the rows and leaving the screen
// by any press (wide layout) or by its menu page (tall layout).
#include "src/screens/leaderboard_screen.h"

#include <allegro5/allegro.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "q7f/q7f.h"
#include "q7f/core/raii.h"
#include "q7f/text/text.h"
#include "q7f/input/touch.h"
#include "q7net/leaderboard.h"
#include "src/game/high_scores.h"
#include "src/game/leaderboard.h"
#include "src/main.h"
#include "src/screens/menus.h"
#include "src/screens/screen_common.h"
#include "src/game/text.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr int BOARD_ROWS = 10;
constexpr float TITLE_Y = 32.0f;
constexpr float TITLE_SHADOW = 4.0f;
constexpr float FIRST_ROW_Y = 100.0f;
constexpr float ROW_HEIGHT = 32.0f;
constexpr float ROW_MARGIN = 4.0f;
constexpr float ROW_SHADOW = 2.0f;
// The player's row shows yellow for six ticks, white for six.
constexpr int BLINK_TICKS = 6;
// Shown in place of the rows when no board came.
constexpr const char *UNAVAILABLE_TEXT = "Leaderboard unavailable";
constexpr float UNAVAILABLE_Y = FIRST_ROW_Y + ROW_HEIGHT * 4;

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

const char *mode_name(int mode) { return mode == MRB_MODE_EASY ? "easy" : "normal"; }

void show(APP_INSTANCE *app, const char *text) {
  if (app->main_view && app->font[MRB_FONT_NORMAL] && q7f_default_view) mrb_show_message(app, text);
}

// Replaces any old board with the top ten of the mode; false when none came.
bool download_board(APP_INSTANCE *app, int mode) {
  mrb_leaderboard_release(app);
  show(app, "Downloading leaderboard...");
  app->leaderboard = q7net_get_leaderboard(app->leaderboard_retrieve_url, MRB_LEADERBOARD_GAME,
                                           MRB_LEADERBOARD_VERSION, mode_name(mode), MRB_LEADERBOARD_MODE_OPTION,
                                           BOARD_ROWS, false);
  return app->leaderboard != nullptr;
}

void leave(APP_INSTANCE *app) {
  bool play_again = app->menu_state == MRB_MENU_PLAY_AGAIN;
  mrb_menu_proc_leaderboard_back(app, 0, app->menu[MRB_MENU_LEADERBOARD]);
  if (play_again) app->menu_state = MRB_MENU_PLAY_AGAIN;
}

}  // namespace

// ---------------------------------------------------------------- public functions

void mrb_leaderboard_release(APP_INSTANCE *app) {
  q7net_destroy_leaderboard(app->leaderboard);
  app->leaderboard = nullptr;
  app->leaderboard_place = -1;
}

void mrb_leaderboard_open(APP_INSTANCE *app) {
  // Network calls block: the ticks that pass meanwhile must not pile up.
  Q7fTimerPause pause(q7f_timer);
  bool reached = true;
  if (app->upload_scores && mrb_high_score_upload_pending(MRB_MODE_NORMAL) && mrb_get_leaderboard_user_key(app)) {
    show(app, "Uploading current high score...");
    reached = mrb_upload_current_high_score(app);
    q7f_save_user_data();
  }
  // Without a board the screen still opens and says so, rather than leaving
  // the player on the menu wondering whether the press was taken; a server
  // that did not answer the upload is not kept waiting on a second time.
  if (!reached || !download_board(app, app->game_mode)) mrb_leaderboard_release(app);
  unsigned best = 0;
  app->leaderboard_place = app->leaderboard && mrb_read_encoded_high_score(app->game_mode, &best)
                               ? mrb_get_leaderboard_spot(app->leaderboard, app->user_name, static_cast<int>(best))
                               : -1;
  q7f_clear_touch_state();
  if (app->control_mode == MRB_CONTROL_KEYS && app->menu[app->menu_state]) {
    app->saved_selection = app->menu[app->menu_state]->selected;
  }
  app->state = MRB_STATE_LEADERBOARD;
  _mrb_show_menu_page(app, MRB_MENU_LEADERBOARD);
}

bool mrb_leaderboard_after_game(APP_INSTANCE *app, bool upload_due, bool skip_leaderboard) {
  const MRB_GAME &game = app->game;
  mrb_leaderboard_release(app);
  if (!app->upload_scores || app->demo_file || game.custom_rules) return false;
  // Network calls block: the ticks that pass meanwhile must not pile up.
  Q7fTimerPause pause(q7f_timer);
  bool reached = true;
  if (upload_due) {
    show(app, "Uploading score...");
    reached = mrb_upload_current_high_score(app);
    q7f_save_user_data();
  }
  if (skip_leaderboard || !reached) return false;
  int mode = game.play_mode == MRB_MODE_EASY ? MRB_MODE_EASY : MRB_MODE_NORMAL;
  if (!download_board(app, mode)) return false;
  int encoded = static_cast<int>(mrb_leaderboard_obfuscate_score(game.score < 0 ? 0 : game.score));
  app->leaderboard_place = mrb_get_leaderboard_spot(app->leaderboard, app->user_name, encoded);
  return true;
}

void mrb_leaderboard_logic(APP_INSTANCE *app) { mrb_screen_back_logic(app, leave); }

void mrb_leaderboard_render(APP_INSTANCE *app) {
  mrb_screen_render_backdrop(app);
  ALLEGRO_COLOR shadow = al_map_rgba_f(0, 0, 0, 0.5f);
  float width = static_cast<float>(app->main_view->virtual_width);
  mrb_shadow_text(app->font[MRB_FONT_LARGE], q7f_color_white, shadow, width / 2, TITLE_Y, -TITLE_SHADOW, TITLE_SHADOW,
                  Q7F_FONT_ALIGN_CENTER, "Leaderboard");
  const Q7NET_LEADERBOARD *board = app->leaderboard;
  if (!board) {
    mrb_shadow_text(app->font[MRB_FONT_NORMAL], q7f_color_white, shadow, width / 2, UNAVAILABLE_Y, -ROW_SHADOW,
                    ROW_SHADOW, Q7F_FONT_ALIGN_CENTER, UNAVAILABLE_TEXT);
  }
  int rows = board ? std::min(board->entries, board->entry_slots) : 0;
  bool blink_on = (app->title_ticks / BLINK_TICKS) % 2 == 1;
  for (int i = 0; i < rows; i++) {
    const Q7NET_LEADERBOARD_ENTRY *row = board->entry[i];
    if (!row) continue;
    ALLEGRO_COLOR color = i == app->leaderboard_place && blink_on ? al_map_rgba_f(1, 1, 0, 1) : q7f_color_white;
    float y = FIRST_ROW_Y + ROW_HEIGHT * static_cast<float>(i);
    char text[Q7F_TEXT_LINE_SIZE];
    std::snprintf(text, sizeof text, " %s", row->name ? row->name : "");
    mrb_shadow_text(app->font[MRB_FONT_NORMAL], color, shadow, ROW_MARGIN, y, -ROW_SHADOW, ROW_SHADOW, 0, text);
    unsigned score = 0;
    bool shown = mrb_leaderboard_row_score(row->score, &score);
    std::snprintf(text, sizeof text, shown ? "%u " : " ", score);
    mrb_shadow_text(app->font[MRB_FONT_NORMAL], color, shadow, width - ROW_MARGIN, y, -ROW_SHADOW, ROW_SHADOW,
                    Q7F_FONT_ALIGN_RIGHT, text);
  }
  mrb_screen_render_front(app);
}
