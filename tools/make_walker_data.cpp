// Makes the walker example's data with the framework's own savers: the
// tileset (tiles drawn here pixel by pixel, one of them animated through its
// frame list), the two-layer tilemap, the collision map that matches the
// front layer, the walking character's animation and the vector font.
//   make_walker_data <folder>
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "q7f/extras/animation.h"
#include "q7f/graphics/bitmap.h"
#include "q7f/extras/collision.h"
#include "q7f/q7f.h"
#include "q7f/extras/tilemap.h"
#include "q7f/extras/vector.h"
#include "walker_font.h"
#include "examples/walker_data.h"
#include "walker_map.h"

namespace {

using namespace walker_map;

// Entries the flower's frame list gives to the open look, and again to the closed one, so the list
// holds twice this many.
constexpr int FLOWER_TICKS = 15;
// The walker's frame count; the swing table below is sized by it, and make_character paints and
// adds this many frames.
constexpr int CHARACTER_FRAMES = 4;
constexpr int CHARACTER_FRAME_TICKS = 8;

// ---------------------------------------------------------------- pixels

// A small fixed hash, so that speckles look random and never change.
unsigned noise(int x, int y, unsigned salt) {
  // Unsigned products wrap rather than overflow, so the same pixel and salt always give the same
  // hash; the salt keeps grass and dirt from speckling alike at one pixel.
  unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u + salt * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

ALLEGRO_COLOR shade(int r, int g, int b, int x, int y, unsigned salt) {
  // The offset d runs from -12 to 11 and each channel is clamped to 0..255: dirt's red 122 becomes
  // 110 to 133, while a channel of 250 with d = 11 stops at 255.
  int d = static_cast<int>(noise(x, y, salt) % 24) - 12;
  auto c = [d](int v) { return v + d < 0 ? 0 : v + d > 255 ? 255 : v + d; };
  return al_map_rgb(c(r), c(g), c(b));
}

// Alpha 0, so any pixel a tile or the walker does not cover is transparent.
const ALLEGRO_COLOR CLEAR = al_map_rgba(0, 0, 0, 0);

ALLEGRO_COLOR dirt(int x, int y) { return shade(122, 78, 44, x, y, 1); }
ALLEGRO_COLOR grass(int x, int y) { return shade(70, 168, 60, x, y, 2); }

// Grass within three pixels of the surface, earth below, nothing above.
ALLEGRO_COLOR ground_below(int x, int y, int surface) {
  if (y < surface) return CLEAR;
  return y < surface + 3 ? grass(x, y) : dirt(x, y);
}

ALLEGRO_COLOR tile_pixel(int tile, int x, int y) {
  switch (tile) {
    case GRASS: return ground_below(x, y, 0);
    case DIRT: return dirt(x, y);
    // The surface row falls by one per column, from TILE - 1 at x = 0 (only the bottom row filled)
    // to 0 at x = TILE - 1 (the whole column). make_collision_map gives this slope the same
    // heights, so drawing and collision agree.
    case SLOPE_UP: return ground_below(x, y, TILE - 1 - x);
    case SLOPE_DOWN: return ground_below(x, y, x);
    case HILL: return shade(46, 92, 110, x, y, 3);
    case HILL_TOP: {
      // A parabola opening downward: at dx = 0 the hill starts at row 6, at dx = 2 still at row 6
      // (4 / 8 is 0), and at dx = 8 at row 14.
      int dx = x - TILE / 2;
      return y >= 6 + dx * dx / 8 ? shade(46, 92, 110, x, y, 3) : CLEAR;
    }
    case FLOWER_OPEN:
    case FLOWER_CLOSED: {
      bool open = tile == FLOWER_OPEN;
      // A stem in column 8 from row 8 down; the yellow centre is (8,6) and its four neighbours,
      // and the petals fill radius 4 when open and 2 when closed.
      if (x == 8 && y >= 8) return al_map_rgb(40, 130, 40);
      int dx = x - 8, dy = y - 6, r = open ? 4 : 2;
      if (dx * dx + dy * dy <= 1) return al_map_rgb(250, 220, 60);
      if (dx * dx + dy * dy <= r * r) return open ? al_map_rgb(230, 70, 120) : al_map_rgb(150, 50, 90);
      return CLEAR;
    }
    default: return CLEAR;
  }
}

// A round orange walker with two eyes; its feet swing with the frame.
ALLEGRO_COLOR character_pixel(int frame, int x, int y) {
  // The body is a disc of radius 6 around (8,7); the eyes are tested inside it, so their pixels
  // take the dark colour instead of orange.
  int dx = x - 8, dy = y - 7;
  if (dx * dx + dy * dy <= 36) {
    if ((x == 9 || x == 12) && (y == 5 || y == 6)) return al_map_rgb(20, 20, 30);
    return al_map_rgb(240, 140, 40);
  }
  constexpr int swing[CHARACTER_FRAMES] = {0, 2, 0, -2};
  // Each foot is two pixels wide from row 13 down: frame 0 puts them at 5-6 and 10-11, frame 1 at
  // 7-8 and 8-9, and frame 3 at 3-4 and 12-13.
  int left_foot = 5 + swing[frame], right_foot = 10 - swing[frame];
  if (y >= 13 && ((x >= left_foot && x <= left_foot + 1) || (x >= right_foot && x <= right_foot + 1))) {
    return al_map_rgb(90, 50, 20);
  }
  return CLEAR;
}

template <typename Pixel>
Q7F_BITMAP *paint(int w, int h, Pixel pixel) {
  ALLEGRO_BITMAP *bitmap = al_create_bitmap(w, h);
  if (!bitmap) return nullptr;
  // al_put_pixel writes to the target bitmap, so the new bitmap must be the target first; the lock
  // lets every pixel be written before one unlock.
  al_set_target_bitmap(bitmap);
  al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_WRITEONLY);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) al_put_pixel(x, y, pixel(x, y));
  }
  al_unlock_bitmap(bitmap);
  Q7F_BITMAP *bp = q7f_encapsulate_bitmap(bitmap);
  // The Allegro bitmap is destroyed here only when it could not be wrapped.
  if (!bp) al_destroy_bitmap(bitmap);
  return bp;
}

