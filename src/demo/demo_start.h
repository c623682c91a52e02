// The state a captured demo starts from. A capture plays its demo twice,
// once for the frames and once for the sound, and the sound only fits the
// pictures when the second run starts exactly where the first one did: the
// same screen, menu page and game, the same player data (a best score the
// first run set would otherwise change what the second one shows and plays),
// the same settings, random numbers and input state, and the title music
// from its beginning.
#pragma once

struct APP_INSTANCE;

// Keeps the current state as the start of every later run, replacing any
// kept before. False when it cannot be kept (no memory).
bool mrb_remember_demo_start(const APP_INSTANCE *app);
// Puts the game back to the kept start; nothing happens when none is kept
// or it was kept from another instance. What the instance owns (images,
// sounds, fonts, views, menus, the demo file) stays as it is.
void mrb_restore_demo_start(APP_INSTANCE *app);
// Drops the kept start.
void mrb_forget_demo_start();
// True while a start is kept.
bool mrb_demo_start_kept();
