// The leaderboard screen (screen 2): the downloaded top ten with the
// player's own row blinking, reached from the main page's "Leaderboard"
// item or at the end of a game, where it carries the "Play Again?" page.
// Also the blocking network steps that lead there, each announced with a
// one-line message while the logic timer stands still.
#pragma once

struct APP_INSTANCE;

// The main page's "Leaderboard": uploads a pending best score (with the
// player's consent), downloads the board of the current mode and shows it;
// without a board the screen says "Leaderboard unavailable".
void mrb_leaderboard_open(APP_INSTANCE *app);
// The network part of ending a game: uploads when due and allowed, and
// unless skipped downloads the board of the game's mode with the place of
// the score just played. True when a board is ready to show; a server that
// did not answer the upload is not asked for the board.
bool mrb_leaderboard_after_game(APP_INSTANCE *app, bool upload_due, bool skip_leaderboard);
// Destroys the downloaded board, if any.
void mrb_leaderboard_release(APP_INSTANCE *app);

void mrb_leaderboard_logic(APP_INSTANCE *app);
void mrb_leaderboard_render(APP_INSTANCE *app);
