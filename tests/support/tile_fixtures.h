// Tile fixtures for tilemap tests: one-frame animations of plain coloured
// squares with a dark notch in the top-left corner, so that a picture shows
// where every tile landed, and a tileset of them.
#pragma once

#include <allegro5/allegro.h>

#include "q7f/extras/animation.h"
#include "q7f/extras/tilemap.h"

namespace q7f_test {

// A size x size square of the colour with a 3 x 3 dark notch at its top-left.
Q7F_ANIMATION *make_square_animation(int size, ALLEGRO_COLOR colour);
// A tileset of 16-pixel tiles: 0 grey, 1 red, 2 green, 3 blue, 4 yellow,
// 5 magenta; tile 4 is animated, showing itself for 10 ticks, then tile 5
// for 10.
Q7F_TILESET *make_test_tileset();

}  // namespace q7f_test
