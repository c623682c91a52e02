// Where the title screen and its menus call into parts of the game that are
// built on their own: the game screen (starting, resuming and ending a game,
// the face in the bar), the moving background objects, and the leaderboard
// client and screen. Each link is one call into its owner; until the owner
// exists on this branch it does the least the menus need.
#pragma once

struct APP_INSTANCE;

// The game screen.
void mrb_link_start_game(APP_INSTANCE *app);   // "Play" and "Play Again?" "Yes"
void mrb_link_resume_game(APP_INSTANCE *app);  // the pause page's "Resume"
void mrb_link_end_game(APP_INSTANCE *app);     // the pause page's "Quit", before the title returns
void mrb_link_face_logic(APP_INSTANCE *app);   // the face in the bar, once per title tick

// Background objects behind the title, credits and privacy screens.
void mrb_link_background_logic(APP_INSTANCE *app);
void mrb_link_background_render(APP_INSTANCE *app);

// The leaderboard client and screen.
void mrb_link_open_leaderboard(APP_INSTANCE *app);     // the main page's "Leaderboard"
void mrb_link_release_leaderboard(APP_INSTANCE *app);  // leaving the leaderboard screen
void mrb_link_get_user_key(APP_INSTANCE *app);         // after "Upload Scores?" "Yes"
// Sends the player's name to the server; true when the server took it.
bool mrb_link_send_user_name(APP_INSTANCE *app);
// What the title screen calls to send the name: the link above, or a
// stand-in that tests put there to see whether and when a name would leave.
extern bool (*mrb_send_user_name_proc)(APP_INSTANCE *app);
