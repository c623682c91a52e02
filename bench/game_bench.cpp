// The game screen's cost: one logic tick (the game's logic and the particle
// pass) and one drawn frame, at level 0 and level 60 with the particle pool
// full, and the same frame's sprites drawn with plain Allegro calls from the
// same atlas for comparison. The game's data are found as the game finds them:
// the build links them beside this program (see bench/README.md).
#include <allegro5/allegro.h>
#include <allegro5/allegro_primitives.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "q7f/graphics/bitmap.h"
#include "q7f/q7f.h"
#include "q7f/text/text.h"
#include "q7f/core/view.h"
#include "src/game/bg_object.h"
#include "src/game/game.h"
#include "src/main.h"
#include "src/game/particle.h"

namespace {

constexpr uint32_t SEED = 20261216;
constexpr int WARM_UP_FRAMES = 30;

// The game as a player would have it mid-level: playing, the pool full of
// particles that live on.
void prepare_level(APP_INSTANCE *app, int level) {
  app->demo_seed = SEED;
  app->game.start_level = level;
  app->game.start_lives = 99;
  app->control_mode = MRB_CONTROL_KEYS;
  mrb_game_initialize(app, true, MRB_MODE_NORMAL);
  app->game.game_state = MRB_GAME_PLAYING;
  // Mid-level: the rings have finished zooming in.
  for (MRB_BALL &ball : app->game.ball) ball.highlight = 0;
  app->game.combo = 3;
  app->game.combo_points = mrb_combo_value(3);
  app->game.shield = true;
  app->game.shield_x = 200;
  app->game.shield_y = 200;
  app->game.shield_radius = 50;
  for (int i = 0; i < MRB_MAX_PARTICLES; i++) {
    float x = static_cast<float>(i * 37 % 540), y = static_cast<float>(i * 53 % 440);
    mrb_create_particle(&app->particle[i], i % 2 ? MRB_LAYER_SPLASH : MRB_LAYER_TEXT, x, y, -1, 0.01f, 0.01f,
                        -0.001f, 0, 5, 1 << 30, app->bitmap[MRB_IMAGE_PARTICLE], app->ball_color[i % 7]);
  }
  mrb_particles_logic(app);
}

// Keeps the measured tick in play: a death or a collection changes the
// state, which is put back untimed.
void keep_playing(benchmark::State &state, APP_INSTANCE *app, const MRB_GAME &snapshot) {
  MRB_GAME &game = app->game;
  if (game.game_state != MRB_GAME_PLAYING) {
    game.game_state = MRB_GAME_PLAYING;
    game.player.active = true;
  }
  if (game.balls_left < snapshot.balls_left * 3 / 4 || game.level != snapshot.level) {
    state.PauseTiming();
    game = snapshot;
    state.ResumeTiming();
  }
}

class Game {
 public:
  Game() {
    char program[] = "game_bench";
    char *argv[] = {program, nullptr};
    started_ = app_initialize(app_.get(), 1, argv);
    if (started_ && q7f_display) {
      al_resize_display(q7f_display, MRB_VIRTUAL_WIDTH, MRB_WIDE_HEIGHT);
      _mrb_update_views(app_.get(), MRB_VIRTUAL_WIDTH, MRB_WIDE_HEIGHT);
    }
  }
  ~Game() {
    app_exit(app_.get());
    q7f_finish();
  }
  bool started() const { return started_; }
  APP_INSTANCE *app() { return app_.get(); }

