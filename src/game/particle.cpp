// The particle pool and the bursts made of it. Depends on the framework's
// bitmaps, text measures and random numbers, and on the text shapes made at
// start-up.
#include "src/game/particle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <numbers>

#include "q7f/q7f.h"
#include "q7f/core/rng.h"
#include "q7f/text/text.h"
#include "src/game/game.h"
#include "src/main.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
constexpr float SPLASH_PER_UNIT = 8.0f;  // particles per unit of radius
constexpr float SPLASH_GRAVITY = 0.5f;
constexpr float SPLASH_SIZE = 5.0f;
constexpr int SPLASH_LIFE = 30;
constexpr float SPLASH_MIN_RISE = -5.0f;
constexpr float SPLASH_RISE_RANGE = -5.0f;
constexpr float TEXT_SIZE = 3.0f;
constexpr int TEXT_LIFE = 45;
constexpr float TEXT_RISE = -10.0f;
constexpr float TEXT_SPREAD_PER_CHAR = 2.5f;
constexpr float TEXT_FALL_RANGE = 4.0f;
constexpr int EXTRA_LIFE_SHAPE = 10;
constexpr const char *EXTRA_LIFE_TEXT = "1-Up";

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

// One text shape burst into particles, offset by co (the width of the text
// before it) inside a text of width w and length l.
void burst_shape(APP_INSTANCE *app, const MRB_TEXT_SHAPE &shape, float left, float top, float co, float w,
                 float h, int l) {
  // Truncated sizes keep the spread fixed across the text. For "50" with w = 20 and l = 2, the
  // leftmost column gives vx = 1/20 × 5 − 2.5 = −2.25 and column 19 gives +2.5, so longer texts
  // fan out wider.
  float whole_w = std::trunc(w), whole_h = std::trunc(h);
  // The clamp keeps a bad count from reading past the shape's point arrays.
  int count = std::clamp(shape.count, 0, MRB_TEXT_SHAPE_POINTS);
  for (int i = 0; i < count; i++) {
    float gx = static_cast<float>(shape.x[i]), gy = static_cast<float>(shape.y[i]);
    float vx = (std::trunc(co + gx) + 1) / whole_w * TEXT_SPREAD_PER_CHAR * l - TEXT_SPREAD_PER_CHAR / 2 * l;
    // vy runs from about −2 at the shape's top row to +2 at the row that matches the line height.
    float vy = (gy + 1) / whole_h * TEXT_FALL_RANGE - TEXT_FALL_RANGE / 2;
    // Text particles have no gravity: they climb at TEXT_RISE each tick and end only when their
    // TEXT_LIFE runs out.
    mrb_create_particle(mrb_next_particle(app), MRB_LAYER_TEXT, left + gx + co, top + gy, 0, vx, vy, TEXT_RISE, 0,
                        TEXT_SIZE, TEXT_LIFE, app->bitmap[MRB_IMAGE_PARTICLE], q7f_color_white);
  }
}

}  // namespace

// ---------------------------------------------------------------- public functions

void mrb_create_particle(MRB_PARTICLE *particle, int layer, float x, float y, float z, float vx, float vy, float vz,
                         float gravity, float size, int life, Q7F_BITMAP *bitmap, ALLEGRO_COLOR color) {
  *particle = {layer, x, y, z, vx, vy, vz, gravity, size, bitmap, color, life, life, true};
}

// Position moves before gravity is added, and negative z is above the field. A splash with vz = −5
// and gravity 0.5 climbs and comes back to z = 0 on tick 21, which ends it before its 30 ticks of
// life.
void mrb_particle_logic(MRB_PARTICLE *particle) {
  if (!particle->active) return;
  particle->x += particle->vx;
  particle->y += particle->vy;
  particle->z += particle->vz;
  particle->vz += particle->gravity;
  // Back at the field it is gone.
  if (particle->z >= 0) {
    // Zeroing life makes render's fade factor 0, so the particle draws as nothing.
    particle->life = 0;
    particle->active = false;
    return;
  }
  // The decrement comes before the test, so a life of 30 is active for at most 30 ticks.
  if (--particle->life <= 0) particle->active = false;
}

void mrb_particle_render(const MRB_PARTICLE *particle, Q7F_BITMAP *bitmap) {
  // This guard stops the fade from dividing by zero.
  if (!bitmap || particle->life_max <= 0) return;
  const ALLEGRO_COLOR &c = particle->color;
  // Colour and alpha are both scaled by the life left. At life 15 of 30 with alpha 1, every
  // channel is halved.
  float f = static_cast<float>(particle->life) / static_cast<float>(particle->life_max) * c.a;
  // The halves are integer divisions: a 17-pixel image gives 8.
  float w = static_cast<float>(q7f_get_bitmap_width(bitmap) / 2);
  float h = static_cast<float>(q7f_get_bitmap_height(bitmap) / 2);
  q7f_draw_scaled_bitmap(bitmap, al_map_rgba_f(c.r * f, c.g * f, c.b * f, f), particle->x - w, particle->y - h,
                         particle->z, particle->size, particle->size, 0);
}

// The list holds pointers to particles, hence the double cast. Larger z, nearer the field, sorts
// first, so higher particles draw later and on top.
int mrb_particle_qsort_helper(const void *a, const void *b) {
  float za = (*static_cast<MRB_PARTICLE *const *>(a))->z;
  float zb = (*static_cast<MRB_PARTICLE *const *>(b))->z;
  if (za > zb) return -1;
  if (za < zb) return 1;
  return 0;
}

