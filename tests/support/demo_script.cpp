// The scripted demo game and run comparisons for demo tests.
#include "support/demo_script.h"

#include <algorithm>
#include <cmath>

#include "q7f/core/view.h"
#include "src/main.h"
#include "support/events.h"
#include "support/game_app.h"

namespace q7f_test {

const char *const DEMO_USER_DATA =
    "[Game Data]\nSetup Done=true\nUpload Scores=false\nMusic Enabled=false\nGame Mode=0\nUser Name=Demo\n";

namespace {

// The title's first press lands anywhere; "Play" is the main page's last
// item, 320 units below the first, which sits 60 units from the top.
constexpr int FIRST_PRESS_TICK = 5, PLAY_TICK = 30;
constexpr ScriptedPlayer::Point FIRST_PRESS = {270, 300, true};
constexpr ScriptedPlayer::Point PLAY = {270, 380, true};
// The middle of the field, which fills the top 440 units: a game or a life
// starts with a click within 128 units of it.
constexpr ScriptedPlayer::Point START = {270, 220, false};
// Units per tick.
constexpr float MAX_STEP = 6;

// Chases the nearest ball of the player's kind, no faster than a hand moves
// a mouse, and so runs into the others sooner or later.
ScriptedPlayer::Point toward_own_kind(const MRB_GAME &game) {
  const MRB_BALL &player = game.player;
  const MRB_BALL *target = nullptr;
  float best = 0;
  for (int i = 0; i < game.balls; i++) {
    const MRB_BALL &ball = game.ball[i];
    float d = std::hypot(ball.x - player.x, ball.y - player.y);
    if (ball.active && ball.kind == player.kind && (!target || d < best)) {
      target = &ball;
      best = d;
    }
  }
  if (!target || best < 1) return {player.x, player.y, false};
  float step = std::min(best, MAX_STEP) / best;
  return {player.x + (target->x - player.x) * step, player.y + (target->y - player.y) * step, false};
}

}  // namespace

ScriptedPlayer::Point ScriptedPlayer::next(const APP_INSTANCE *app) {
  int tick = tick_++;
  Point point = {270, 300, false};
  if (app->state == MRB_STATE_GAME) {
    in_game_ = true;
    if (app->game.game_state == MRB_GAME_WAITING) {
      // The click lands once the pointer rests in the start area.
      bool resting = last_.x == START.x && last_.y == START.y && !last_.click;
      point = {START.x, START.y, resting};
    } else {
      point = toward_own_kind(app->game);
    }
  } else if (in_game_) {
    done_ = true;
  } else if (tick == FIRST_PRESS_TICK) {
    point = FIRST_PRESS;
  } else if (tick == PLAY_TICK) {
    point = PLAY;
  }
  last_ = point;
  return point;
}

std::vector<ALLEGRO_EVENT> ScriptedPlayer::next_events(const APP_INSTANCE *app) {
  Point point = next(app);
  float fx = point.x, fy = point.y;
  al_transform_coordinates(&q7f_default_view->transform, &fx, &fy);
  int x = static_cast<int>(fx), y = static_cast<int>(fy);
  double now = al_get_time();
  std::vector<ALLEGRO_EVENT> events = {mouse_motion(x, y, 0, 0, 0, now)};
  if (point.click) {
    events.push_back(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, x, y, 1, now));
    events.push_back(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_UP, x, y, 1, now));
  }
  return events;
}

RunMoment run_moment(const APP_INSTANCE *app) {
  const MRB_GAME &game = app->game;
  return {app->state,  app->menu_state, game.game_state,        game.level,           game.score,
          game.lives,  game.game_tick,  game.high_score[MRB_MODE_NORMAL], game.player.x, game.player.y};
}

std::ostream &operator<<(std::ostream &out, const RunMoment &m) {
  return out << "{screen " << m.state << ", page " << m.menu_state << ", game " << m.game_state << ", level "
             << m.level << ", score " << m.score << ", lives " << m.lives << ", tick " << m.game_tick << ", best "
             << m.high_score << ", player " << m.player_x << "," << m.player_y << "}";
}

std::vector<RunMoment> record_scripted_game(const std::string &demo, int max_ticks, uint32_t seed) {
  std::vector<RunMoment> moments;
  GameApp game;
  if (!game.start(DEMO_USER_DATA, "", false, {"--record_demo", demo})) return moments;
  // No game has started yet, so none used the clock's seed.
  APP_INSTANCE *app = game.app();
  app->demo_seed = seed;
  if (!al_fseek(app->demo_file, 0, ALLEGRO_SEEK_SET) || !mrb_write_demo_header(app->demo_file, seed) ||
      !al_fseek(app->demo_file, 0, ALLEGRO_SEEK_END)) {
    return moments;
  }
  ScriptedPlayer player;
  while (!player.done() && player.ticks() < max_ticks) {
    for (const ALLEGRO_EVENT &event : player.next_events(game.app())) game.send(event);
    game.tick();
    moments.push_back(run_moment(game.app()));
  }
  return moments;
}

std::string demo_file_bytes(uint32_t seed, const std::vector<MRB_DEMO_TICK> &ticks, bool end) {
  std::string bytes = "MRBLDEMO";
  bytes += {'\x02', '\x00'};
  for (int i = 0; i < 4; i++) bytes += static_cast<char>(seed >> (8 * i) & 0xFF);
  auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; i++) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  };
  for (const MRB_DEMO_TICK &tick : ticks) {
    put(1, 1);
    put(tick.touch ? 1 : 0, 1);
    for (int16_t value : {tick.x, tick.y, tick.dx, tick.dy}) put(static_cast<uint16_t>(value), 2);
    put(tick.events, 1);
    for (int i = 0; i < tick.events; i++) {
      const MRB_DEMO_EVENT &event = tick.event[i];
      put(event.kind, 1);
      put(event.keycode, 2);
      put(static_cast<uint32_t>(event.unichar), 4);
      put(event.modifiers, 4);
      put(event.repeat ? 1 : 0, 1);
    }
  }
  if (end) bytes += '\0';
  return bytes;
}

std::string demo_bytes(uint32_t seed, const std::vector<MRB_DEMO_TICK> &ticks, bool end) {
  std::string bytes;
  for (int i = 0; i < 4; i++) bytes += static_cast<char>(seed >> (8 * i) & 0xFF);
  for (const MRB_DEMO_TICK &tick : ticks) {
    auto x = static_cast<uint16_t>(tick.x), y = static_cast<uint16_t>(tick.y);
    bytes += {'\x01', static_cast<char>(tick.touch), static_cast<char>(x & 0xFF), static_cast<char>(x >> 8),
              static_cast<char>(y & 0xFF), static_cast<char>(y >> 8)};
  }
  if (end) bytes += '\0';
  return bytes;
}

}  // namespace q7f_test
