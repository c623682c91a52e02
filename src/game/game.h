// The game screen: the ball record, the game record kept in the instance,
// laying out levels and moving the balls, the player with its steering,
// shield and collisions, scoring, combos, lives and the flow of a game, and
// drawing the field with its bar. Split by concern over game_level.cpp,
// game_player.cpp, game_score.cpp, game_flow.cpp and game_render.cpp.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>

struct APP_INSTANCE;
struct ALLEGRO_CONFIG;

// ---------------------------------------------------------------- the field and its balls

inline constexpr float MRB_FIELD_WIDTH = 540.0f;
inline constexpr float MRB_FIELD_HEIGHT_UNITS = 440.0f;
inline constexpr float MRB_FIELD_CENTRE_X = 270.0f;
inline constexpr float MRB_FIELD_CENTRE_Y = 220.0f;
inline constexpr float MRB_BALL_RADIUS = 16.0f;
inline constexpr int MRB_MAX_BALLS = 256;
inline constexpr int MRB_COLOURS = 6;  // coloured kinds; 6 is black
inline constexpr int MRB_KIND_BLACK = 6;

// Values of MRB_GAME::game_state (2 is not used).
inline constexpr int MRB_GAME_WAITING = 0;
inline constexpr int MRB_GAME_PLAYING = 1;
inline constexpr int MRB_GAME_PAUSED = 3;
inline constexpr int MRB_GAME_OVER = 4;

// Values of MRB_GAME::emo_state, the face in the bar.
inline constexpr int MRB_EMO_NORMAL = 0;
inline constexpr int MRB_EMO_BLINK = 1;
inline constexpr int MRB_EMO_WOAH = 2;
inline constexpr int MRB_EMO_DEAD = 3;

// Timing and placing that several of the game's modules share.
// A ball collected within this many ticks of the last one extends the combo.
inline constexpr int COMBO_WINDOW_TICKS = 120;
// Ticks of the zooming ring that marks the balls of the player's colour.
inline constexpr int HIGHLIGHT_TICKS = 30;
// The wide layout's start area lies this far inside the field.
inline constexpr float START_MARGIN = 128.0f;
// A combo of more than WOAH_COMBO balls makes the face say "woah" this long.
inline constexpr int WOAH_COMBO = 9;
inline constexpr int WOAH_TICKS = 60;
// Between the player's rim and the texts that rise from it: the combo's
// points above, "1-Up" below.
inline constexpr float COMBO_TEXT_GAP = 16.0f + 8.0f;
// Every this many points in easy mode give an extra life.
inline constexpr int32_t EXTRA_LIFE_STEP = 75000;

// Limits that custom rules are held to when they are read.
inline constexpr int MRB_MAX_START_LEVEL = 100000;
inline constexpr int MRB_MAX_START_LIVES = 99;
inline constexpr float MRB_MIN_SPEED_MULTIPLIER = 0.1f;
inline constexpr float MRB_MAX_SPEED_MULTIPLIER = 10.0f;

// One ball, and the player.
struct MRB_BALL {
  float x, y;
  float z;  // depth, always 0
  float angle;  // direction of travel; for the player, the facing of its eyes
  float speed;
  float vx, vy;
  float radius;
  int32_t kind;         // 0 red, 1 green, 2 blue, 3 purple, 4 yellow, 5 orange, 6 black
  int32_t combo_ticks;  // player only: ticks since the last collected ball
  int32_t highlight;    // ticks left of the zooming highlight ring
  bool overlap;         // touched a ball of another kind in the last motion step
  bool active;
};

