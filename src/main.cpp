// Marblo's entry point: starts the framework with the game's window and
// runs the main loop until the window is closed.
#include <cstring>

#include "q7f/loop.h"
#include "q7f/q7f.h"

namespace {

constexpr int VIRTUAL_WIDTH = 540;
constexpr int WIDE_HEIGHT = 520;
constexpr int TALL_HEIGHT = 960;
constexpr double TICKS_PER_SECOND = 60.0;
constexpr unsigned GAME_FLAGS = Q7F_USE_KEYBOARD | Q7F_USE_MOUSE | Q7F_USE_JOYSTICK | Q7F_USE_SOUND |
                                Q7F_USE_FULLSCREEN | Q7F_FORCE_ASPECT | Q7F_USE_TOUCH |
                                Q7F_USE_FIXED_PIPELINE | Q7F_ANY_ORIENTATION;

void logic(void *) {}

// The first level's colour.
void render(void *) { al_clear_to_color(al_map_rgb(47, 151, 218)); }

bool wants_tall_layout(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--mobile") == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  int height = wants_tall_layout(argc, argv) ? TALL_HEIGHT : WIDE_HEIGHT;
  if (q7f_initialize("Marblo", VIRTUAL_WIDTH, height, TICKS_PER_SECOND, logic, render, GAME_FLAGS, nullptr)) {
    q7f_run();
  }
  q7f_finish();
  return 0;
}
