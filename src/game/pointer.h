// The pointer source: which device steers (keys and controller, mouse or
// touch), the pointer position it gives each tick, and the guards against
// the echoes of pointer warps and of touches.
#pragma once

#include <allegro5/allegro.h>

struct APP_INSTANCE;

// Once per tick, after the game input is read: decides which device steers
// and reads the pointer from it.
void mrb_choose_pointer_source(APP_INSTANCE *app);
// Moves the system pointer to a position on the field; the motion it causes
// is absorbed for a few ticks when the caller sets app->warp_grace.
void mrb_warp_pointer(APP_INSTANCE *app, float x, float y);
// Once per tick: motion right after a pointer warp is the warp's own echo.
void mrb_absorb_warp_motion(APP_INSTANCE *app);
// For every event, after the framework's handling: notes mouse and touch
// activity that may hand the steering to that device.
void mrb_pointer_event(APP_INSTANCE *app, const ALLEGRO_EVENT *event);
