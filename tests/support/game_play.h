// Playing the real program's game as a player would: where to click to start
// a life, what the bottom bar shows, and a whole game steered with the mouse
// onto the balls of the player's colour.
#pragma once

#include <chrono>
#include <string>

#include "support/x11.h"

namespace q7f_test {

// Where the game's "Click Here" box and the pause page's "Resume" overlap:
// a click there starts a life when one is waiting, resumes a paused game,
// and pauses a running one (the next click resumes it).
inline constexpr float START_X = 270, START_Y = 186;

// The bottom bar's "Lives" and "Score" are white while the game runs and
// dimmed under the pause veil.
bool bar_is_lit(const WindowImage &image);

// A life waits to be started: the field is veiled outside the start area
// that "Click Here" marks.
bool life_waiting(const WindowImage &image);

// From a title that has settled: the first press, "Play", and a click that
// starts the first life; each is given again while the game shows it was not
// taken. False when no life is running in the end.
bool start_first_life(unsigned long window);

// The middle of a ball of the player's colour, which scores when the player
// runs into it; false when none can be told from the field or the player's
// colour is unclear. The player, at the pointer, is left out.
bool own_colour_ball(const WindowImage &image, float player_x, float player_y, float *x, float *y);

// The player wears level 1's blue, the field's own colour: no ball of its
// colour can be told from the field, so a chase must aim at another colour.
bool player_looks_like_the_field(const WindowImage &image);

// The middle of a ball of another colour than the player's, one that ends a
// life when the player runs into it; false when none can be told from level
// 1's blue field or the player's colour is unclear. The player, at the
// pointer, is left out.
bool other_colour_ball(const WindowImage &image, float player_x, float player_y, float *x, float *y);

// The share of a disc of the field around a point that wears the player's
// colour (as the face in the bar shows it); 0 when that colour is unclear.
double player_colour_share(const WindowImage &image, float x, float y, float radius);

// What the game screen shows, as the helpers above read it, for the message
// of a test that failed.
std::string describe_play(const WindowImage &image);

// The value of a key of an ini text, empty when it is missing.
std::string stored_value(const std::string &text, const std::string &key);

// Plays as a player would until the game stores its result in the user data
// ("High Score Level" appears): starts each life and resumes a pause with a
// click at the start point, then steers onto the balls of the player's
// colour, sweeping the field when none can be seen. A blue player, whom level
// 1's field hides, first runs into another colour to take it for its next
// life. False when the game does not end within the time.
bool play_until_the_end(unsigned long window, const std::string &user_data, std::chrono::seconds limit);

}  // namespace q7f_test