// The game in progress, and what a game keeps between games: the best
// scores and the rules it runs by.
struct MRB_GAME {
  int32_t game_state;
  int32_t resume_state;  // the state the pause menu returns to
  float speed_factor;    // multiplies every ball's motion
  float speed_step;      // added to speed_factor per collected ball
  ALLEGRO_COLOR bg_color;
  ALLEGRO_COLOR old_bg_color;
  float bg_blend;
  int32_t game_tick;
  int32_t extra_life_flash;
  int32_t play_mode;        // MRB_MODE_NORMAL or MRB_MODE_EASY
  int32_t next_extra_life;  // 0: never
  int32_t lives;
  int32_t level;  // from 0
  int32_t combo_points;  // the running combo, not yet banked
  int32_t score;
  unsigned high_score[2];  // by game mode
  int32_t combo;
  bool show_level;
  int32_t emo_state;
  int32_t emo_ticks;
  bool life_lost;
  int32_t untouched_ticks;
  int32_t level_start_lives;
  int32_t life_ticks;
  int32_t balls_left;
  MRB_BALL ball[MRB_MAX_BALLS];
  int32_t balls;
  MRB_BALL player;
  bool shield_pending;
  float move_angle, old_move_angle;
  float last_mouse_x, last_mouse_y;
  float shield_x, shield_y, shield_radius;
  bool shield;
  bool custom_rules;  // blocks achievements and score upload
  int32_t start_level;
  float speed_multiplier;
  int32_t start_lives;  // 0: the mode's default
};

// ---------------------------------------------------------------- rules

// Reads "speed_multiplier", "start_level" and "start_lives" from section
// "Game Data", held to their limits; junk and non-finite values are ignored.
void mrb_game_read_custom_rules(MRB_GAME *game, const ALLEGRO_CONFIG *user_data);
// The value of a running combo of n balls.
int32_t mrb_combo_value(int32_t combo);
// a + b for non-negative b, stopping at the largest int32_t.
int32_t mrb_saturating_add(int32_t a, int32_t b);
// Pan of a sound made at x on the field: -1 left edge, +1 right edge.
float mrb_game_sound_pan(float x);

// ---------------------------------------------------------------- level and balls

void mrb_game_initialize(APP_INSTANCE *app, bool use_demo_seed, int mode);
void mrb_game_setup_level(APP_INSTANCE *app, int level);
void mrb_game_drop_player(APP_INSTANCE *app, int kind);
int mrb_game_move_balls(APP_INSTANCE *app);
void mrb_game_move_ball(APP_INSTANCE *app, int index);
bool balls_collide(const MRB_BALL *a, const MRB_BALL *b);
void mrb_game_ball_shield_reaction(APP_INSTANCE *app, int index);
// The edge rule for one axis: the velocity that keeps a ball at position p
// (radius r) inside 0..size.
float mrb_bounce_velocity(float p, float v, float r, float size);

// ---------------------------------------------------------------- player

void mrb_game_move_player(APP_INSTANCE *app);
void mrb_game_shield_logic(APP_INSTANCE *app);
void mrb_game_check_player_collisions(APP_INSTANCE *app);
// The player's new facing after a move from (ox, oy) to (x, y).
float mrb_game_turn_player(float facing, float ox, float oy, float x, float y);

// ---------------------------------------------------------------- scoring and flow

// One tick of the game; true once a lost game's last splash has finished,
// when the game is over.
bool mrb_game_logic(APP_INSTANCE *app);
void mrb_gameplay_logic(APP_INSTANCE *app);
void mrb_game_accumulate_score(APP_INSTANCE *app);
void mrb_game_emo_logic(APP_INSTANCE *app);
// The combo timer that ends every player move: banks a combo left alone
// for two seconds.
void mrb_game_combo_logic(APP_INSTANCE *app);
// Reports progress of one achievement unless it is gotten or rules are custom.
void mrb_game_achievement(APP_INSTANCE *app, int index);
// Pauses a waiting or playing game.
void mrb_game_pause(APP_INSTANCE *app);
// Back from the pause to the state it interrupted.
void mrb_game_resume(APP_INSTANCE *app);

// ---------------------------------------------------------------- drawing

void mrb_game_render(APP_INSTANCE *app);
void mrb_game_render_hud(APP_INSTANCE *app);
