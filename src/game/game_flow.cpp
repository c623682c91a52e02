// The flow of a game on the game screen: one tick in each of the waiting,
// playing, paused and game-over states, the inputs that move between them,
// one playing tick with its level clear, and the tick at which a lost game is
// over (what follows lives in game_end.cpp, above the screens). Depends on the framework's
// keyboard, mouse, touch and configuration, and on the pause page, the
// particles, colours and background objects.
#include <algorithm>

#include "q7f/input/keyboard.h"
#include "q7f/input/mouse.h"
#include "q7f/q7f.h"
#include "q7f/input/touch.h"
#include "q7f/core/view.h"
#include "src/game/achievements.h"
#include "src/game/bg_object.h"
#include "src/game/color.h"
#include "src/game/game.h"
#include "src/game/game_pause.h"
#include "src/main.h"
#include "src/game/sounds.h"
#include "src/game/mouse.h"
#include "src/game/particle.h"
#include "src/game/pointer.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr float BLEND_PER_TICK = 1.0f / 60.0f;
constexpr int FULL_MINUTE_TICKS = 3599;
constexpr int SEE_IT_THROUGH_LEVEL = 10;
}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

bool escape_pressed() { return q7f_key_pressed(ALLEGRO_KEY_ESCAPE) || q7f_key_pressed(ALLEGRO_KEY_BACK); }

void use_escape() {
  q7f_use_key_press(ALLEGRO_KEY_ESCAPE);
  q7f_use_key_press(ALLEGRO_KEY_BACK);
}

// The start signal of the current input mode; moves the player to where it
// starts and answers whether play starts.
bool start_signal(APP_INSTANCE *app) {
  MRB_BALL &player = app->game.player;
  switch (app->control_mode) {
    case MRB_CONTROL_TOUCH:
      if (app->touch_index <= 0 || !q7f_touch_pressed(app->touch_index)) return false;
      player.x = MRB_FIELD_CENTRE_X;
      player.y = MRB_FIELD_CENTRE_Y;
      q7f_discard_mouse_mickeys();
      q7f_use_touch_press(app->touch_index);
      return true;
    case MRB_CONTROL_KEYS:
      if (!app->input.button) return false;
      player.x = MRB_FIELD_CENTRE_X;
      player.y = MRB_FIELD_CENTRE_Y;
      return true;
    case MRB_CONTROL_MOUSE:
      break;
    default:
      return false;
  }
  if (!app->landscape) {
    if (!q7f_touch_pressed(0)) return false;
    player.x = MRB_FIELD_CENTRE_X;
    player.y = MRB_FIELD_CENTRE_Y;
    mrb_warp_pointer(app, player.x, player.y);
    q7f_discard_mouse_mickeys();
    q7f_use_touch_press(0);
    return true;
  }
  float w = app->lower_view ? static_cast<float>(app->lower_view->virtual_width) : MRB_FIELD_WIDTH;
  float h = app->lower_view ? static_cast<float>(app->lower_view->virtual_height) : MRB_FIELD_HEIGHT_UNITS;
  bool inside = app->pointer_x >= START_MARGIN && app->pointer_x < w - START_MARGIN &&
                app->pointer_y >= START_MARGIN && app->pointer_y < h - START_MARGIN;
  bool started = q7f_mouse_button_pressed(0) && inside;
  if (started) {
    player.x = app->pointer_x;
    player.y = app->pointer_y;
    q7f_discard_mouse_mickeys();
    q7f_use_touch_press(0);
  }
  q7f_use_mouse_button_press(0);
  return started;
}

void waiting_tick(APP_INSTANCE *app) {
  MRB_GAME &game = app->game;
  if (escape_pressed()) {
    mrb_game_pause(app);
    return;
  }
  if (start_signal(app)) {
    mrb_play_sound(app, MRB_SOUND_PLAY, 1.0f, mrb_game_sound_pan(game.player.x));
    game.player.active = true;
    game.game_state = MRB_GAME_PLAYING;
    game.shield_pending = true;
    game.show_level = false;
    mrb_enable_mouse_cursor(false);
    app->input.button = false;
  }
  if (game.game_state == MRB_GAME_PLAYING) {
    game.untouched_ticks = 0;
    game.life_ticks = 0;
  }
  // The balls keep bouncing while the game waits.
  mrb_game_move_balls(app);
}

void playing_tick(APP_INSTANCE *app) {
  mrb_enable_mouse_cursor(false);
  bool pause = q7f_mouse_button_pressed(0) || escape_pressed() || app->input.button || app->input.joystick_lost;
  if (!pause) {
    mrb_gameplay_logic(app);
    return;
  }
  if (app->control_mode == MRB_CONTROL_MOUSE) {
    mrb_warp_pointer(app, app->game.player.x, app->game.player.y);
    mrb_enable_mouse_cursor(true);
    q7f_use_mouse_button_press(app->touch_index);
  }
  mrb_game_pause(app);
  app->input.button = false;
}