MRB_PARTICLE *mrb_next_particle(APP_INSTANCE *app) {
  // An index out of range restarts the ring at slot 0.
  if (app->next_particle < 0 || app->next_particle >= MRB_MAX_PARTICLES) app->next_particle = 0;
  MRB_PARTICLE *particle = &app->particle[app->next_particle];
  // The pool is a ring: once every slot is used, each new particle overwrites the oldest.
  app->next_particle = (app->next_particle + 1) % MRB_MAX_PARTICLES;
  return particle;
}

// The lists are filled with particles active before this tick's step. One that ends during the
// step is still listed and draws at zero life, unseen.
void mrb_particles_logic(APP_INSTANCE *app) {
  app->particle_list_front_count = 0;
  app->particle_list_back_count = 0;
  for (MRB_PARTICLE &particle : app->particle) {
    if (particle.active) {
      if (particle.layer == MRB_LAYER_TEXT) {
        app->particle_list_front[app->particle_list_front_count++] = &particle;
      } else {
        app->particle_list_back[app->particle_list_back_count++] = &particle;
      }
    }
    mrb_particle_logic(&particle);
  }
}

// count must match the list as filled by mrb_particles_logic.
void mrb_render_particle_list(APP_INSTANCE *app, MRB_PARTICLE **list, int count) {
  std::qsort(list, static_cast<size_t>(count), sizeof *list, mrb_particle_qsort_helper);
  Q7F_BITMAP *bitmap = app->bitmap[MRB_IMAGE_PARTICLE];
  for (int i = 0; i < count; i++) mrb_particle_render(list[i], bitmap);
}

bool mrb_particles_active(const APP_INSTANCE *app) {
  return std::any_of(std::begin(app->particle), std::end(app->particle),
                     [](const MRB_PARTICLE &particle) { return particle.active; });
}

void mrb_game_create_splash_effect(APP_INSTANCE *app, float x, float y, float size, ALLEGRO_COLOR color) {
  // A NaN or infinite size would make the particle count meaningless.
  if (!std::isfinite(size)) return;
  // More than the pool holds would only overwrite the burst's own start.
  float limit = std::min(SPLASH_PER_UNIT * size, static_cast<float>(MRB_MAX_PARTICLES));
  for (int i = 0; static_cast<float>(i) < limit; i++) {
    // Each particle takes eight draws from game_rng in a fixed order. Changing the count or the
    // order shifts every later value the game draws.
    float r[8];
    for (float &value : r) value = static_cast<float>(q7f_drand(&app->game_rng));
    float a = r[0] * TWO_PI;
    // Multiplying two uniform draws for the radius gathers particles toward the centre.
    float px = x + r[2] * r[1] * std::cos(a) * size;
    float py = y + r[4] * r[3] * std::sin(a) * size;
    // vz lies between −10 and −5, always upward.
    float vz = r[5] * SPLASH_RISE_RANGE + SPLASH_MIN_RISE;
    mrb_create_particle(mrb_next_particle(app), MRB_LAYER_SPLASH, px, py, 0, r[7] * std::cos(a), r[6] * std::sin(a),
                        vz, SPLASH_GRAVITY, SPLASH_SIZE, SPLASH_LIFE, app->bitmap[MRB_IMAGE_PARTICLE], color);
  }
}

void mrb_game_create_score_effect(APP_INSTANCE *app, int points) {
  Q7F_FONT *font = app->font[MRB_FONT_NORMAL];
  char text[16];
  // A minus sign gets no shape, but it still widens the text and moves co.
  std::snprintf(text, sizeof text, "%d", points);
  float w = q7f_get_text_width(font, text);
  float h = q7f_get_font_line_height(font);
  // A font still loading measures 0: no pop-up rather than particles at NaN.
  if (std::trunc(w) <= 0 || std::trunc(h) <= 0) return;
  const MRB_BALL &player = app->game.player;
  int length = static_cast<int>(std::strlen(text));
  // The pop-up starts COMBO_TEXT_GAP above the ball's top edge.
  float left = player.x - w / 2, top = player.y - player.radius - COMBO_TEXT_GAP;
  float co = 0;
  for (int k = 0; k < length; k++) {
    // Shapes 0 to 9 belong to the digits of the same value.
    if (text[k] >= '0' && text[k] <= '9') burst_shape(app, app->text_shape[text[k] - '0'], left, top, co, w, h, length);
    char one[2] = {text[k], '\0'};
    // co grows by each character's own width, so every shape sits where its glyph would.
    co += q7f_get_text_width(font, one);
  }
}

void mrb_game_create_extra_life_effect(APP_INSTANCE *app) {
  Q7F_FONT *font = app->font[MRB_FONT_NORMAL];
  float w = q7f_get_text_width(font, EXTRA_LIFE_TEXT);
  float h = q7f_get_font_line_height(font);
  if (std::trunc(w) <= 0 || std::trunc(h) <= 0) return;
  const MRB_BALL &player = app->game.player;
  // Adding the gap puts "1-Up" twice COMBO_TEXT_GAP lower than a score pop-up, so the two do not
  // overlap.
  float left = player.x - w / 2, top = player.y - player.radius + COMBO_TEXT_GAP;
  burst_shape(app, app->text_shape[EXTRA_LIFE_SHAPE], left, top, 0, w, h,
              static_cast<int>(std::strlen(EXTRA_LIFE_TEXT)));
}
