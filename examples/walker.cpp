// Walker: a small example of the framework's extras working together. Pip,
// an animated character, walks a scrolling two-layer tilemap with the arrow
// keys, falls and climbs slopes against a collision map, and its name is
// drawn above it in a vector font. Every file it loads is made by the
// project's own generator (tools/make_walker_data.cpp).
//   Left / Right walk, Up or Space jumps, Escape quits.
// Once a second, and at the end, it prints where Pip is.
#include <allegro5/allegro.h>

#include <cstdio>
#include <string>

#include "examples/walker_data.h"
#include "q7f/extras/animation.h"
#include "q7f/extras/collision.h"
#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "q7f/q7f.h"
#include "q7f/extras/tilemap.h"
#include "q7f/extras/vector.h"

namespace {

using namespace walker_map;

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 240;
constexpr double TICKS_PER_SECOND = 60.0;
constexpr float START_X = 40, START_Y = 100;
constexpr float WALK_SPEED = 1.5f;
constexpr float GRAVITY = 0.3f, MAX_FALL = 5.0f, JUMP_SPEED = -5.0f;
// On the ground every tick presses two pixels down, so that the feet follow
// slopes down and find the ground again at once.
constexpr float GROUND_PRESS = 2.0f;
constexpr float NAME_SCALE = 1.5f, TITLE_SCALE = 2.0f;
constexpr const char *NAME = "PIP";
constexpr int STATUS_INTERVAL = 60;

struct Walker {
  Q7F_TILESET *tileset = nullptr;
  Q7F_TILEMAP *tilemap = nullptr;
  Q7F_COLLISION_TILEMAP *collision = nullptr;
  Q7F_ANIMATION *character = nullptr;
  Q7F_VECTOR_FONT *font = nullptr;
  Q7F_COLLISION_OBJECT *body = nullptr;
  float vy = 0;
  bool on_ground = false;
  bool facing_left = false;
  int walk_ticks = 0;
  int tick = 0;
};

void print_status(const Walker &w, const char *when) {
  std::printf("%s: x %.1f y %.1f %s\n", when, w.body->x, w.body->y, w.on_ground ? "on the ground" : "in the air");
  std::fflush(stdout);
}

// Across first, stopped by walls; then down or up, stopped by floors,
// slopes and ceilings.
void move(Walker &w, float dx) {
  Q7F_COLLISION_OBJECT *o = w.body;
  q7f_move_collision_object_x(o, o->x + dx);
  if (q7f_check_tilemap_collision_left(o, w.collision) || q7f_check_tilemap_collision_right(o, w.collision)) {
    o->x = q7f_get_tilemap_collision_x(o, w.collision);
  }
  bool walking = w.on_ground && w.vy >= 0;
  // A walker follows the ground up and down slopes by up to a tile row.
  if (walking) o->y = q7f_get_tilemap_walk_position(o, w.collision, 1);
  q7f_move_collision_object_y(o, o->y + (walking ? GROUND_PRESS : w.vy));
  bool landed = q7f_check_tilemap_collision_bottom(o, w.collision);
  bool bumped = q7f_check_tilemap_collision_top(o, w.collision);
  if (landed || bumped) {
    o->y = q7f_get_tilemap_collision_y(o, w.collision);
    w.vy = 0;
  }
  w.on_ground = landed;
}

void logic(void *data) {
  Walker &w = *static_cast<Walker *>(data);
  if (q7f_use_key_press(ALLEGRO_KEY_ESCAPE)) q7f_exit();
  float dx = 0;
  if (q7f_key_held(ALLEGRO_KEY_LEFT)) dx -= WALK_SPEED;
  if (q7f_key_held(ALLEGRO_KEY_RIGHT)) dx += WALK_SPEED;
  if (dx != 0) {
    w.facing_left = dx < 0;
    w.walk_ticks++;
  }
  bool jump = q7f_use_key_press(ALLEGRO_KEY_UP) || q7f_use_key_press(ALLEGRO_KEY_SPACE);
  if (jump && w.on_ground) {
    w.vy = JUMP_SPEED;
    w.on_ground = false;
  } else if (!w.on_ground) {
    w.vy = w.vy + GRAVITY < MAX_FALL ? w.vy + GRAVITY : MAX_FALL;
  }
  move(w, dx);
  if (++w.tick % STATUS_INTERVAL == 0) print_status(w, "status");
}

void render(void *data) {
  Walker &w = *static_cast<Walker *>(data);
  al_clear_to_color(al_map_rgb(120, 180, 230));
  // The camera keeps Pip in the middle; the map repeats without end.
  float camera_x = w.body->x + BODY_LEFT + BODY_WIDTH / 2 - SCREEN_WIDTH / 2.0f;
  ALLEGRO_COLOR white = al_map_rgb(255, 255, 255);
  q7f_render_tilemap(w.tilemap, w.tileset, BACK_LAYER, w.tick, camera_x, 0, 0, white);
  q7f_render_tilemap(w.tilemap, w.tileset, FRONT_LAYER, w.tick, camera_x, 0, 0, white);
  float x = w.body->x - camera_x, y = w.body->y;
  q7f_draw_animation(w.character, white, w.walk_ticks, x, y, 0, w.facing_left ? ALLEGRO_FLIP_HORIZONTAL : 0);
  float name_width = q7f_get_morphed_vector_text_width(w.font, NAME_SCALE, NAME);
  q7f_draw_morphed_vector_text(w.font, al_map_rgb(255, 250, 200), x + TILE / 2.0f - name_width / 2, y - 14, 0,
                               NAME_SCALE, NAME_SCALE, 1, 1, NAME);
  q7f_draw_morphed_vector_text_extrusion(w.font, al_map_rgb(40, 60, 120), 8, 8, 0, TITLE_SCALE, TITLE_SCALE, 1, 12, 1,
                                         "WALKER");
  q7f_draw_morphed_vector_text(w.font, white, 8, 8, 0, TITLE_SCALE, TITLE_SCALE, 1, 1, "WALKER");
}

bool load(Walker &w) {
  ALLEGRO_PATH *folder = al_get_standard_path(ALLEGRO_RESOURCES_PATH);
  if (!folder) return false;
  al_append_path_component(folder, DATA_FOLDER);
  std::string base = al_path_cstr(folder, '/');
  al_destroy_path(folder);
  auto file = [&](const char *name) { return base + name; };
  w.tileset = q7f_load_tileset(file(TILESET_FILE).c_str());
  w.tilemap = q7f_load_tilemap(file(TILEMAP_FILE).c_str());
  w.collision = q7f_load_collision_tilemap(file(COLLISION_FILE).c_str());
  w.character = q7f_load_animation(file(CHARACTER_FILE).c_str(), 0, false);
  w.font = q7f_load_vector_font(file(FONT_FILE).c_str());
  w.body = q7f_create_collision_object(BODY_LEFT, 0, BODY_WIDTH, TILE, POINT_SPACING, POINT_SPACING, 0);
  if (!w.tileset || !w.tilemap || w.tilemap->layers <= FRONT_LAYER || !w.collision || !w.character || !w.font ||
      !w.body) {
    std::printf("Failed to load the walker's data from %s\n", base.c_str());
    return false;
  }
  q7f_atlas_tileset(w.tileset);
  w.body->x = w.body->old_x = START_X;
  w.body->y = w.body->old_y = START_Y;
  return true;
}

void unload(Walker &w) {
  q7f_destroy_collision_object(w.body);
  q7f_destroy_vector_font(w.font);
  q7f_destroy_animation(w.character);
  q7f_destroy_collision_tilemap(w.collision);
  q7f_destroy_tilemap(w.tilemap);
  q7f_destroy_tileset(w.tileset);
}

}  // namespace

int main() {
  Walker walker;
  if (q7f_initialize("Walker", SCREEN_WIDTH, SCREEN_HEIGHT, TICKS_PER_SECOND, logic, render,
                     Q7F_USE_KEYBOARD | Q7F_FORCE_ASPECT, &walker) &&
      load(walker)) {
    print_status(walker, "start");
    q7f_run();
    print_status(walker, "end");
  }
  unload(walker);
  q7f_finish();
  return 0;
}
