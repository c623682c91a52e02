// Colour helpers and the game's background colour, which fades to the
// level's colour and darkens with every loop of ten levels.
#pragma once

#include <allegro5/allegro.h>

struct APP_INSTANCE;

// Every channel, alpha included: from + (to - from) * t.
ALLEGRO_COLOR mrb_transition_color(ALLEGRO_COLOR from, ALLEGRO_COLOR to, float t);
// Red, green and blue times f; alpha kept.
ALLEGRO_COLOR mrb_darken_color(ALLEGRO_COLOR color, float f);
// The level colour's index for a level (never negative).
int mrb_level_color_index(int level);
// The factor a level's colour is darkened by: 0.75 per completed loop.
float mrb_level_darkness(int level);
void compute_bg_color(APP_INSTANCE *app);
