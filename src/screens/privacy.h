// The privacy screen (screen 3): what the game keeps of the player and who
// can see it, over the title's background, left with a press, Escape or its
// "Back" item.
#pragma once

struct APP_INSTANCE;

inline constexpr int MRB_PRIVACY_LINES = 24;

// The notice, line by line; the leading spaces are part of it.
extern const char *const mrb_privacy_notice[MRB_PRIVACY_LINES];

void mrb_privacy_logic(APP_INSTANCE *app);
void mrb_privacy_render(APP_INSTANCE *app);
