// The player: steering by keys, touch, relative or absolute mouse, keeping
// it on the field, turning its eyes after its motion, the growing shield,
// and its collisions with the balls. Depends on the framework's mouse,
// touch, views and sound, and on the particle and achievement modules.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "q7f/input/mouse.h"
#include "q7f/q7f.h"
#include "q7f/input/touch.h"
#include "q7f/core/view.h"
#include "src/game/achievements.h"
#include "src/game/game.h"
#include "src/main.h"
#include "src/game/sounds.h"
#include "src/game/mouse.h"
#include "src/game/particle.h"
#include "src/game/pointer.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float KEY_SPEED = 4.0f;
// Turning: the divisor of pi per tick falls as the move grows.
constexpr float TURN_DIVISOR_BASE = 24.0f;
constexpr float FINE_TURN_GAP = PI / 4;
constexpr float FINE_TURN_DIVISOR = 20.0f;
constexpr float FINE_TURN_SCALE = 5.0f;
// The half-unit slack of the absolute mouse's margin test.
constexpr float MARGIN_SLACK = 0.5f;
constexpr float SHIELD_GROWTH = 1.5f;
constexpr float SHIELD_MAX_RADIUS = 96.0f;
constexpr int OOPS_TICKS = 60;
constexpr int DEAD_FACE_TICKS = 60;

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

float wrap_angle(float a) {
  if (a > PI) a -= 2 * PI;
  if (a < -PI) a += 2 * PI;
  return a;
}

// Relative mouse: the motion since the last tick, in display pixels, moves
// the player by sensitivity units per virtual unit.
void steer_relative(APP_INSTANCE *app, float *x, float *y) {
  int dx = 0, dy = 0;
  q7f_get_mouse_mickeys(&dx, &dy, nullptr);
  // A minimised window scales by 0: no motion this tick rather than infinity.
  float scale_x = 0, scale_y = 0;
  if (q7f_get_view_scale(app->main_view, &scale_x, &scale_y)) {
    *x += dx / scale_x * app->mouse_sensitivity;
    *y += dy / scale_y * app->mouse_sensitivity;
  }
  mrb_warp_pointer(app, static_cast<float>(q7f_virtual_display_width / 2),
               static_cast<float>(q7f_virtual_display_height / 2));
}

// Absolute mouse: the player goes to the pointer. A pointer that wandered
// into the margin the player cannot follow and turns back is brought to the
// player, so that the player answers at once.
void steer_absolute(APP_INSTANCE *app, float *x, float *y) {
  MRB_GAME &game = app->game;
  float r = game.player.radius;
  float mx = q7f_get_mouse_x(), my = q7f_get_mouse_y();
  float tx = app->pointer_x, ty = app->pointer_y;
  bool warp = false;
  if (mx < r && mx > game.last_mouse_x) {
    tx = *x + (mx - game.last_mouse_x);
    warp = true;
  } else if (mx >= r && mx + r > MRB_FIELD_WIDTH + MARGIN_SLACK && mx < game.last_mouse_x) {
    tx = *x - (game.last_mouse_x - mx);
    warp = true;
  }
  if (my + MARGIN_SLACK < r && my > game.last_mouse_y) {
    ty = *y + (my - game.last_mouse_y);
    warp = true;
  } else if (my + MARGIN_SLACK >= r && my + r > MRB_FIELD_HEIGHT_UNITS + MARGIN_SLACK && my < game.last_mouse_y) {
    ty = *y - (game.last_mouse_y - my);
    warp = true;
  }
  game.last_mouse_x = mx;
  game.last_mouse_y = my;
  if (warp) mrb_warp_pointer(app, tx, ty);
  *x = app->pointer_x;
  *y = app->pointer_y;
}

// Applies this tick's steering; false when nothing steers (touch mode with
// no finger down).
bool steer(APP_INSTANCE *app, float *x, float *y) {
  if (app->control_mode == MRB_CONTROL_KEYS) {
    *x += app->input.move_x * KEY_SPEED;
    *y += app->input.move_y * KEY_SPEED;
  } else if (app->touch_index >= 1) {
    float s = app->mouse_sensitivity > 0 ? app->mouse_sensitivity : 1.0f;
    *x += (app->pointer_x - app->old_pointer_x) * s;
    *y += (app->pointer_y - app->old_pointer_y) * s;
  } else if (app->control_mode == MRB_CONTROL_MOUSE && app->mouse_sensitivity > 0) {
    steer_relative(app, x, y);
  } else if (app->control_mode == MRB_CONTROL_MOUSE) {
    steer_absolute(app, x, y);
  } else {
    return false;
  }
  return true;
}

void keep_on_field(MRB_BALL *player) {
  float r = player->radius;
  if (player->x - r < 0) player->x = r;
  if (player->x + r >= MRB_FIELD_WIDTH) player->x = MRB_FIELD_WIDTH - r;
  if (player->y - r < 0) player->y = r;
  if (player->y + r >= MRB_FIELD_HEIGHT_UNITS) player->y = MRB_FIELD_HEIGHT_UNITS - r;
}

