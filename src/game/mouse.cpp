// The game's pointer switch and soft cursor. Depends on the framework's
// display, mouse state and bitmap drawing.
#include "src/game/mouse.h"

#include "q7f/input/mouse.h"
#include "q7f/q7f.h"
#include "src/game/palette.h"

namespace {

// The soft cursor's size in virtual units, whatever the image's pixels.
constexpr float CURSOR_WIDTH = 17.0f;
constexpr float CURSOR_HEIGHT = 25.0f;

void show_on_display(bool show) {
  if (!q7f_display) return;
  if (show) {
    al_show_mouse_cursor(q7f_display);
  } else {
    al_hide_mouse_cursor(q7f_display);
  }
}

}  // namespace

bool _mrb_mouse_showing = true;
bool _mrb_mouse_enabled = true;
bool _mrb_mouse_soft = false;
void (*_mrb_show_system_cursor)(bool show) = show_on_display;

void mrb_enable_soft_cursor(bool on) {
  _mrb_mouse_soft = on;
  // The drawn cursor takes the system pointer's place, never both at once.
  if (_mrb_mouse_showing) _mrb_show_system_cursor(!on);
}

void mrb_enable_mouse_cursor(bool on) { _mrb_mouse_enabled = on; }

void mrb_mouse_cursor_logic() {
  if (_mrb_mouse_enabled == _mrb_mouse_showing) return;
  // With the soft cursor on, the system pointer stays hidden either way.
  if (!_mrb_mouse_soft) _mrb_show_system_cursor(_mrb_mouse_enabled);
  _mrb_mouse_showing = _mrb_mouse_enabled;
}

void mrb_render_cursor(Q7F_BITMAP *bitmap, float dx, float dy) {
  if (!bitmap || !_mrb_mouse_soft || !_mrb_mouse_enabled) return;
  q7f_draw_scaled_bitmap(bitmap, MRB_COLOR_WHITE, q7f_get_mouse_x() + dx, q7f_get_mouse_y() + dy, 0,
                         CURSOR_WIDTH, CURSOR_HEIGHT, 0);
}
