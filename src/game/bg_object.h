// The faint ball silhouettes drifting across the background of every
// screen, with a random generator of their own so that they never disturb
// the game's sequence.
#pragma once

#include <cstdint>

struct APP_INSTANCE;

inline constexpr int MRB_MAX_BG_OBJECTS = 160;

struct MRB_BG_OBJECT {
  float x, y, z;
  float vx, vy, vz;  // vy is always 0
};

extern uint32_t mrb_bg_rng_state;

void mrb_setup_bg_objects(APP_INSTANCE *app);
// The same layout from a given seed, so that pictures of the title repeat.
void mrb_seed_bg_objects(APP_INSTANCE *app, uint32_t seed);
// One tick at the screen's speed.
void mrb_bg_objects_logic(APP_INSTANCE *app, float speed);
// Draws the silhouettes into the effects scratch bitmap.
void mrb_create_bg_object_effect(APP_INSTANCE *app);
void mrb_bg_objects_render(APP_INSTANCE *app);
