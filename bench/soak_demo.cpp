// Writes a long demo for the soak: from the title it opens the main page and
// "Play", then again and again clicks where a waiting life starts and sweeps
// the pointer over the field row by row; now and then it answers "Yes" to
// "Play Again?" and reopens "Play", in case a game ended. Those clicks land
// on the field when a game is running. Positions are in the default view's
// units.
//   soak_demo FILE MINUTES
#include <allegro5/allegro.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "src/demo/demo_file.h"

namespace {

constexpr int TICKS_PER_SECOND = 60;
// Where a click starts a waiting life (and the title's first click and
// "Play" lie), as the program tests drive the game.
constexpr float START_X = 270, START_Y = 186;
constexpr float TITLE_X = 270, TITLE_Y = 300;
constexpr float PLAY_X = 270, PLAY_Y = 348;
constexpr float AGAIN_X = 270, AGAIN_Y = 218;
constexpr int SWEEPS_BETWEEN_PLAY = 4;

struct Writer {
  ALLEGRO_FILE *file;
  long ticks = 0, limit;
  float x = TITLE_X, y = TITLE_Y;
  bool ok = true;

  bool full() const { return !ok || ticks >= limit; }
  void tick(bool down) {
    if (full()) return;
    ok = mrb_write_demo_tick(file, mrb_make_demo_tick(down, x, y));
    ticks++;
  }
  void wait(int count) {
    for (int i = 0; i < count; i++) tick(false);
  }
  // Glides to the point over the ticks given.
  void move(float to_x, float to_y, int count) {
    const float from_x = x, from_y = y;
    for (int i = 1; i <= count; i++) {
      x = from_x + (to_x - from_x) * i / count;
      y = from_y + (to_y - from_y) * i / count;
      tick(false);
    }
  }
  void click(float at_x, float at_y) {
    move(at_x, at_y, 10);
    tick(true);
    tick(true);
    wait(20);
  }
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3 || std::atof(argv[2]) <= 0) {
    std::fprintf(stderr, "usage: soak_demo FILE MINUTES\n");
    return 2;
  }
  if (!al_install_system(ALLEGRO_VERSION_INT, nullptr)) return 1;
  ALLEGRO_FILE *file = al_fopen(argv[1], "wb");
  if (!file) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  Writer demo{file, 0, std::lround(std::atof(argv[2]) * 60 * TICKS_PER_SECOND)};
  demo.ok = mrb_write_demo_header(file, 20261216u);
  demo.wait(TICKS_PER_SECOND);
  for (int round = 0; !demo.full(); round++) {
    if (round % SWEEPS_BETWEEN_PLAY == 0) {
      demo.click(AGAIN_X, AGAIN_Y);
      demo.click(TITLE_X, TITLE_Y);
      demo.click(PLAY_X, PLAY_Y);
    }
    demo.click(START_X, START_Y);
    for (int row = 0; row < 6; row++) {
      for (int column = 0; column < 6; column++) {
        const float x = row % 2 ? 520.0f - column * 100 : 20.0f + column * 100;
        demo.move(x, 40.0f + row * 76, 6);
        demo.wait(2);
      }
    }
  }
  bool written = demo.ok && mrb_write_demo_end(file);
  written = al_fclose(file) && written;
  if (!written) std::fprintf(stderr, "cannot write %s\n", argv[1]);
  return written ? 0 : 1;
}
