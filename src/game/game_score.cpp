// Scoring: the value of a combo, banking it with its extra lives and
// high score, the combo timer, the face in the bar, and achievement
// progress. Depends on the framework's achievements, random numbers and
// sound, and on the particle module for the pop-ups.
#include <cstdint>

#include "q7f/extras/achievements.h"
#include "q7f/core/rng.h"
#include "src/game/achievements.h"
#include "src/game/game.h"
#include "src/main.h"
#include "src/game/sounds.h"
#include "src/game/particle.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr int32_t POINTS_PER_BALL = 1000;
constexpr int32_t CHAIN_BONUS = 250;
constexpr int EXTRA_LIFE_FLASH_TICKS = 120;
constexpr int32_t GOOD_GAME_SCORE = 99999;
constexpr int BLINK_TICKS = 3;
constexpr int IDLE_FACE_TICKS = 180;
constexpr int IDLE_FACE_SPREAD = 60;

}  // namespace

// ---------------------------------------------------------------- public functions

int32_t mrb_combo_value(int32_t combo) {
  if (combo <= 0) return 0;
  // Past this many balls the value no longer fits; a combo never gets there.
  constexpr int32_t LARGEST = (INT32_MAX - CHAIN_BONUS) / (POINTS_PER_BALL + CHAIN_BONUS);
  if (combo > LARGEST) return INT32_MAX;
  return combo * POINTS_PER_BALL + (combo - 1) * CHAIN_BONUS;
}

void mrb_game_achievement(APP_INSTANCE *app, int index) {
  if (app->game.custom_rules || !app->achievements) return;
  if (q7f_achievement_gotten(app->achievements, index)) return;
  q7f_update_achievement_progress(app->achievements, index, 1);
}

void mrb_game_accumulate_score(APP_INSTANCE *app) {
  MRB_GAME &game = app->game;
  if (game.combo_points <= 0) return;
  game.score = mrb_saturating_add(game.score, game.combo_points);
  // One life per bank, however many thresholds the bank passes.
  if (game.next_extra_life > 0 && game.score >= game.next_extra_life) {
    mrb_play_sound(app, MRB_SOUND_EXTRA_LIFE, 1.0f, mrb_game_sound_pan(game.player.x));
    game.lives = mrb_saturating_add(game.lives, 1);
    game.next_extra_life = mrb_saturating_add(game.next_extra_life, EXTRA_LIFE_STEP);
    mrb_game_create_extra_life_effect(app);
    game.extra_life_flash = EXTRA_LIFE_FLASH_TICKS;
  }
  unsigned &high_score = game.high_score[game.play_mode == MRB_MODE_NORMAL ? MRB_MODE_NORMAL : MRB_MODE_EASY];
  if (high_score < static_cast<unsigned>(game.score)) high_score = static_cast<unsigned>(game.score);
  if (game.score > GOOD_GAME_SCORE) mrb_game_achievement(app, MRB_ACHIEVEMENT_GOOD_GAME);
  mrb_game_create_score_effect(app, game.combo_points);
  game.combo_points = 0;
}

void mrb_game_combo_logic(APP_INSTANCE *app) {
  MRB_GAME &game = app->game;
  if (game.combo <= 0) return;
  game.player.combo_ticks++;
  if (game.player.combo_ticks < COMBO_WINDOW_TICKS) return;
  if (game.combo > WOAH_COMBO) {
    game.emo_state = MRB_EMO_WOAH;
    game.emo_ticks = WOAH_TICKS;
  }
  mrb_game_accumulate_score(app);
  game.shield = false;
  game.player.combo_ticks = 0;
  game.combo = 0;
  mrb_play_sound(app, MRB_SOUND_SCORE_UP, 1.0f, mrb_game_sound_pan(game.player.x));
}

void mrb_game_emo_logic(APP_INSTANCE *app) {
  MRB_GAME &game = app->game;
  switch (game.emo_state) {
    case MRB_EMO_NORMAL:
      if (--game.emo_ticks <= 0) {
        game.emo_state = MRB_EMO_BLINK;
        game.emo_ticks = BLINK_TICKS;
      }
      break;
    case MRB_EMO_BLINK:
    case MRB_EMO_WOAH:
    case MRB_EMO_DEAD:
      if (--game.emo_ticks <= 0) {
        game.emo_state = MRB_EMO_NORMAL;
        game.emo_ticks = IDLE_FACE_TICKS + q7f_random(&app->game_rng, IDLE_FACE_SPREAD);
      }
      break;
    default:
      break;
  }
}
