// The title screen (screen 0): the background, the logo and a notice line,
// the best-score bar, the idle logo slide with the credits run, the first
// press that shows the current menu page, and the player's name kept in
// step with the leaderboard server.
#pragma once

struct APP_INSTANCE;

// Values of APP_INSTANCE::title_state.
inline constexpr int MRB_TITLE_IDLE = 0;
inline constexpr int MRB_TITLE_LOGO_LEAVING = 1;
inline constexpr int MRB_TITLE_CREDITS = 3;
inline constexpr int MRB_TITLE_LOGO_RETURNING = 4;

// Idle ticks before the logo leaves for the credits: fifteen seconds.
inline constexpr int MRB_TITLE_IDLE_TICKS = 900;

// Resets the title screen: logo in place, credits stopped, main page, clock 0.
void mrb_intro_setup(APP_INSTANCE *app);
void mrb_intro_logic(APP_INSTANCE *app);
void mrb_intro_render(APP_INSTANCE *app);
// The best-score bar below the field; the leaderboard and privacy screens
// draw it too.
void mrb_intro_render_split(APP_INSTANCE *app);
// Stores a changed name and sends it when the player allowed uploads.
void mrb_sync_user_name(APP_INSTANCE *app);
