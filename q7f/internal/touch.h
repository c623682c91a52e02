// What a pointer warp asks of the touch module.
#pragma once

// Puts slot 0, the mouse's finger, at a window position, and keeps mouse
// motion with a timestamp earlier than time from dragging it back.
void _q7f_warp_touch_pointer(int x, int y, double time);
