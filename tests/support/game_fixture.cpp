// Game instances for gameplay tests.
#include "support/game_fixture.h"

#include "src/game/game.h"
#include "src/app/game_end.h"
#include "src/game/particle.h"

namespace q7f_test {

// Level colours come from MRB_LEVEL_COLOR, every ball colour is opaque white, speed is 1 and the
// layout is landscape.
std::unique_ptr<APP_INSTANCE> make_game_instance() {
  auto app = std::make_unique<APP_INSTANCE>();
  for (int i = 0; i < MRB_LEVEL_COLORS; i++) app->level_color[i] = MRB_LEVEL_COLOR[i];
  for (ALLEGRO_COLOR &colour : app->ball_color) colour = {1, 1, 1, 1};
  app->game.speed_multiplier = 1.0f;
  app->landscape = true;
  return app;
}

// The seed and keyboard control are set before mrb_game_initialize runs, which is called with true
// and the mode.
void start_seeded_game(APP_INSTANCE *app, uint32_t seed, int mode) {
  app->demo_seed = seed;
  app->control_mode = MRB_CONTROL_KEYS;
  mrb_game_initialize(app, true, mode);
}

void game_tick(APP_INSTANCE *app) {
  mrb_game_screen_logic(app);
  mrb_particles_logic(app);
}

// Value-initialised, so every field not set here, the speeds among them, is zero.
MRB_BALL still_ball(int kind, float x, float y) {
  MRB_BALL ball{};
  ball.x = x;
  ball.y = y;
  ball.radius = MRB_BALL_RADIUS;
  ball.kind = kind;
  ball.active = true;
  return ball;
}

}  // namespace q7f_test
