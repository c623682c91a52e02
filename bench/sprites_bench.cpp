// Sprite drawing cost: padded 32 x 32 sprites from one atlas page, tinted and
// scaled, drawn through q7f_draw_scaled_bitmap against the same rectangles
// drawn with Allegro's own call, 300 and 1500 sprites a frame, each frame
// flipped. Needs a display (run under xvfb-run). Builds on the framework's
// start-up, bitmaps and atlases.
#include <benchmark/benchmark.h>

#include <allegro5/allegro.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "q7f/graphics/atlas.h"
#include "q7f/graphics/bitmap.h"
#include "q7f/q7f.h"
#include "q7f/core/view.h"

namespace {

constexpr int SPRITE_KINDS = 24;
constexpr int SPRITE_SIZE = 32;
// Benchmark arguments index sprites[0 .. count-1] with no check, so no argument may pass this
// count; 1500 uses every prepared sprite.
constexpr int MAX_SPRITES = 1500;

// One prepared draw: top-left corner, drawn edge in pixels, tint, and an index into images from 0
// to SPRITE_KINDS - 1.
struct Sprite {
  float x, y, size;
  ALLEGRO_COLOR tint;
  int kind;
};

// Filled once by load_sprites and read by both benchmarks; main frees whatever images holds, even
// after a failed load.
std::vector<Q7F_BITMAP *> images;
std::vector<Sprite> sprites;
Q7F_ATLAS *atlas = nullptr;

// A fixed sequence, so every run draws the same frame.
unsigned next_random(unsigned *state) {
  *state = *state * 1664525u + 1013904223u;
  // The top 24 bits are returned because the low bits of this linear congruential step repeat with
  // short periods.
  return *state >> 8;
}

// Writes the sprite images as PNG files and loads them padded onto one page.
bool load_sprites(const std::string &folder) {
  atlas = q7f_create_atlas(512, 512);
  if (!atlas) return false;
  for (int k = 0; k < SPRITE_KINDS; k++) {
    ALLEGRO_BITMAP *image = al_create_bitmap(SPRITE_SIZE, SPRITE_SIZE);
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(image);
    // Each kind gets its own solid colour: kind 0 is (40, 255, 120), kind 23 is (224, 48, 120),
    // all within 0 to 255.
    al_clear_to_color(al_map_rgb(40 + k * 8, 255 - k * 9, 120));
    al_restore_state(&state);
    std::string name = folder + "/sprite" + std::to_string(k) + ".png";
    bool saved = al_save_bitmap(name.c_str(), image);
    al_destroy_bitmap(image);
    // A failed save or load ends the whole load with false; bitmaps already pushed stay in images
    // for main to free.
    Q7F_BITMAP *bp = saved ? q7f_load_bitmap(name.c_str(), Q7F_BITMAP_PAD_ALL, false) : nullptr;
    if (!bp) return false;
    q7f_add_bitmap_to_atlas(atlas, &bp->bitmap, 0);
    images.push_back(bp);
  }
  unsigned seed = 12345;
  for (int i = 0; i < MAX_SPRITES; i++) {
    // Four draws per sprite, in a fixed order (braced lists evaluate left to right): size 16 to
    // 47, x 0 to 519, y 0 to 499, then kind.
    float size = 16.0f + static_cast<float>(next_random(&seed) % 32);
    sprites.push_back({static_cast<float>(next_random(&seed) % 520), static_cast<float>(next_random(&seed) % 500),
                       size, al_map_rgba_f(1.0f, 0.5f + static_cast<float>(i % 5) * 0.1f, 0.8f, 1.0f),
                       static_cast<int>(next_random(&seed) % SPRITE_KINDS)});
  }
  return true;
}

// Drawing is held from here until end_frame, so a frame's sprites go to the display together.
void begin_frame() {
  q7f_select_view(nullptr);
  al_clear_to_color(al_map_rgb(0, 0, 0));
  al_hold_bitmap_drawing(true);
}

void end_frame() {
  al_hold_bitmap_drawing(false);
  // The flip is timed, so the frame's drawing counts toward the result.
  al_flip_display();
}

void BM_FrameworkSprites(benchmark::State &state) {
  auto count = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    begin_frame();
    for (size_t i = 0; i < count; i++) {
      const Sprite &s = sprites[i];
      q7f_draw_scaled_bitmap(images[static_cast<size_t>(s.kind)], s.tint, s.x, s.y, 0, s.size, s.size, 0);
    }
    end_frame();
  }
  // Items are sprites drawn, so the report shows sprites per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same rectangles, padding included, worked out by hand.
void BM_RawAllegroSprites(benchmark::State &state) {
  auto count = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    begin_frame();
    for (size_t i = 0; i < count; i++) {
      const Sprite &s = sprites[i];
      ALLEGRO_BITMAP *bitmap = images[static_cast<size_t>(s.kind)]->bitmap;
      // Worked example: a 48-pixel sprite has scale 1.5, so the 34-pixel stored image is drawn 51
      // pixels wide from s.x - 1.5, putting its 32-pixel inside at s.x to s.x + 48.
      float scale = s.size / SPRITE_SIZE;
      float stored = SPRITE_SIZE + 2;
      al_draw_tinted_scaled_bitmap(bitmap, s.tint, 0, 0, stored, stored, s.x - scale, s.y - scale, stored * scale,
                                   stored * scale, 0);
    }
    end_frame();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Wall time, since flips and rendering need not run on the calling thread.
BENCHMARK(BM_FrameworkSprites)->Arg(300)->Arg(1500)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawAllegroSprites)->Arg(300)->Arg(1500)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (!q7f_initialize("Marblo sprites bench", 540, 520, 60.0, nullptr, nullptr, Q7F_FORCE_ASPECT, nullptr)) {
    std::fprintf(stderr, "sprites_bench needs a display: run it under xvfb-run -a\n");
    return 1;
  }
  char folder[] = "/tmp/marblo-bench.XXXXXX";
  // If mkdtemp fails, the folder name is left as given and nothing is loaded or run.
  bool ready = mkdtemp(folder) && load_sprites(folder);
  if (ready) benchmark::RunSpecifiedBenchmarks();
  // Cleanup runs whether or not the benchmarks ran.
  for (Q7F_BITMAP *bp : images) q7f_destroy_bitmap(bp);
  q7f_destroy_atlas(atlas);
  q7f_finish();
  std::string cleanup = std::string(folder) + "/sprite";
  for (int k = 0; k < SPRITE_KINDS; k++) std::remove((cleanup + std::to_string(k) + ".png").c_str());
  std::remove(folder);
  benchmark::Shutdown();
  return ready ? 0 : 1;
}
