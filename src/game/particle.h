// The particle pool: splashes when a ball is collected or the player dies,
// numbers that burst from the player when points are banked, and the
// "1-Up" burst of an extra life. A fixed pool recycled oldest-first, so a
// burst never allocates.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>

#include "q7f/graphics/bitmap.h"

struct APP_INSTANCE;

inline constexpr int MRB_MAX_PARTICLES = 1024;
// Values of MRB_PARTICLE::layer.
inline constexpr int MRB_LAYER_TEXT = 0;    // drawn last, over every screen
inline constexpr int MRB_LAYER_SPLASH = 1;  // drawn by the game screen under the bar

struct MRB_PARTICLE {
  int32_t layer;
  float x, y, z;  // z: depth, 0 at the field, negative toward the viewer
  float vx, vy, vz;
  float gravity;  // added to vz every tick
  float size;
  Q7F_BITMAP *bitmap;  // recorded only; drawing uses the caller's image
  ALLEGRO_COLOR color;
  int32_t life;
  int32_t life_max;
  bool active;
};

void mrb_create_particle(MRB_PARTICLE *particle, int layer, float x, float y, float z, float vx, float vy, float vz,
                         float gravity, float size, int life, Q7F_BITMAP *bitmap, ALLEGRO_COLOR color);
void mrb_particle_logic(MRB_PARTICLE *particle);
void mrb_particle_render(const MRB_PARTICLE *particle, Q7F_BITMAP *bitmap);
// Painter's order for qsort over particle pointers: farther (larger z) first.
int mrb_particle_qsort_helper(const void *a, const void *b);

// The record the next new particle takes; the oldest is overwritten.
MRB_PARTICLE *mrb_next_particle(APP_INSTANCE *app);
// Empties both draw lists, files every active particle in its layer's list,
// then advances all of them.
void mrb_particles_logic(APP_INSTANCE *app);
// Sorts one draw list and draws it with the particle image.
void mrb_render_particle_list(APP_INSTANCE *app, MRB_PARTICLE **list, int count);
bool mrb_particles_active(const APP_INSTANCE *app);

void mrb_game_create_splash_effect(APP_INSTANCE *app, float x, float y, float size, ALLEGRO_COLOR color);
// The points of a bank flying out above the player.
void mrb_game_create_score_effect(APP_INSTANCE *app, int points);
// "1-Up" flying out below the player.
void mrb_game_create_extra_life_effect(APP_INSTANCE *app);
