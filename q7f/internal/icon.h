// What the display and tear-down do with the window icons.
#pragma once

// Gives the loaded images to the current display, if there are any.
void _q7f_apply_window_icons();
// Frees the loaded images.
void _q7f_free_window_icons();