void collect(APP_INSTANCE *app, MRB_BALL *ball) {
  MRB_GAME &game = app->game;
  MRB_BALL &player = game.player;
  mrb_play_sound(app, MRB_SOUND_COLLECT, 1.0f, mrb_game_sound_pan(ball->x));
  ball->active = false;
  if (player.combo_ticks < COMBO_WINDOW_TICKS) game.combo++;
  game.combo_points = mrb_combo_value(game.combo);
  player.combo_ticks = 0;
  // The next ball of another colour takes the player's, so there is always
  // one to chase while coloured balls remain.
  for (int i = 0; i < game.balls; i++) {
    MRB_BALL &next = game.ball[i];
    if (next.active && next.kind != MRB_KIND_BLACK && next.kind != player.kind) {
      next.kind = player.kind;
      next.highlight = HIGHLIGHT_TICKS;
      break;
    }
  }
  game.speed_factor += game.speed_step;
  mrb_game_create_splash_effect(app, ball->x, ball->y, ball->radius, app->ball_color[ball->kind]);
  game.untouched_ticks = 0;
}

void die(APP_INSTANCE *app, const MRB_BALL *killer) {
  MRB_GAME &game = app->game;
  MRB_BALL &player = game.player;
  if (game.life_ticks <= OOPS_TICKS) mrb_game_achievement(app, MRB_ACHIEVEMENT_OOPS);
  if (game.balls_left <= 1) mrb_game_achievement(app, MRB_ACHIEVEMENT_SO_CLOSE);
  mrb_game_create_splash_effect(app, player.x, player.y, player.radius, app->ball_color[player.kind]);
  mrb_play_sound(app, MRB_SOUND_LOSE_LIFE, 1.0f, mrb_game_sound_pan(player.x));
  mrb_game_accumulate_score(app);
  game.shield = false;
  game.combo = 0;
  if (game.lives > 0) game.lives--;
  game.life_lost = true;
  game.emo_state = MRB_EMO_DEAD;
  game.emo_ticks = DEAD_FACE_TICKS;
  if (app->control_mode == MRB_CONTROL_MOUSE) mrb_warp_pointer(app, player.x, player.y);
  if (app->touch_index >= 0) q7f_clear_touch_state();
  if (game.lives > 0) {
    int kind = killer->kind == MRB_KIND_BLACK ? player.kind : killer->kind;
    mrb_game_drop_player(app, kind);
    if (killer->kind != MRB_KIND_BLACK) {
      for (int i = 0; i < game.balls; i++) {
        if (game.ball[i].kind == kind) game.ball[i].highlight = HIGHLIGHT_TICKS;
      }
    }
  } else {
    player.active = false;
    game.game_state = MRB_GAME_OVER;
  }
  mrb_enable_mouse_cursor(true);
}

}  // namespace

// ---------------------------------------------------------------- public functions

float mrb_game_turn_player(float facing, float ox, float oy, float x, float y) {
  float d = std::hypot(x - ox, y - oy);
  float divisor = std::max(1.0f, TURN_DIVISOR_BASE - d);
  float target = std::atan2(oy - y, ox - x);
  bool positive;
  if (std::fabs(target - facing) < PI) {
    positive = target >= facing;
  } else {
    positive = facing > target;
  }
  float gap = std::fabs(wrap_angle(facing) - wrap_angle(target));
  // Slow fine turning when nearly aligned and moving slowly.
  if (gap < FINE_TURN_GAP && divisor > FINE_TURN_DIVISOR) divisor *= divisor / FINE_TURN_SCALE;
  float step = PI / divisor;
  float turned = step < gap ? (positive ? facing + step : facing - step) : target;
  return wrap_angle(turned);
}

void mrb_game_move_player(APP_INSTANCE *app) {
  MRB_GAME &game = app->game;
  MRB_BALL &player = game.player;
  if (!player.active) return;
  float ox = player.x, oy = player.y;
  float x = ox, y = oy;
  bool steered = steer(app, &x, &y);
  if (!std::isfinite(x) || !std::isfinite(y)) {
    x = ox;
    y = oy;
  }
  player.x = x;
  player.y = y;
  if (steered && game.shield_pending) {
    // The shield opens where the player was put, before the clamp.
    game.shield_x = x;
    game.shield_y = y;
    game.shield_radius = player.radius + 1;
    game.shield = true;
    game.shield_pending = false;
  }
  keep_on_field(&player);
  if (std::trunc(ox) != std::trunc(player.x) || std::trunc(oy) != std::trunc(player.y)) {
    game.old_move_angle = game.move_angle;
    game.move_angle = std::atan2(oy - player.y, ox - player.x);
    player.angle = mrb_game_turn_player(player.angle, ox, oy, player.x, player.y);
  }
  mrb_game_combo_logic(app);
}

void mrb_game_shield_logic(APP_INSTANCE *app) {
  MRB_GAME &game = app->game;
  if (!game.shield) return;
  game.shield_radius += SHIELD_GROWTH;
  if (game.shield_radius >= SHIELD_MAX_RADIUS) game.shield = false;
}

void mrb_game_check_player_collisions(APP_INSTANCE *app) {
  MRB_GAME &game = app->game;
  for (int i = 0; i < game.balls; i++) {
    MRB_BALL &ball = game.ball[i];
    if (!balls_collide(&ball, &game.player)) continue;
    if (ball.kind == game.player.kind) {
      collect(app, &ball);
    } else {
      die(app, &ball);
      return;
    }
  }
}