void paused_tick(APP_INSTANCE *app) {
  if (escape_pressed()) {
    use_escape();
    mrb_game_resume(app);
    return;
  }
  mrb_game_pause_menu_logic(app);
}

void clear_level(APP_INSTANCE *app) {
  MRB_GAME &game = app->game;
  mrb_game_achievement(app, MRB_ACHIEVEMENT_GETTING_INTO_IT);
  if (!game.life_lost) mrb_game_achievement(app, MRB_ACHIEVEMENT_FULL_COMBO);
  if (game.lives == game.level_start_lives) mrb_game_achievement(app, MRB_ACHIEVEMENT_GETTING_GOOD);
  if (game.combo > WOAH_COMBO) {
    game.emo_state = MRB_EMO_WOAH;
    game.emo_ticks = WOAH_TICKS;
  }
  mrb_game_accumulate_score(app);
  for (int i = 0; i < game.balls; i++) {
    const MRB_BALL &ball = game.ball[i];
    if (ball.active && ball.kind == MRB_KIND_BLACK) {
      mrb_game_create_splash_effect(app, ball.x, ball.y, ball.radius, app->ball_color[MRB_KIND_BLACK]);
    }
  }
  q7f_clear_touch_state();
  mrb_enable_mouse_cursor(true);
  game.old_bg_color = game.bg_color;
  mrb_game_setup_level(app, game.level + 1);
  game.shield = false;
  game.bg_blend = 0;
  game.combo = 0;
  if (game.level >= SEE_IT_THROUGH_LEVEL) mrb_game_achievement(app, MRB_ACHIEVEMENT_SEE_IT_THROUGH);
}

}  // namespace

// ---------------------------------------------------------------- public functions

void mrb_game_pause(APP_INSTANCE *app) {
  MRB_GAME &game = app->game;
  game.resume_state = game.game_state;
  q7f_clear_touch_state();
  q7f_clear_mouse_state();
  game.game_state = MRB_GAME_PAUSED;
  mrb_game_pause_menu_open(app);
  if (app->control_mode == MRB_CONTROL_KEYS) app->input.move_y_pressed = false;
  mrb_enable_mouse_cursor(true);
  use_escape();
}

void mrb_game_resume(APP_INSTANCE *app) {
  MRB_GAME &game = app->game;
  game.game_state = game.resume_state;
  // The pause cleared the mouse state; put the pointer on the player so that
  // absolute steering does not jump to the corner.
  if (app->control_mode == MRB_CONTROL_MOUSE && game.game_state == MRB_GAME_PLAYING) {
    mrb_warp_pointer(app, game.player.x, game.player.y);
    app->pointer_x = app->old_pointer_x = game.player.x;
    app->pointer_y = app->old_pointer_y = game.player.y;
    app->warp_grace = MRB_WARP_GRACE_TICKS;
  }
}

void mrb_gameplay_logic(APP_INSTANCE *app) {
  MRB_GAME &game = app->game;
  mrb_game_shield_logic(app);
  if (game.player.active) mrb_game_move_player(app);
  game.balls_left = mrb_game_move_balls(app);
  mrb_game_check_player_collisions(app);
  game.life_ticks++;
  game.untouched_ticks++;
  if (game.untouched_ticks > FULL_MINUTE_TICKS) mrb_game_achievement(app, MRB_ACHIEVEMENT_BOB_AND_WEAVE);
  // The clear comes on the tick after the last ball was collected.
  if (game.balls_left == 0) clear_level(app);
}

bool mrb_game_logic(APP_INSTANCE *app) {
  MRB_GAME &game = app->game;
  bool over = false;
  if (game.bg_blend < 1) game.bg_blend = std::min(1.0f, game.bg_blend + BLEND_PER_TICK);
  if (game.extra_life_flash != 0) game.extra_life_flash--;
  compute_bg_color(app);
  mrb_game_emo_logic(app);
  mrb_bg_objects_logic(app, game.speed_factor);
  switch (game.game_state) {
    case MRB_GAME_PAUSED:
      paused_tick(app);
      break;
    case MRB_GAME_OVER:
      // The last splash finishes before the game ends.
      over = !mrb_particles_active(app);
      break;
    case MRB_GAME_WAITING:
      waiting_tick(app);
      break;
    default:
      playing_tick(app);
      break;
  }
  game.game_tick++;
  app->input.joystick_lost = false;
  return over;
}
