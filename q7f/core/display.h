// Display mode and window: creates the program's one display and changes its
// size, fullscreen and resizable state, honouring the overrides in section
// "Q7F" of "settings.ini".
#pragma once

// Results of q7f_set_gfx_mode.
inline constexpr int Q7F_GFX_FAILED = 0;
inline constexpr int Q7F_GFX_OK = 1;
inline constexpr int Q7F_GFX_LOST = 2;
inline constexpr int Q7F_GFX_FALLBACK = 3;

int q7f_set_gfx_mode(int width, int height, unsigned flags);
// Brings back everything bound to the display (the registered resources,
// then the atlases built from them) once a display exists again, for a
// program that had to make its display anew after a failed mode change.
void q7f_reload_display_resources();
// Refits the default view to the display's current size.
void handle_view_resize();
// Gives the window the named icon from the program's resources; a no-op
// where the platform keeps no such resources.
void q7f_set_windows_icon(const char *name);
