// Levels and balls: the custom rules, the start of a game, the layout of a
// level from the game's seeded generator, dropping the player at the centre,
// and the motion of the balls with their edge bounce and the shield's push.
// Depends on the framework's random numbers, configuration, touch state,
// music and sound, and on the particle and colour modules.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <numbers>

#include "q7f/core/config.h"
#include "q7f/audio/music.h"
#include "q7f/core/rng.h"
#include "q7f/input/touch.h"
#include "src/game/color.h"
#include "src/game/game.h"
#include "src/main.h"
#include "src/game/sounds.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr const char *GAME_MUSIC = "data/music/going_for_it.xm";
constexpr int NORMAL_LIVES = 3;
constexpr int EASY_LIVES = 5;
constexpr int BALLS_AT_LEVEL_0 = 16;
constexpr int BALLS_PER_LEVEL = 4;
constexpr int BLACK_AT_LEVEL_0 = 2;
constexpr float MIN_BALL_SPEED = 0.25f;
constexpr float BALL_SPEED_RANGE = 0.75f;
constexpr float SPEED_GAIN_PER_LEVEL = 2.0f;
constexpr float DROP_CLEARANCE = 64.0f;
constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

float drand(APP_INSTANCE *app) { return static_cast<float>(q7f_drand(&app->game_rng)); }

void set_velocity(MRB_BALL *ball) {
  ball->vx = ball->speed * std::cos(ball->angle);
  ball->vy = ball->speed * std::sin(ball->angle);
}

void place_ball(APP_INSTANCE *app, MRB_BALL *ball, int kind) {
  const MRB_GAME &game = app->game;
  ball->kind = kind;
  ball->radius = MRB_BALL_RADIUS;
  float r = ball->radius;
  ball->x = r + drand(app) * (MRB_FIELD_WIDTH - 2 * r);
  ball->y = r + drand(app) * (MRB_FIELD_HEIGHT_UNITS - 2 * r);
  ball->angle = drand(app) * TWO_PI;
  ball->speed = (drand(app) * BALL_SPEED_RANGE + MIN_BALL_SPEED) * game.speed_multiplier;
  set_velocity(ball);
  ball->z = 0;
  ball->active = true;
}

void highlight_kind(MRB_GAME *game, int kind) {
  for (int i = 0; i < game->balls; i++) {
    if (game->ball[i].kind == kind) game->ball[i].highlight = HIGHLIGHT_TICKS;
  }
}