// ---------------------------------------------------------------- the files

bool make_tileset(const std::string &path) {
  Q7F_TILESET *tileset = q7f_create_tileset(TILE, TILE);
  bool ok = tileset != nullptr;
  // Tiles are added in index order, so tileset->tile[FLOWER_OPEN] below is the tile drawn with
  // that index.
  for (int tile = 0; ok && tile < TILE_COUNT; tile++) {
    Q7F_ANIMATION *animation = q7f_create_animation();
    Q7F_BITMAP *bp = paint(TILE, TILE, [tile](int x, int y) { return tile_pixel(tile, x, y); });
    ok = animation && bp && q7f_animation_add_bitmap(animation, bp);
    // A bitmap the animation did not take is destroyed alone; after it has been added, only the
    // animation is destroyed on failure.
    if (!ok) q7f_destroy_bitmap(bp);
    ok = ok && q7f_animation_add_frame(animation, 0, 0, 0, 0, TILE, TILE, 0, 1, 0);
    ok = ok && q7f_add_tile(tileset, animation);
    if (!ok) q7f_destroy_animation(animation);
  }
  if (ok) {
    // The flower opens and closes: its tile shows itself and its closed
    // twin in turn.
    Q7F_TILE *flower = tileset->tile[FLOWER_OPEN];
    flower->flags = Q7F_TILE_FLAG_ANIMATED;
    // With FLOWER_TICKS = 15 the list has 30 entries: 0 to 14 show the open flower, 15 to 29 the
    // closed one.
    for (int i = 0; i < 2 * FLOWER_TICKS; i++) flower->frame_list[i] = i < FLOWER_TICKS ? FLOWER_OPEN : FLOWER_CLOSED;
    flower->frame_list_total = 2 * FLOWER_TICKS;
  }
  ok = ok && q7f_save_tileset(tileset, path.c_str());
  q7f_destroy_tileset(tileset);
  return ok;
}

bool make_tilemap(const std::string &path) {
  Q7F_TILEMAP *tilemap = q7f_create_tilemap(MAP_WIDTH, MAP_HEIGHT, 2);
  if (!tilemap) return false;
  for (int row = 0; row < MAP_HEIGHT; row++) {
    for (int column = 0; column < MAP_WIDTH; column++) {
      // Both layers come from walker_map for each cell, so the front layer here and the collision
      // map below read the same tiles.
      tilemap->layer[BACK_LAYER]->data[row][column] = static_cast<int16_t>(back_tile(column, row));
      tilemap->layer[FRONT_LAYER]->data[row][column] = static_cast<int16_t>(front_tile(column, row));
    }
  }
  tilemap->layer[BACK_LAYER]->speed_x = BACK_SPEED;
  tilemap->layer[BACK_LAYER]->speed_y = BACK_SPEED;
  bool ok = q7f_save_tilemap(tilemap, path.c_str());
  q7f_destroy_tilemap(tilemap);
  return ok;
}

