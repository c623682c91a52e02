// Tilemaps: layers of tile numbers, their file format, and drawing a layer
// with parallax and depth through the current view. Builds on tilesets,
// animations and the views' projection.
#include "q7f/extras/tilemap.h"
#include "q7f/core/file.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "q7f/internal/format_io.h"
#include "q7f/core/view.h"
#include "q7f/core/raii.h"

// ---------------------------------------------------------------- constants and types

namespace {

// The text a tilemap file's header must carry; a load compares the header's text with it and
// refuses any other.
constexpr const char *TILEMAP_MAGIC = "Q7F_TILEMAP";
// Only files of this version have their layers read; a file of another version loads as an empty
// tilemap.
constexpr int TILEMAP_VERSION = 0;
// Each tile number takes two bytes in a file; read_layer uses this to compare a layer's size with
// the bytes left.
constexpr int64_t TILE_NUMBER_BYTES = 2;
// Columns or rows drawn beyond those that fit the screen: one partly shown
// on each side and one for the rounding of the first.
constexpr int EXTRA_CELLS = 3;

using TilemapPtr = Q7fOwner<Q7F_TILEMAP, q7f_destroy_tilemap>;
using LayerPtr = Q7fOwner<Q7F_TILEMAP_LAYER, q7f_destroy_tilemap_layer>;

// ---------------------------------------------------------------- internal functions

bool valid_layer_size(int64_t width, int64_t height) {
  // The product is taken in int64_t, so 32767 x 32767 cannot overflow; it is about 1.07 billion
  // cells, above the 16,777,216 cap, so it is refused although each side is allowed, while 4096 x
  // 4096 just fits.
  return width >= 1 && height >= 1 && width <= Q7F_MAX_TILEMAP_SIDE && height <= Q7F_MAX_TILEMAP_SIDE &&
         width * height <= Q7F_MAX_TILEMAP_CELLS;
}

// Reads two 16-bit sizes, width x height tile numbers, six floats stored as text and the flags; on
// any fault LayerPtr frees the half-read layer and null is returned.
LayerPtr read_layer(q7f_format::Reader &in) {
  int width = in.i16(), height = in.i16();
  if (!in.ok() || !valid_layer_size(width, height)) return nullptr;
  // Refuse sizes the rest of the file cannot hold before allocating for them.
  if (static_cast<int64_t>(width) * height * TILE_NUMBER_BYTES > in.remaining()) return nullptr;
  // The zero-filled layer keeps every tile number in one block at data[0], so a single read fills
  // all rows.
  LayerPtr layer(q7f_create_tilemap_layer(width, height));
  if (!layer) return nullptr;
  in.bytes(layer->data[0], static_cast<size_t>(width) * static_cast<size_t>(height) * TILE_NUMBER_BYTES);
  // The file is little-endian whatever the machine is.
  auto *bytes = reinterpret_cast<unsigned char *>(layer->data[0]);
  // Converts in place, low byte first: entry i only reads bytes 2i and 2i+1 before overwriting
  // those same two bytes, so no later entry's bytes are touched.
  for (int64_t i = 0; i < static_cast<int64_t>(width) * height; i++) {
    layer->data[0][i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  // The order of these six floats must match the order write_layer uses.
  float *values[] = {&layer->x, &layer->y, &layer->z, &layer->scale, &layer->speed_x, &layer->speed_y};
  for (float *value : values) *value = in.text_float();
  layer->flags = in.i32();
  // One check covers short reads in the sizes, tile numbers, floats and flags.
  return in.ok() ? std::move(layer) : nullptr;
}

// Writes the same fields in the same order that read_layer reads, one tile number at a time
// through each row pointer.
void write_layer(q7f_format::Writer &out, const Q7F_TILEMAP_LAYER &layer) {
  out.i16(layer.width);
  out.i16(layer.height);
  for (int row = 0; row < layer.height; row++) {
    for (int column = 0; column < layer.width; column++) out.i16(layer.data[row][column]);
  }
  for (float value : {layer.x, layer.y, layer.z, layer.scale, layer.speed_x, layer.speed_y}) out.text_float(value);
  out.i32(layer.flags);
}

// Numbers outside 0 .. tiles - 1 and empty slots give null, so such tiles draw nothing.
const Q7F_ANIMATION *tile_animation(const Q7F_TILESET &tileset, int tile) {
  if (tile < 0 || tile >= tileset.tiles || !tileset.tile[tile]) return nullptr;
  return tileset.tile[tile]->animation;
}

void draw_tile(const Q7F_TILESET &tileset, int tile, int tick, double x, double y, float z, float scale,
               ALLEGRO_COLOR color) {
  // The number is first mapped through the tile's frame list for this tick; the animation of the
  // resulting number is drawn.
  const Q7F_ANIMATION *animation = tile_animation(tileset, q7f_get_tile(&tileset, tile, tick));
  if (!animation) return;
  q7f_draw_scaled_animation(const_cast<Q7F_ANIMATION *>(animation), color, tick, static_cast<float>(x),
                            static_cast<float>(y), z, scale, 0);
}

// Maps any index onto 0 .. count - 1, so the layer repeats both ways: index -1 with count 10 gives
// fmod -1, plus 10 is 9. The clamp catches a tiny negative remainder that rounds to exactly count
// once count is added.
int wrapped(double index, int count) {
  double r = std::fmod(index, count);
  if (r < 0) r += count;
  return std::clamp(static_cast<int>(r), 0, count - 1);
}

// Cells the screen shows along one axis, never more than its pixels.
int visible_cells(double screen, double cell) {
  // With a screen of 320 and a cell of 16, this gives 20 + 3 = 23; with a cell of 0.001, the min
  // holds the count at 320 + 3.
  return static_cast<int>(std::min(screen, std::trunc(screen / cell))) + EXTRA_CELLS;
}

// The first cell the camera shows: trunc(u), less one when u < 0.
double first_cell(double u) { return std::trunc(u) - (u < 0 ? 1 : 0); }

void draw_normal_layer(const Q7F_TILEMAP_LAYER &l, const Q7F_TILESET &s, int tick, float x, float y, float z,
                       ALLEGRO_COLOR color) {
  const Q7F_VIEW &view = *q7f_current_view;
  // Depth of the layer relative to the camera; each tile is projected at this depth.
  float dz = l.z - z;
  double origin_x = q7f_project_x(0, dz), origin_y = q7f_project_y(0, dz);
  // The size on screen of one unit at the layer's depth.
  double k = q7f_project_x(1, dz) - origin_x;
  double sw = static_cast<double>(s.width) * l.scale, sh = static_cast<double>(s.height) * l.scale;
  double cell_w = sw * k, cell_h = sh * k;
  // Camera x 100, speed_x 0.5 and layer x 10 give a scroll of 40; a speed of 0 keeps the layer
  // still on the screen.
  double scroll_x = static_cast<double>(x) * l.speed_x - l.x, scroll_y = static_cast<double>(y) * l.speed_y - l.y;
  // A scale of 0 or a non-finite projection would make the cell size zero, negative, NaN or
  // infinite; NaN fails the > 0 test too.
  if (!(cell_w > 0) || !(cell_h > 0) || !std::isfinite(cell_w) || !std::isfinite(cell_h) ||
      !std::isfinite(scroll_x) || !std::isfinite(scroll_y)) {
    return;
  }
  // Column c starts at screen x origin_x + k(c * sw - scroll_x), so screen x 0 lies in column
  // scroll_x / sw - origin_x / cell_w. With scroll 40, sw 16, k 1 and origin 0 that is 2.5, giving
  // column 2, then one more to the left, so drawing starts at column 1.
  double first_column = first_cell((scroll_x * k) / cell_w - origin_x / cell_w) - 1;
  double first_row = first_cell((scroll_y * k) / cell_h - origin_y / cell_h) - 1;
  int columns = visible_cells(view.virtual_width, cell_w), rows = visible_cells(view.virtual_height, cell_h);
  bool solid = l.flags & Q7F_TILEMAP_LAYER_FLAG_SOLID;
  for (int j = 0; j < rows; j++) {
    double row = first_row + j;
    const int16_t *data = l.data[wrapped(row, l.height)];
    for (int i = 0; i < columns; i++) {
      double column = first_column + i;
      int tile = data[wrapped(column, l.width)];
      // Number 0 is left empty unless the layer is solid.
      if (tile == 0 && !solid) continue;
      // Column 1 with sw 16 and scroll 40 is placed at x = -24 in layer units.
      draw_tile(s, tile, tick, column * sw - scroll_x, row * sh - scroll_y, dz, l.scale, color);
    }
  }
}

// Fixed to the screen from its top-left corner, as far as the layer reaches.
void draw_static_layer(const Q7F_TILEMAP_LAYER &l, const Q7F_TILESET &s, int tick, ALLEGRO_COLOR color) {
  const Q7F_VIEW &view = *q7f_current_view;
  // Guards the divisions by the tile size below.
  if (s.width < 1 || s.height < 1) return;
  // 240 / 16 + 1 gives 16 rows, never more than the layer has. Tile number 0 is not skipped on a
  // static layer.
  int rows = std::min(view.virtual_height / s.height + 1, l.height);
  int columns = std::min(view.virtual_width / s.width + 1, l.width);
  for (int j = 0; j < rows; j++) {
    for (int i = 0; i < columns; i++) {
      draw_tile(s, l.data[j][i], tick, static_cast<double>(i) * s.width * l.scale,
                static_cast<double>(j) * s.height * l.scale, 0, l.scale, color);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- layers and maps

Q7F_TILEMAP_LAYER *q7f_create_tilemap_layer(int width, int height) {
  // The layer starts at offset 0, depth 0, scale 1 and speeds 1, with every tile number 0.
  if (!valid_layer_size(width, height)) return nullptr;
  LayerPtr layer(new (std::nothrow) Q7F_TILEMAP_LAYER{});
  if (!layer) return nullptr;
  layer->width = width;
  layer->height = height;
  layer->scale = layer->speed_x = layer->speed_y = 1.0f;
  layer->data = new (std::nothrow) int16_t *[static_cast<size_t>(height)];
  // Returning null here hands the half-built layer to q7f_destroy_tilemap_layer through LayerPtr.
  if (!layer->data) return nullptr;
  layer->data[0] = new (std::nothrow) int16_t[static_cast<size_t>(width) * static_cast<size_t>(height)]();
  // The pointer array is not zeroed, but data[0] has just been set, and only data[0] is freed.
  if (!layer->data[0]) return nullptr;
  // Row r points r x width entries into the shared block, so only data[0] and the array own
  // memory.
  for (int row = 1; row < height; row++) layer->data[row] = layer->data[0] + static_cast<size_t>(row) * width;
  return layer.release();
}

void q7f_destroy_tilemap_layer(Q7F_TILEMAP_LAYER *layer) {
  if (!layer) return;
  if (layer->data) delete[] layer->data[0];
  delete[] layer->data;
  delete layer;
}

Q7F_TILEMAP *q7f_create_tilemap(int width, int height, int layers) {
  if (layers < 0 || layers > Q7F_MAX_TILEMAP_LAYERS) return nullptr;
  TilemapPtr tilemap(new (std::nothrow) Q7F_TILEMAP{});
  if (!tilemap) return nullptr;
  // layers counts only the layers made, so on a failure TilemapPtr frees exactly those. With
  // layers 0, width and height are not checked.
  for (int i = 0; i < layers; i++) {
    tilemap->layer[i] = q7f_create_tilemap_layer(width, height);
    if (!tilemap->layer[i]) return nullptr;
    tilemap->layers++;
  }
  return tilemap.release();
}

void q7f_destroy_tilemap(Q7F_TILEMAP *tilemap) {
  if (!tilemap) return;
  for (int i = 0; i < tilemap->layers; i++) q7f_destroy_tilemap_layer(tilemap->layer[i]);
  delete tilemap;
}

// ---------------------------------------------------------------- files

Q7F_TILEMAP *q7f_load_tilemap_f(ALLEGRO_FILE *file) {
  q7f_format::Reader in(file);
  int version = 0;
  if (in.header(&version) != TILEMAP_MAGIC || !in.ok()) return nullptr;
  TilemapPtr tilemap(new (std::nothrow) Q7F_TILEMAP{});
  // A file of another version yields an empty tilemap, not null, and the rest of the file is not
  // read.
  if (!tilemap || version != TILEMAP_VERSION) return tilemap.release();
  int count = in.i16();
  if (!in.ok() || count < 0 || count > Q7F_MAX_TILEMAP_LAYERS) return nullptr;
  for (int i = 0; i < count; i++) {
    LayerPtr layer = read_layer(in);
    if (!layer) return nullptr;
    // The count grows with each layer read, so a later fault frees only the layers already held.
    tilemap->layer[tilemap->layers++] = layer.release();
  }
  tilemap->flags = in.i32();
  return in.ok() ? tilemap.release() : nullptr;
}

Q7F_TILEMAP *q7f_load_tilemap(const char *path) {
  ALLEGRO_FILE *file = path ? al_fopen(path, "rb") : nullptr;
  if (!file) return nullptr;
  Q7F_TILEMAP *tilemap = q7f_load_tilemap_f(file);
  al_fclose(file);
  return tilemap;
}

bool q7f_save_tilemap_f(const Q7F_TILEMAP *tilemap, ALLEGRO_FILE *file) {
  // The count is written as 16 bits, and at most 32 layers fit.
  if (!tilemap || tilemap->layers < 0 || tilemap->layers > Q7F_MAX_TILEMAP_LAYERS) return false;
  q7f_format::Writer out(file);
  out.header(TILEMAP_MAGIC, TILEMAP_VERSION);
  out.i16(tilemap->layers);
  for (int i = 0; i < tilemap->layers; i++) {
    // Each layer must exist and have a size that a load accepts.
    if (!tilemap->layer[i] || !valid_layer_size(tilemap->layer[i]->width, tilemap->layer[i]->height)) return false;
    write_layer(out, *tilemap->layer[i]);
  }
  out.i32(tilemap->flags);
  return out.finish();
}

bool q7f_save_tilemap(const Q7F_TILEMAP *tilemap, const char *path) {
  return tilemap && q7f_save_file(path, [tilemap](ALLEGRO_FILE *file) { return q7f_save_tilemap_f(tilemap, file); });
}

// ---------------------------------------------------------------- drawing

void q7f_render_tilemap(const Q7F_TILEMAP *tilemap, const Q7F_TILESET *tileset, int layer, int tick, float x,
                        float y, float z, ALLEGRO_COLOR color) {
  // Drawing needs the view's projection, so nothing is drawn without a current view.
  if (!tilemap || !tileset || !q7f_current_view || layer < 0 || layer >= tilemap->layers || !tilemap->layer[layer]) {
    return;
  }
  const Q7F_TILEMAP_LAYER &l = *tilemap->layer[layer];
  int op, src, dst, alpha_op, alpha_src, alpha_dst;
  // The caller's blender is saved so it can be put back at the end.
  al_get_separate_blender(&op, &src, &dst, &alpha_op, &alpha_src, &alpha_dst);
  bool held = al_is_bitmap_drawing_held();
  bool solid = l.flags & Q7F_TILEMAP_LAYER_FLAG_SOLID;
  if (solid) {
    // Drawing held so far goes out with the old blender; tiles then replace
    // what is beneath them.
    al_hold_bitmap_drawing(false);
    // ONE and ZERO, for colour and alpha alike: each source pixel replaces the target pixel.
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
  }
  // Holding batches every tile of the layer into as few draws as possible.
  al_hold_bitmap_drawing(true);
  if (l.flags & Q7F_TILEMAP_LAYER_FLAG_STATIC) {
    draw_static_layer(l, *tileset, tick, color);
  } else {
    draw_normal_layer(l, *tileset, tick, x, y, z, color);
  }
  // The batch must be flushed while this call's blender is still set; restoring the blender first
  // would draw solid tiles with the caller's blender.
  al_hold_bitmap_drawing(false);
  al_set_separate_blender(op, src, dst, alpha_op, alpha_src, alpha_dst);
  // Holding is put back as the caller had it.
  al_hold_bitmap_drawing(held);
}
