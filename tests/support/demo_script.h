// A played game for demo tests: the pointer steered through the title's
// menus into a game and around the field on a fixed course, tick by tick,
// and what a run looks like at a tick, to compare a recording with its
// replays.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "src/demo/demo_file.h"

struct APP_INSTANCE;

namespace q7f_test {

// The player's data for a demo: the first-run setup done, no uploads, no
// music, the normal game.
extern const char *const DEMO_USER_DATA;

// A player who steers the pointer through the title's menus into a game
// and over the field until the game ends: the first press and "Play" on the
// title, a click in the middle of the field that starts the game (and each
// life after a lost one), and the pointer moved at a hand's pace toward the
// nearest ball of the player's colour, bumping into others on the way. The
// player watches the game only to know when to click, as a person does, so
// a recording of the play replays the same way.
class ScriptedPlayer {
 public:
  // Where the pointer goes at the next tick, in the default view's units
  // (540 x 520, the field above y = 440), and whether it clicks there.
  struct Point {
    float x, y;
    bool click;
  };
  Point next(const APP_INSTANCE *app);
  // The mouse events of the next tick, in window pixels of the running
  // game's default view.
  std::vector<ALLEGRO_EVENT> next_events(const APP_INSTANCE *app);
  // True once a game was played and the title shows again.
  bool done() const { return done_; }
  int ticks() const { return tick_; }

 private:
  int tick_ = 0;
  bool in_game_ = false, done_ = false;
  Point last_ = {0, 0, false};
};

// What a run shows at a tick: enough to tell two runs apart.
struct RunMoment {
  int state, menu_state, game_state, level, score, lives, game_tick;
  unsigned high_score;
  float player_x, player_y;
  bool operator==(const RunMoment &) const = default;
};
RunMoment run_moment(const APP_INSTANCE *app);
std::ostream &operator<<(std::ostream &out, const RunMoment &moment);

// The seed of recorded demos: the recording takes the clock's, and some
// seeds lay out levels on which the course scores nothing.
inline constexpr uint32_t DEMO_SEED = 20261216;

// Records the scripted player's game into a demo with the game started in
// this process from DEMO_USER_DATA, for at most max_ticks ticks, with the
// seed put in place of the clock's: the moment after every recorded tick;
// empty when the game does not start.
std::vector<RunMoment> record_scripted_game(const std::string &demo, int max_ticks, uint32_t seed = DEMO_SEED);

// The bytes of a demo file made before demos had a header: the seed, the
// six-byte ticks, and the end marker when asked.
std::string demo_bytes(uint32_t seed, const std::vector<MRB_DEMO_TICK> &ticks, bool end = true);
// A demo file's bytes as the recorder writes them now: the header, the
// ticks with their motion and events, and the end marker when asked.
std::string demo_file_bytes(uint32_t seed, const std::vector<MRB_DEMO_TICK> &ticks, bool end = true);

}  // namespace q7f_test
