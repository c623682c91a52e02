// The demo file: a 4-byte seed, then per logic tick a marker byte 1, touch
// slot 0 down (1 or 0) and the pointer as two signed 16-bit values, then an
// end marker 0. All integers little-endian.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>

inline constexpr int MRB_DEMO_SEED_SIZE = 4;
inline constexpr int MRB_DEMO_TICK_SIZE = 6;
inline constexpr int MRB_DEMO_TICK_MARKER = 1;
inline constexpr int MRB_DEMO_END_MARKER = 0;

// One tick of a demo: touch slot 0 down, the pointer in default-view units.
struct MRB_DEMO_TICK {
  bool touch;
  int16_t x, y;
};

// A tick for a pointer position: truncated toward zero, clamped to the
// 16-bit range (NaN gives 0).
MRB_DEMO_TICK mrb_make_demo_tick(bool touch, float x, float y);

bool mrb_write_demo_seed(ALLEGRO_FILE *file, uint32_t seed);
// False when the file is shorter than a seed.
bool mrb_read_demo_seed(ALLEGRO_FILE *file, uint32_t *seed);
bool mrb_write_demo_tick(ALLEGRO_FILE *file, const MRB_DEMO_TICK &tick);
bool mrb_write_demo_end(ALLEGRO_FILE *file);
// The next tick; false at the end marker, at any other marker, at the end
// of the file and at a record cut short, all of which end a demo.
bool mrb_read_demo_tick(ALLEGRO_FILE *file, MRB_DEMO_TICK *tick);
