// The input view and pointer warps: the one place where views meet the
// mouse and touch modules. The view computes the mapping from window pixels
// to its units; this hands it to the mouse and to touch, which know nothing
// of views or of each other. A warp lives here, too, since it moves both the
// mouse and touch slot 0. Nothing in view, mouse or touch calls back here.
#include <allegro5/allegro.h>

#include <cmath>

#include "q7f/internal/mouse.h"
#include "q7f/internal/touch.h"
#include "q7f/internal/view.h"
#include "q7f/input/mouse.h"
#include "q7f/core/state.h"
#include "q7f/input/touch.h"
#include "q7f/core/view.h"

void q7f_select_input_view(Q7F_VIEW *view) {
  Q7F_INPUT_MAPPING m;
  if (!_q7f_view_input_mapping(view, &m)) return;
  if (q7f_flags & Q7F_USE_MOUSE) {
    _q7f_update_mouse_pos(m.offset_x, m.scale_x, m.offset_y, m.scale_y);
    _q7f_update_touch_pos(0, m.offset_x, m.scale_x, m.offset_y, m.scale_y);
  }
  if (q7f_flags & Q7F_USE_TOUCH) _q7f_update_touch_pos(-1, m.offset_x, m.scale_x, m.offset_y, m.scale_y);
}

namespace {

// Moves the system pointer and what the mouse and touch slot 0 know of it to
// a window pixel, then reads it back in the view's units.
void warp_to_window(Q7F_VIEW *view, float x, float y) {
  int window_x = static_cast<int>(x), window_y = static_cast<int>(y);
  if (q7f_display) al_set_mouse_xy(q7f_display, window_x, window_y);
  double now = al_get_time();
  _q7f_warp_mouse_window(window_x, window_y, now);
  _q7f_warp_touch_pointer(window_x, window_y, now);
  q7f_select_input_view(view);
}

bool usable_scale(float scale) { return scale > 0 && std::isfinite(scale); }

}  // namespace

void q7f_set_mouse_xy(float x, float y) {
  if (!_q7f_mouse_state || !q7f_current_view) return;
  al_transform_coordinates(&q7f_current_view->transform, &x, &y);
  warp_to_window(q7f_current_view, x, y);
}

void q7f_set_mouse_xy_in_view(Q7F_VIEW *view, float x, float y) {
  Q7F_INPUT_MAPPING m;
  if (!_q7f_mouse_state || !_q7f_view_input_mapping(view, &m)) return;
  warp_to_window(view, x * m.scale_x + m.offset_x, y * m.scale_y + m.offset_y);
}

bool q7f_get_view_scale(Q7F_VIEW *view, float *scale_x, float *scale_y) {
  if (!view) return false;
  Q7F_INPUT_MAPPING m;
  _q7f_view_input_mapping(view, &m);  // brings a changed view up to date
  if (!usable_scale(view->scale_x) || !usable_scale(view->scale_y)) return false;
  *scale_x = view->scale_x;
  *scale_y = view->scale_y;
  return true;
}
