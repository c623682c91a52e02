// The end of a game: keeping its score among the stored bests, the upload
// and the board that may follow, and the screen the player goes to next
// (the leaderboard, or the menus on "Play Again?"). It sits above the game
// screen and the title and leaderboard screens, so that the game itself
// never calls up into the screens that come after it.
#pragma once

struct APP_INSTANCE;

// One tick of the game screen: the game's own tick, then the end of the
// game once its last splash has finished.
void mrb_game_screen_logic(APP_INSTANCE *app);
// Ends the game in progress. With skip_leaderboard (the pause page's "Quit")
// a due upload is still sent, but no board is fetched and the menus open on
// the main page with the title music.
void mrb_game_end(APP_INSTANCE *app, bool skip_leaderboard);
