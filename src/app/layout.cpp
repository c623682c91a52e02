// The game's window and view layout. Depends on the framework's display and
// views and on the instance record's views and layout flag.
#include "src/app/layout.h"

#include <allegro5/allegro.h>

#include "q7f/core/display.h"
#include "q7f/q7f.h"
#include "q7f/core/view.h"
#include "src/main.h"
#include "src/screens/menus.h"

namespace {

// Taken off both the monitor's width and its height before the window size is fitted into what is
// left.
constexpr int WINDOW_MARGIN = 64;
constexpr int WIDTH_STEP = 135;
// Used only when the virtual size does not fit the monitor even at its base size; the result is
// not checked against the room.
constexpr float SMALL_WINDOW_SCALE = 0.75f;
// A tall display narrower than this width-to-height ratio, such as 1080 x 2400 (0.45), also gets
// Q7F_FILL_SCREEN.
constexpr float TALL_FILL_ASPECT = 0.5625f;
constexpr float VIEW_FOCUS_X = 270.0f, VIEW_FOCUS_Y = 220.0f;

// In the wide layout the lower view gets the field's virtual size at the origin; in the tall one
// it takes the strip of the default view below the main view.
void lay_out_lower_view(APP_INSTANCE *app, const Q7F_VIEW &base, int virtual_height, float main_height) {
  float visible_width = base.right - base.left;
  if (app->landscape) {
    q7f_set_view_virtual_dimensions(app->lower_view, MRB_VIRTUAL_WIDTH, MRB_FIELD_HEIGHT);
    q7f_adjust_view(app->lower_view, 0, 0, MRB_VIRTUAL_WIDTH, MRB_FIELD_HEIGHT, VIEW_FOCUS_X, VIEW_FOCUS_Y, 0);
    return;
  }
  float top = base.top + main_height;
  float lower_height = virtual_height - top;
  // Dividing by this ratio gives the lower view a virtual width of MRB_VIRTUAL_WIDTH and a height
  // in the same units as the main view.
  float scale = visible_width / MRB_VIRTUAL_WIDTH;
  q7f_set_view_virtual_dimensions(app->lower_view, static_cast<int>(visible_width / scale),
                                  static_cast<int>(lower_height / scale));
  q7f_adjust_view(app->lower_view, base.left, top, visible_width, lower_height, VIEW_FOCUS_X, VIEW_FOCUS_Y, 0);
}

}  // namespace

void mrb_window_size(int monitor_width, int monitor_height, bool landscape, int *width, int *height) {
  int virtual_height = landscape ? MRB_WIDE_HEIGHT : MRB_TALL_HEIGHT;
  int height_step = virtual_height / 4;
  int room_width = monitor_width - WINDOW_MARGIN, room_height = monitor_height - WINDOW_MARGIN;
  // If either dimension lacks room, both fall back together, so the window keeps the layout's
  // shape.
  if (room_width < MRB_VIRTUAL_WIDTH || room_height < virtual_height) {
    *width = static_cast<int>(MRB_VIRTUAL_WIDTH * SMALL_WINDOW_SCALE);
    *height = static_cast<int>(virtual_height * SMALL_WINDOW_SCALE);
    return;
  }
  *width = MRB_VIRTUAL_WIDTH;
  *height = virtual_height;
  // Each pass adds WIDTH_STEP to the width and a quarter of the virtual height to the height. It
  // stops as soon as either would overflow the room, so both grow by the same number of steps.
  while (*width + WIDTH_STEP <= room_width && *height + height_step <= room_height) {
    *width += WIDTH_STEP;
    *height += height_step;
  }
}

void mrb_fit_window_to_monitor(APP_INSTANCE *app) {
  ALLEGRO_MONITOR_INFO monitor;
  // Only monitor 0 is used; without a display or its info nothing changes.
  if (!q7f_display || !al_get_monitor_info(0, &monitor)) return;
  int monitor_width = monitor.x2 - monitor.x1, monitor_height = monitor.y2 - monitor.y1;
  int width, height;
  mrb_window_size(monitor_width, monitor_height, app->landscape, &width, &height);
  // Avoids a mode change when the window already has the wanted size.
  if (width == al_get_display_width(q7f_display) && height == al_get_display_height(q7f_display)) return;
  q7f_set_gfx_mode(width, height, q7f_flags);
  // The display is tested again after the mode change before the window is centred.
  if (q7f_display) al_set_window_position(q7f_display, monitor_width / 2 - width / 2, monitor_height / 2 - height / 2);
}

void _mrb_update_views(APP_INSTANCE *app, int width, int height) {
  if (!q7f_default_view || !app->main_view || !app->lower_view || width <= 0 || height <= 0) return;
  // A square display counts as tall.
  app->landscape = width > height;
  int virtual_height = app->landscape ? MRB_WIDE_HEIGHT : MRB_TALL_HEIGHT;
  q7f_set_view_virtual_dimensions(q7f_default_view, MRB_VIRTUAL_WIDTH, virtual_height);
  unsigned flags = Q7F_FORCE_ASPECT;
  if (!app->landscape && static_cast<float>(width) / height < TALL_FILL_ASPECT) flags |= Q7F_FILL_SCREEN;
  q7f_adjust_view(q7f_default_view, 0, 0, width, height, VIEW_FOCUS_X, VIEW_FOCUS_Y, flags);
  q7f_select_view(q7f_default_view);

  // After the adjustment, base holds the visible rectangle; the main view spans its width at the
  // wide virtual aspect.
  const Q7F_VIEW &base = *q7f_default_view;
  float visible_width = base.right - base.left;
  float main_height = visible_width / MRB_VIRTUAL_WIDTH * MRB_WIDE_HEIGHT;
  q7f_set_view_virtual_dimensions(app->main_view, MRB_VIRTUAL_WIDTH, MRB_WIDE_HEIGHT);
  q7f_adjust_view(app->main_view, base.left, base.top, visible_width, main_height, VIEW_FOCUS_X, VIEW_FOCUS_Y, 0);
  // Must follow the main view, whose height decides where the lower strip starts.
  lay_out_lower_view(app, base, virtual_height, main_height);
  mrb_intro_center_menus(app);
}

void mrb_update_views_for_monitor(APP_INSTANCE *app) {
  ALLEGRO_MONITOR_INFO monitor;
  if (al_get_monitor_info(0, &monitor)) _mrb_update_views(app, monitor.x2 - monitor.x1, monitor.y2 - monitor.y1);
}
