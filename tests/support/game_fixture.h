// A game instance for gameplay tests: zeroed like the program's, with the
// level colours set and the custom rules at their defaults, playable without
// the framework running (no sound, no fonts, no display).
#pragma once

#include <memory>

#include "src/main.h"

namespace q7f_test {

std::unique_ptr<APP_INSTANCE> make_game_instance();
// Starts a game from a fixed seed with the keys steering.
void start_seeded_game(APP_INSTANCE *app, uint32_t seed, int mode);
// One tick of the game screen as the program runs it: the game's logic,
// then the particles.
void game_tick(APP_INSTANCE *app);
// A ball of a kind at a position, standing still.
MRB_BALL still_ball(int kind, float x, float y);

}  // namespace q7f_test
