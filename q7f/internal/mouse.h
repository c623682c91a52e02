// What a pointer warp asks of the mouse module.
#pragma once

// Puts the pointer at a window position without waiting for the platform's
// event, and ignores motion that carries a timestamp earlier than time.
void _q7f_warp_mouse_window(int x, int y, double time);
