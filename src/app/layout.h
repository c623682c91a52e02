// The game's window and view layout: the window size for a monitor, and the
// default, main and lower views for the wide and the tall layout.
#pragma once

struct APP_INSTANCE;

// The window size for a monitor area: the virtual size scaled by the largest
// multiple of 0.25 that fits with a margin, 0.75 when even 1 does not.
void mrb_window_size(int monitor_width, int monitor_height, bool landscape, int *width, int *height);
// Sizes the window to the first monitor unless the display covers it.
void mrb_fit_window_to_monitor(APP_INSTANCE *app);
// Lays the views out for a display of this size; the shape picks the layout.
void _mrb_update_views(APP_INSTANCE *app, int width, int height);
// Lays the views out for the first monitor, after the device turned.
void mrb_update_views_for_monitor(APP_INSTANCE *app);
