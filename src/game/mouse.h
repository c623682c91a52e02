// The game's pointer: whether the system pointer is shown, and the drawn
// ("soft") cursor used instead of it on handheld machines.
#pragma once

#include "q7f/graphics/bitmap.h"

extern bool _mrb_mouse_showing;  // the system pointer is currently shown
extern bool _mrb_mouse_enabled;  // the game wants a visible pointer
extern bool _mrb_mouse_soft;     // draw the cursor image instead

// Shows or hides the system pointer on the display. Tests replace it to see
// what the switch decides.
extern void (*_mrb_show_system_cursor)(bool show);

void mrb_enable_soft_cursor(bool on);
void mrb_enable_mouse_cursor(bool on);
// Once per tick: brings the system pointer in line with what the game wants.
void mrb_mouse_cursor_logic();
// Draws the soft cursor at the pointer moved by (dx, dy), when it is wanted.
void mrb_render_cursor(Q7F_BITMAP *bitmap, float dx, float dy);