bool make_collision_map(const std::string &path) {
  Q7F_COLLISION_TILEMAP *map = q7f_create_collision_tilemap(MAP_WIDTH, MAP_HEIGHT, TILE, TILE);
  if (!map) return false;
  map->flags = Q7F_COLLISION_TILEMAP_FLAG_USE_SLOPES;
  bool ok = true;
  for (int row = 0; row < MAP_HEIGHT; row++) {
    for (int column = 0; column < MAP_WIDTH; column++) {
      int tile = front_tile(column, row);
      // Every cell takes its flags; slope cells also take a height per column.
      map->data[row][column].flags = collision_flags(column, row);
      if (tile == SLOPE_UP || tile == SLOPE_DOWN) {
        int8_t heights[TILE];
        // These heights are the surface rows tile_pixel draws: TILE - 1 - c rising to the right, c
        // falling.
        for (int c = 0; c < TILE; c++) heights[c] = static_cast<int8_t>(tile == SLOPE_UP ? TILE - 1 - c : c);
        ok = ok && q7f_set_collision_tile_slope(map, column, row, heights);
      }
    }
  }
  ok = ok && q7f_save_collision_tilemap(map, path.c_str());
  q7f_destroy_collision_tilemap(map);
  return ok;
}

bool make_character(const std::string &path) {
  Q7F_ANIMATION *animation = q7f_create_animation();
  bool ok = animation != nullptr;
  for (int frame = 0; ok && frame < CHARACTER_FRAMES; frame++) {
    Q7F_BITMAP *bp = paint(TILE, TILE, [frame](int x, int y) { return character_pixel(frame, x, y); });
    ok = bp && q7f_animation_add_bitmap(animation, bp);
    if (!ok) q7f_destroy_bitmap(bp);
    // Frame number frame uses the bitmap added in this same pass, since bitmaps are added one per
    // frame in order.
    ok = ok && q7f_animation_add_frame(animation, frame, 0, 0, 0, TILE, TILE, 0, CHARACTER_FRAME_TICKS, 0);
  }
  ok = ok && q7f_save_animation(animation, path.c_str());
  q7f_destroy_animation(animation);
  return ok;
}

// Adds one polyline's segments; points are "x,y" pairs separated by spaces.
bool add_polyline(Q7F_VECTOR_OBJECT *object, const std::string &points) {
  // Each point after the first adds one segment from the point before it: "0,0 4,8 8,0" gives two
  // segments, a single point gives none, and an empty string gives none and succeeds.
  float px = 0, py = 0;
  bool first = true;
  const char *p = points.c_str();
  while (*p) {
    char *end = nullptr;
    float x = std::strtof(p, &end);
    // A point with no number or no comma after it fails the whole letter.
    if (end == p || *end != ',') return false;
    float y = std::strtof(end + 1, &end);
    if (!first && !q7f_add_vector_segment(object, px, py, 0, x, y, 0, al_map_rgb(255, 255, 255), 1)) return false;
    px = x;
    py = y;
    first = false;
    p = end;
    while (*p == ' ') p++;
  }
  return true;
}

bool make_font(const std::string &path) {
  Q7F_VECTOR_FONT *font = q7f_create_vector_font();
  bool ok = font != nullptr;
  for (const walker_font::Letter &letter : walker_font::LETTERS) {
    if (!ok) break;
    Q7F_VECTOR_OBJECT *object = q7f_create_vector_object();
    std::string strokes = letter.strokes;
    // Stopping at start <= size lets the text after the last '|' be read too; a trailing '|'
    // yields an empty polyline, which adds nothing.
    for (size_t start = 0; ok && object && start <= strokes.size();) {
      size_t bar = strokes.find('|', start);
      if (bar == std::string::npos) bar = strokes.size();
      ok = add_polyline(object, strokes.substr(start, bar - start));
      start = bar + 1;
    }
    // The character goes through unsigned char, so codes above 127 do not become negative.
    ok = ok && object && q7f_add_vector_character(font, static_cast<unsigned char>(letter.c), object, walker_font::ADVANCE);
    if (!ok) q7f_destroy_vector_object(object);
  }
  ok = ok && q7f_save_vector_font(font, path.c_str());
  q7f_destroy_vector_font(font);
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_walker_data <folder>\n");
    return 2;
  }
  if (!al_init() || !al_init_image_addon()) {
    std::fprintf(stderr, "make_walker_data: the image library did not start\n");
    return 1;
  }
  // Images are made in memory: no display is needed to build the data.
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  std::string folder = argv[1];
  // Embedded images pass through a scratch file in the framework's data
  // folder, which only a started framework has: the output folder serves.
  q7f_data_path = al_create_path_for_directory(folder.c_str());
  struct Output {
    const char *name;
    bool (*make)(const std::string &path);
  };
  constexpr Output outputs[] = {
      {TILESET_FILE, make_tileset}, {TILEMAP_FILE, make_tilemap}, {COLLISION_FILE, make_collision_map},
      {CHARACTER_FILE, make_character}, {FONT_FILE, make_font},
  };
  for (const Output &output : outputs) {
    // The first output that fails ends the program with status 1, and later files are not written.
    if (!output.make(folder + "/" + output.name)) {
      std::fprintf(stderr, "make_walker_data: could not write %s/%s\n", folder.c_str(), output.name);
      return 1;
    }
  }
  al_destroy_path(q7f_data_path);
  q7f_data_path = nullptr;
  return 0;
}