 private:
  std::unique_ptr<APP_INSTANCE> app_ = std::make_unique<APP_INSTANCE>();
  bool started_ = false;
};

Game *game() {
  static Game instance;
  return &instance;
}

void BM_GameLogic(benchmark::State &state) {
  APP_INSTANCE *app = game()->app();
  if (!game()->started()) {
    state.SkipWithError("the game did not start (run from the build folder under a display)");
    return;
  }
  prepare_level(app, static_cast<int>(state.range(0)));
  app->game.balls_left = mrb_game_move_balls(app);
  MRB_GAME snapshot = app->game;
  for (auto _ : state) {
    app->input.move_x = 0.3f;
    app->input.move_y = -0.2f;
    mrb_game_logic(app);
    mrb_particles_logic(app);
    keep_playing(state, app, snapshot);
  }
  state.counters["balls"] = app->game.balls;
}

void render_frame(APP_INSTANCE *app) {
  mrb_game_render(app);
  q7f_select_view(app->main_view);
  al_hold_bitmap_drawing(true);
  mrb_render_particle_list(app, app->particle_list_front, app->particle_list_front_count);
  al_hold_bitmap_drawing(false);
}

// ---- the same sprites with plain Allegro calls

ALLEGRO_BITMAP *raw(APP_INSTANCE *app, int slot) {
  Q7F_BITMAP *bitmap = app->bitmap[slot];
  return bitmap ? bitmap->bitmap : nullptr;
}

// The framework's perspective toward the view's focus, written out.
float project(float p, float focus, float z) { return focus + 540.0f * (p - focus) / (540.0f + z); }

void raw_sprite(ALLEGRO_BITMAP *bitmap, ALLEGRO_COLOR tint, float x, float y, float w, float h, float z = 0) {
  if (!bitmap) return;
  float l = project(x, 270, z), t = project(y, 220, z);
  float r = project(x + w, 270, z), b = project(y + h, 220, z);
  al_draw_tinted_scaled_bitmap(bitmap, tint, 0, 0, static_cast<float>(al_get_bitmap_width(bitmap)),
                               static_cast<float>(al_get_bitmap_height(bitmap)), l, t, r - l, b - t, 0);
}

void raw_centred(ALLEGRO_BITMAP *bitmap, ALLEGRO_COLOR tint, float x, float y, float size) {
  raw_sprite(bitmap, tint, x - size / 2, y - size / 2, size, size);
}

void raw_silhouettes(APP_INSTANCE *app) {
  ALLEGRO_BITMAP *scratch = raw(app, MRB_IMAGE_SCRATCH);
  ALLEGRO_BITMAP *ball = raw(app, 0);
  if (!scratch) return;
  ALLEGRO_STATE saved;
  al_store_state(&saved, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_TRANSFORM);
  al_set_target_bitmap(scratch);
  ALLEGRO_TRANSFORM identity;
  al_identity_transform(&identity);
  al_use_transform(&identity);
  al_set_clipping_rectangle(0, 0, 512, 512);
  al_clear_to_color(al_map_rgba(0, 0, 0, 0));
  al_set_clipping_rectangle(0, 0, 512, 440);
  al_hold_bitmap_drawing(true);
  float s = 512.0f / 540.0f;
  for (const MRB_BG_OBJECT &object : app->bg_object) {
    raw_sprite(ball, al_map_rgba_f(1, 1, 1, 1), object.x * s, object.y, 32 * s, 32, object.z);
  }
  al_hold_bitmap_drawing(false);
  al_restore_state(&saved);
  raw_sprite(scratch, al_map_rgba_f(0, 0, 0, 0.05f), 0, 0, 540, 512);
}

void raw_frame(APP_INSTANCE *app) {
  const MRB_GAME &game = app->game;
  const ALLEGRO_COLOR white = al_map_rgba_f(1, 1, 1, 1);
  q7f_select_view(q7f_default_view);
  al_reset_clipping_rectangle();
  al_clear_to_color(game.bg_color);
  q7f_select_view(app->main_view);
  q7f_set_clipping_rectangle(0, 0, 540, 440);
  raw_silhouettes(app);
  al_hold_bitmap_drawing(true);
  raw_sprite(raw(app, MRB_IMAGE_BACKGROUND), white, 0, 0, 540, 440);
  const MRB_BALL &player = game.player;
  // The combo ring shrinks over the combo window, as the game draws it.
  float ring = 2 * player.radius + 128.0f - static_cast<float>(player.combo_ticks) / 120.0f * 128.0f;
  raw_centred(raw(app, 9), al_map_rgba_f(0.125f, 0.125f, 0.125f, 0.125f), player.x, player.y, ring);
  raw_centred(raw(app, 9), al_map_rgba_f(0.125f, 0.125f, 0.0625f, 0.125f), game.shield_x, game.shield_y,
              2 * game.shield_radius);
  for (int i = 0; i < game.balls; i++) {
    const MRB_BALL &ball = game.ball[i];
    if (ball.active) raw_centred(raw(app, ball.kind), ball.overlap ? al_map_rgba_f(0.75f, 0.75f, 0.75f, 0.75f) : white, ball.x, ball.y, 32);
  }
  for (int i = 0; i < game.balls; i++) {
    const MRB_BALL &ball = game.ball[i];
    if (ball.active && ball.kind == player.kind) raw_centred(raw(app, 23), white, ball.x, ball.y, 64);
  }
  for (int slot : {player.kind, 8}) {
    ALLEGRO_BITMAP *bitmap = raw(app, slot);
    if (!bitmap) continue;
    float w = static_cast<float>(al_get_bitmap_width(bitmap)), h = static_cast<float>(al_get_bitmap_height(bitmap));
    al_draw_tinted_scaled_rotated_bitmap(bitmap, white, w / 2, h / 2, player.x, player.y, 32 / w, 32 / h,
                                         slot == 8 ? player.angle : 0, 0);
  }
  char text[16];
  std::snprintf(text, sizeof text, "%d", game.combo_points);
  for (int pass = 0; pass < 2; pass++) {
    q7f_draw_text(app->font[MRB_FONT_NORMAL], white, player.x - 2 * pass, player.y - 40 + 2 * pass, 0,
                  Q7F_FONT_ALIGN_CENTER, text);
  }
  for (int i = 0; i < app->particle_list_back_count; i++) {
    const MRB_PARTICLE *p = app->particle_list_back[i];
    raw_sprite(raw(app, MRB_IMAGE_PARTICLE), p->color, p->x - 4, p->y - 4, p->size, p->size, p->z);
  }
  al_hold_bitmap_drawing(false);
  al_set_clipping_rectangle(0, 0, al_get_display_width(q7f_display), al_get_display_height(q7f_display));
  al_draw_filled_rectangle(0, 440, 540.5f, 520.5f, al_map_rgba_f(0, 0, 0, 0.5f));
  al_hold_bitmap_drawing(true);
  // The bar's four texts, each with its shadow, as the game draws them.
  for (const char *label : {"Score", "Lives", "0", "99", "Score", "Lives", "0", "99"}) {
    q7f_draw_text(app->font[MRB_FONT_LARGE], white, 8, 448, 0, 0, label);
  }
  for (int slot : {17, 17, 19, 18}) raw_sprite(raw(app, slot), white, 238, 448, 64, 64);
  for (int i = 0; i < app->particle_list_front_count; i++) {
    const MRB_PARTICLE *p = app->particle_list_front[i];
    raw_sprite(raw(app, MRB_IMAGE_PARTICLE), p->color, p->x - 4, p->y - 4, p->size, p->size, p->z);
  }
  al_hold_bitmap_drawing(false);
}

template <void (*Draw)(APP_INSTANCE *)>
void BM_Render(benchmark::State &state) {
  APP_INSTANCE *app = game()->app();
  if (!game()->started()) {
    state.SkipWithError("the game did not start (run from the build folder under a display)");
    return;
  }
  prepare_level(app, static_cast<int>(state.range(0)));
  for (int i = 0; i < WARM_UP_FRAMES; i++) {
    Draw(app);
    al_flip_display();
  }
  for (auto _ : state) {
    Draw(app);
    al_flip_display();
  }
}

void BM_GameRender(benchmark::State &state) { BM_Render<render_frame>(state); }
void BM_RawAllegroRender(benchmark::State &state) { BM_Render<raw_frame>(state); }

}  // namespace

BENCHMARK(BM_GameLogic)->Arg(0)->Arg(60);
// llvmpipe rasterises on threads of its own, so a frame's cost is the whole
// process's CPU time, not the calling thread's.
BENCHMARK(BM_GameRender)->Arg(0)->Arg(60)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawAllegroRender)->Arg(0)->Arg(60)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// A game that did not start would measure nothing real, and its start-up
// messages would land in the middle of the report: stop before any of it.
int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!game()->started()) {
    std::fprintf(stderr,
                 "game_bench: the game did not start; it needs a display and the game's data, found as the game "
                 "finds it (data/q7f.dat in the working folder or beside the program)\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