// Marks every active ball that touches one of another kind. Touching is
// symmetric, so a sweep over the balls sorted by x finds each touching pair
// once, checking only neighbours closer than two radii along x.
void mark_overlaps(MRB_GAME *game) {
  std::array<int, MRB_MAX_BALLS> order;
  int n = 0;
  for (int i = 0; i < game->balls; i++) {
    game->ball[i].overlap = false;
    if (game->ball[i].active) order[n++] = i;
  }
  const MRB_BALL *ball = game->ball;
  std::sort(order.begin(), order.begin() + n, [ball](int a, int b) { return ball[a].x < ball[b].x; });
  for (int a = 0; a < n; a++) {
    MRB_BALL &first = game->ball[order[a]];
    for (int b = a + 1; b < n; b++) {
      MRB_BALL &second = game->ball[order[b]];
      if (second.x - first.x >= 2 * MRB_BALL_RADIUS) break;  // every ball has the same radius
      if (first.kind != second.kind && balls_collide(&first, &second)) first.overlap = second.overlap = true;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- public functions

void mrb_game_read_custom_rules(MRB_GAME *game, const ALLEGRO_CONFIG *user_data) {
  game->custom_rules = false;
  game->speed_multiplier = 1.0f;
  game->start_level = 0;
  game->start_lives = 0;
  if (!user_data) return;
  float speed;
  if (q7f_parse_float(al_get_config_value(user_data, GAME_DATA, "speed_multiplier"), &speed)) {
    game->speed_multiplier = std::clamp(speed, MRB_MIN_SPEED_MULTIPLIER, MRB_MAX_SPEED_MULTIPLIER);
    game->custom_rules = true;
  }
  // Whole numbers that do not read as one count as 0, as they always have.
  if (const char *text = al_get_config_value(user_data, GAME_DATA, "start_level")) {
    int value = 0;
    if (!q7f_parse_int(text, &value)) value = 0;
    // Below 0 the ball counts reach zero and the colour table has no entry.
    game->start_level = static_cast<int32_t>(std::clamp(value, 0, static_cast<int>(MRB_MAX_START_LEVEL)));
    if (game->start_level != 0) game->custom_rules = true;
  }
  if (const char *text = al_get_config_value(user_data, GAME_DATA, "start_lives")) {
    int value = 0;
    if (!q7f_parse_int(text, &value)) value = 0;
    // 0 or less keeps the mode's default.
    game->start_lives = static_cast<int32_t>(std::clamp(value, 0, static_cast<int>(MRB_MAX_START_LIVES)));
    game->custom_rules = true;
  }
}

int32_t mrb_saturating_add(int32_t a, int32_t b) {
  if (b > 0 && a > INT32_MAX - b) return INT32_MAX;
  return a + b;
}

float mrb_game_sound_pan(float x) {
  if (!std::isfinite(x)) return 0.0f;
  return std::clamp((x - MRB_FIELD_CENTRE_X) / MRB_FIELD_CENTRE_X, -1.0f, 1.0f);
}

void mrb_game_initialize(APP_INSTANCE *app, bool use_demo_seed, int mode) {
  MRB_GAME &game = app->game;
  q7f_srand(&app->game_rng, use_demo_seed ? app->demo_seed : static_cast<uint32_t>(std::time(nullptr)));
  game.play_mode = mode == MRB_MODE_NORMAL ? MRB_MODE_NORMAL : MRB_MODE_EASY;
  game.score = 0;
  game.combo = 0;
  game.combo_points = 0;
  if (game.start_lives > 0) {
    game.lives = game.start_lives;
  } else {
    game.lives = game.play_mode == MRB_MODE_NORMAL ? NORMAL_LIVES : EASY_LIVES;
  }
  game.next_extra_life = game.play_mode == MRB_MODE_EASY ? EXTRA_LIFE_STEP : 0;
  game.shield = false;
  game.emo_state = MRB_EMO_NORMAL;
  game.emo_ticks = 0;
  mrb_game_setup_level(app, std::clamp(game.start_level, 0, MRB_MAX_START_LEVEL));
  game.old_bg_color = app->level_color[0];
  game.bg_blend = 0;
  if (app->music_enabled) q7f_play_music(GAME_MUSIC);
  game.game_tick = 0;
  game.extra_life_flash = 0;
  q7f_clear_touch_state();
  compute_bg_color(app);
  app->state = MRB_STATE_GAME;
}

void mrb_game_setup_level(APP_INSTANCE *app, int level) {
  MRB_GAME &game = app->game;
  level = std::clamp(level, 0, MRB_MAX_START_LEVEL);
  for (MRB_BALL &ball : game.ball) ball = {};
  game.balls = 0;
  int coloured = BALLS_PER_LEVEL * level + BALLS_AT_LEVEL_0;
  for (int i = 0; i < coloured && game.balls < MRB_MAX_BALLS; i++) game.ball[game.balls++].kind = i % MRB_COLOURS;
  int black = level / 2 + BLACK_AT_LEVEL_0;
  for (int i = 0; i < black && game.balls < MRB_MAX_BALLS; i++) game.ball[game.balls++].kind = MRB_KIND_BLACK;
  for (int i = 0; i < game.balls; i++) place_ball(app, &game.ball[i], game.ball[i].kind);

  mrb_game_drop_player(app, q7f_rand(&app->game_rng) % MRB_COLOURS);
  mrb_play_sound(app, MRB_SOUND_LEVEL_START, 1.0f, 0.0f);
  game.player.radius = MRB_BALL_RADIUS;
  highlight_kind(&game, game.player.kind);
  game.show_level = true;
  game.life_lost = false;
  game.level_start_lives = game.lives;
  game.speed_factor = 1.0f;
  game.level = level;
  game.speed_step = SPEED_GAIN_PER_LEVEL / static_cast<float>(coloured);
}

void mrb_game_drop_player(APP_INSTANCE *app, int kind) {
  MRB_GAME &game = app->game;
  MRB_BALL &player = game.player;
  player.kind = kind;
  player.active = true;
  player.combo_ticks = 0;
  game.combo = 0;
  game.game_state = MRB_GAME_WAITING;
  player.x = MRB_FIELD_CENTRE_X;
  player.y = MRB_FIELD_CENTRE_Y;
  player.z = 0;
  player.angle = std::numbers::pi_v<float> / 2;
  // Balls near the centre head away from it, so the new start is fair.
  for (int i = 0; i < game.balls; i++) {
    MRB_BALL &ball = game.ball[i];
    if (!ball.active) continue;
    float dx = ball.x - MRB_FIELD_CENTRE_X, dy = ball.y - MRB_FIELD_CENTRE_Y;
    if (std::hypot(dx, dy) >= DROP_CLEARANCE) continue;
    ball.angle = std::atan2(dy, dx);
    set_velocity(&ball);
  }
}

float mrb_bounce_velocity(float p, float v, float r, float size) {
  // Beyond an edge the ball always heads back in: a plain sign flip would
  // leave a ball pushed out by the shield jittering there for good.
  if (p - r < 0) v = std::fabs(v);
  if (p + r >= size) v = -std::fabs(v);
  return v;
}

void mrb_game_move_ball(APP_INSTANCE *app, int index) {
  MRB_GAME &game = app->game;
  MRB_BALL &ball = game.ball[index];
  float f = game.speed_factor;
  ball.x += ball.vx * f;
  ball.vx = mrb_bounce_velocity(ball.x, ball.vx, ball.radius, MRB_FIELD_WIDTH);
  ball.y += ball.vy * f;
  ball.vy = mrb_bounce_velocity(ball.y, ball.vy, ball.radius, MRB_FIELD_HEIGHT_UNITS);
  if (game.shield && std::hypot(ball.x - game.shield_x, ball.y - game.shield_y) < ball.radius + game.shield_radius) {
    mrb_game_ball_shield_reaction(app, index);
  }
}

void mrb_game_ball_shield_reaction(APP_INSTANCE *app, int index) {
  MRB_GAME &game = app->game;
  MRB_BALL &ball = game.ball[index];
  float a = std::atan2(ball.y - game.shield_y, ball.x - game.shield_x);
  float reach = game.shield_radius + ball.radius;
  ball.x = game.shield_x + std::cos(a) * reach;
  ball.y = game.shield_y + std::sin(a) * reach;
  ball.vx = std::cos(a) * ball.speed;
  ball.vy = std::sin(a) * ball.speed;
}

int mrb_game_move_balls(APP_INSTANCE *app) {
  MRB_GAME &game = app->game;
  int count = 0;
  for (int i = 0; i < game.balls; i++) {
    MRB_BALL &ball = game.ball[i];
    if (!ball.active) continue;
    mrb_game_move_ball(app, i);
    if (ball.kind != MRB_KIND_BLACK) count++;
    if (ball.highlight > 0) ball.highlight--;
  }
  mark_overlaps(&game);
  return count;
}

bool balls_collide(const MRB_BALL *a, const MRB_BALL *b) {
  if (!a->active || !b->active) return false;
  float s = a->radius + b->radius;
  float dx = std::fabs(a->x - b->x), dy = std::fabs(a->y - b->y);
  // The box test first: it throws out almost every pair cheaply.
  return s > dx && s > dy && std::sqrt(dx * dx + dy * dy) < s;
}
