// What the title, leaderboard and privacy screens share: the backdrop behind
// them, the bar and menu page in front of them, and the ways back out of
// the leaderboard and privacy screens (any press in the wide layout, the
// page's "Back" item in the tall one, Escape or the Back key in both).
#pragma once

struct APP_INSTANCE;

// Escape or the Back key was pressed; both presses are used up.
bool mrb_screen_back_pressed();
// A new press in any touch slot; every slot's press is used up.
bool mrb_screen_any_touch_pressed();
// One tick of a screen that is left by going back: the background objects
// move, and leave is called on a way back; the title screen's clock counts on.
void mrb_screen_back_logic(APP_INSTANCE *app, void (*leave)(APP_INSTANCE *app));

// Clears the window, then draws the background objects and the background
// image in the main view; the main view stays selected and bitmap drawing
// held for what the screen draws on top.
void mrb_screen_render_backdrop(APP_INSTANCE *app);
// Ends a screen drawn over the backdrop: the back hint of the wide layout,
// the title screen's bar, and the tall layout's menu page.
void mrb_screen_render_front(APP_INSTANCE *app);
