// The leaderboard screen: the "Leaderboard" item and the end of a game with
// an in-process stand-in for the server (own row found, consent, failed
// download), leaving the screen, the blinking own row, and one frame against
// a reference image.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "q7f/q7f.h"
#include "q7f/input/touch.h"
#include "q7f/core/view.h"
#include "q7net/internal/runner.h"
#include "q7net/q7net.h"
#include "src/game/bg_object.h"
#include "src/game/game.h"
#include "src/app/game_end.h"
#include "src/game/leaderboard.h"
#include "src/screens/leaderboard_screen.h"
#include "src/main.h"
#include "src/screens/menus.h"
#include "support/events.h"
#include "support/framework.h"
#include "support/game_data.h"
#include "support/images.h"
#include "support/leaderboard_server.h"
#include "support/reference_images.h"

namespace {

constexpr int WIDTH = 540, HEIGHT = 520;

// One row of the stand-in server's board; a null name leaves the field out.
struct Row {
  const char *name;
  int score;
};

// What the stand-in server answers, and what it was asked.
struct FakeServer {
  bool board_available = true;
  std::vector<Row> rows;
  std::vector<std::string> requests;
} server;

std::string encoded(int score) { return std::to_string(mrb_leaderboard_obfuscate_score(score)); }

// Builds the board reply as a header line and a blank line, then one block per row ended by a
// blank line; for example, {{"Ann", 500}} gives "leaderboard", blank, " name: Ann", " score: "
// followed by encoded(500), " extra: 1", blank, all with CRLF endings.
std::string board_reply() {
  std::string text = "leaderboard\r\n\r\n";
  for (const Row &row : server.rows) {
    if (row.name) text += std::string(" name: ") + row.name + "\r\n";
    text += " score: " + encoded(row.score) + "\r\n extra: 1\r\n\r\n";
  }
  return text;
}

// Installed as the request runner by start; every URL is recorded before it is matched, so
// requests_to also counts requests that got no answer. Returns a heap copy of the reply, or null
// for an unknown URL or for the board while board_available is false.
char *fake_runner(const char *url) {
  server.requests.emplace_back(url);
  std::string address(url);
  // rfind(prefix, 0) == 0 is a starts-with test, so query strings after the script name still
  // match.
  if (address.rfind("http://s/key", 0) == 0) return strdup("user key\r\n\r\n user_key: 0a0b0c0d\r\n\r\n");
  if (address.rfind("http://s/submit", 0) == 0 || address.rfind("http://s/name", 0) == 0) return strdup("ack");
  if (address.rfind("http://s/board", 0) == 0 && server.board_available) return strdup(board_reply().c_str());
  return nullptr;
}

// Counts the recorded URLs that start with script; each comparison adds 0 or 1.
int requests_to(const char *script) {
  int count = 0;
  for (const std::string &request : server.requests) count += request.rfind(script, 0) == 0;
  return count;
}

class LeaderboardScreen : public testing::Test {
 protected:
  void SetUp() override { start({}); }
  // Runs the program's own start-up with the program name plus extra arguments; argc leaves out
  // the null that ends argv.
  void start(std::vector<const char *> extra) {
    std::vector<char *> argv{const_cast<char *>("marblo")};
    for (const char *arg : extra) argv.push_back(const_cast<char *>(arg));
    argv.push_back(nullptr);
    // Standard output is captured only to keep start-up messages out of the test log;
    // GetCapturedStdout must still be called to end the capture.
    testing::internal::CaptureStdout();
    bool started = app_initialize(app_.get(), static_cast<int>(argv.size()) - 1, argv.data());
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started);
    // The server is reset after start-up, so each test begins with an available, empty board and
    // no recorded requests.
    server = FakeServer{};
    // From here on, requests go to fake_runner instead of the network.
    q7net_setup(fake_runner, nullptr);
    std::snprintf(app_->leaderboard_get_user_key_url, MRB_URL_SIZE, "http://s/key");
    std::snprintf(app_->leaderboard_set_user_name_url, MRB_URL_SIZE, "http://s/name");
    std::snprintf(app_->leaderboard_submit_url, MRB_URL_SIZE, "http://s/submit");
    std::snprintf(app_->leaderboard_retrieve_url, MRB_URL_SIZE, "http://s/board");
    std::snprintf(app_->user_name, MRB_USER_NAME_SIZE, "Ann");
    app_->upload_scores = true;
    app_->game_mode = MRB_MODE_NORMAL;
    // Music is not what these tests are about; its player thread would
    // outlive the test's framework.
    app_->music_enabled = false;
    // Each test starts on the main page, as if the menus were open.
    app_->state = MRB_STATE_MENUS;
    _mrb_show_menu_page(app_.get(), MRB_MENU_MAIN);
  }
  void TearDown() override {
    // The runner is removed before app_exit, so nothing sent while the app shuts down reaches a
    // server that has already been reset.
    q7net_setup(nullptr, "");
    app_exit(app_.get());
    q7f_test::stop_framework();
  }
  // Both helpers use the "Game Data" section of the user data; get returns null for a missing key.
  void set(const char *key, const std::string &value) {
    al_set_config_value(q7f_user_data, GAME_DATA, key, value.c_str());
  }
  const char *get(const char *key) { return al_get_config_value(q7f_user_data, GAME_DATA, key); }
  // A board on show as the "Leaderboard" item leaves it.
  void show_board(std::vector<Row> rows) {
    server.rows = std::move(rows);
    mrb_leaderboard_open(app_.get());
    ASSERT_EQ(app_->state, MRB_STATE_LEADERBOARD);
  }
  // Hands the event straight to the framework's handler, as its event queue would.
  static void send(ALLEGRO_EVENT event) { q7f_event_handler(&event); }

  q7f_test::GameDataCopy data_;
  std::unique_ptr<APP_INSTANCE> app_ = std::make_unique<APP_INSTANCE>();
};

TEST_F(LeaderboardScreen, TheLeaderboardItemShowsTheBoardWithThePlayersRow) {
  struct Case {
    const char *what;
    std::vector<Row> rows;
    bool stored;  // a best score of 500 in the user data
    bool available;
    int place;
  };
  const Case cases[] = {
      {"own row found", {{"Bob", 900}, {"Ann", 500}, {"Cy", 100}}, true, true, 1},
      {"the first of two equal rows", {{"Ann", 500}, {"Ann", 500}}, true, true, 0},
      {"not in the top ten", {{"Bob", 900}}, true, true, -1},
      {"another score of the same name", {{"Ann", 900}}, true, true, -1},
      {"a row without a name matches nothing", {{nullptr, 500}, {"Ann", 500}}, true, true, 1},
      {"no stored best score", {{"Ann", 500}}, false, true, -1},
      {"an empty board", {}, true, true, -1},
      {"no board: the screen says it is unavailable", {{"Ann", 500}}, true, false, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case's board is released and the high score removed, so no case sees what the
    // one before it left.
    mrb_leaderboard_release(app_.get());
    app_->state = MRB_STATE_MENUS;
    _mrb_show_menu_page(app_.get(), MRB_MENU_MAIN);
    al_remove_config_key(q7f_user_data, GAME_DATA, "High Score");
    if (c.stored) set("High Score", encoded(500));
    server.rows = c.rows;
    server.board_available = c.available;
    mrb_leaderboard_open(app_.get());
    EXPECT_EQ(app_->state, MRB_STATE_LEADERBOARD);
    EXPECT_EQ(app_->menu_state, MRB_MENU_LEADERBOARD);
    // The place is the index of the first row whose name is the player's ("Ann") and whose score
    // equals the stored best; for {{nullptr, 500}, {"Ann", 500}} it is 1, because the nameless row
    // matches nothing.
    EXPECT_EQ(app_->leaderboard_place, c.place);
    // Without a board, only the place and the missing board can be checked.
    if (!c.available) {
      EXPECT_EQ(app_->leaderboard, nullptr);
      continue;
    }
    ASSERT_NE(app_->leaderboard, nullptr);
    EXPECT_EQ(app_->leaderboard->entries, static_cast<int>(c.rows.size()));
    EXPECT_EQ(app_->leaderboard_place, c.place);
  }
}

TEST_F(LeaderboardScreen, UploadsAPendingScoreOnlyWithConsentAndShowsTheModesBoard) {
  struct Case {
    const char *what;
    bool consent;
    int mode;
    const char *pending;  // "Score Uploaded", null when absent
    int submits;
    const char *board_mode;
  };
  const Case cases[] = {
      {"pending normal score goes up", true, MRB_MODE_NORMAL, "false", 1, "mode=normal"},
      {"nothing pending, nothing sent", true, MRB_MODE_NORMAL, nullptr, 0, "mode=normal"},
      {"without consent nothing is sent", false, MRB_MODE_NORMAL, "false", 0, "mode=normal"},
      {"easy mode shows the easy board", true, MRB_MODE_EASY, nullptr, 0, "mode=easy"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    mrb_leaderboard_release(app_.get());
    app_->state = MRB_STATE_MENUS;
    // Requests are cleared so the counts below cover only this opening of the screen.
    server.requests.clear();
    app_->upload_scores = c.consent;
    app_->game_mode = c.mode;
    set("High Score", encoded(500));
    set("High Score Level", "3");
    al_remove_config_key(q7f_user_data, GAME_DATA, "Score Uploaded");
    // A missing "Score Uploaded" means nothing is pending; "false" marks a best score still to be
    // sent.
    if (c.pending) set("Score Uploaded", c.pending);
    mrb_leaderboard_open(app_.get());
    EXPECT_EQ(requests_to("http://s/submit"), c.submits);
    // Without consent the player's key is not asked for either, not just the score left unsent.
    if (!c.consent) {
      EXPECT_EQ(requests_to("http://s/key"), 0) << "no key is asked for without consent";
    }
    // Exactly one board download happens in every case, with or without consent or a pending
    // score.
    ASSERT_EQ(requests_to("http://s/board"), 1);
    for (const std::string &request : server.requests) {
      if (request.rfind("http://s/board", 0) == 0) {
        EXPECT_NE(request.find(c.board_mode), std::string::npos) << request;
      }
    }
    EXPECT_EQ(app_->state, MRB_STATE_LEADERBOARD);
  }
}

TEST_F(LeaderboardScreen, EndOfAGameShowsPlayAgainWithThisGamesRowOrTheMenus) {
  struct Case {
    const char *what;
    bool consent, custom_rules, quit, available;
    int submits, downloads, state, page;
  };
  const Case cases[] = {
      {"game over with consent", true, false, false, true, 1, 1, MRB_STATE_LEADERBOARD, MRB_MENU_PLAY_AGAIN},
      {"download failed", true, false, false, false, 1, 1, MRB_STATE_MENUS, MRB_MENU_PLAY_AGAIN},
      {"without consent nothing is sent", false, false, false, true, 0, 0, MRB_STATE_MENUS, MRB_MENU_PLAY_AGAIN},
      {"custom rules send nothing", true, true, false, true, 0, 0, MRB_STATE_MENUS, MRB_MENU_PLAY_AGAIN},
      {"quitting uploads but downloads nothing", true, false, true, true, 1, 0, MRB_STATE_MENUS, MRB_MENU_MAIN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no stored best, so the check below sees only what this game's end
    // stored.
    for (const char *key : {"High Score", "High Score Level", "Score Uploaded", "Custom Rules High Score"}) {
      al_remove_config_key(q7f_user_data, GAME_DATA, key);
    }
    app_->upload_scores = c.consent;
    mrb_game_initialize(app_.get(), false, MRB_MODE_NORMAL);
    app_->state = MRB_STATE_GAME;
    app_->game.custom_rules = c.custom_rules;
    app_->game.score = 1250;
    app_->game.high_score[MRB_MODE_NORMAL] = 1250;
    server.rows = {{"Bob", 9000}, {"Ann", 1250}};
    server.board_available = c.available;
    server.requests.clear();
    // The second argument tells a quit from a game over; a quit may upload, but it opens no board.
    mrb_game_end(app_.get(), c.quit);
    EXPECT_EQ(requests_to("http://s/submit"), c.submits);
    EXPECT_EQ(requests_to("http://s/board"), c.downloads);
    EXPECT_EQ(app_->state, c.state);
    EXPECT_EQ(app_->menu_state, c.page);
    // A best under custom rules is kept apart, as a plain number.
    EXPECT_STREQ(get(c.custom_rules ? "Custom Rules High Score" : "High Score"),
                 c.custom_rules ? "1250" : encoded(1250).c_str())
        << "the best score is kept in every case";
    // Place 1: the rows are Bob 9000, then Ann 1250, and the stored best is 1250.
    if (c.state == MRB_STATE_LEADERBOARD) {
      EXPECT_EQ(app_->leaderboard_place, 1);
      EXPECT_EQ(get("Score Uploaded"), nullptr) << "the upload went through";
    } else {
      EXPECT_EQ(app_->leaderboard, nullptr);
    }
  }
}

TEST_F(LeaderboardScreen, StartingAGameDropsTheOldBoard) {
  show_board({{"Ann", 500}});
  _mrb_show_menu_page(app_.get(), MRB_MENU_PLAY_AGAIN);
  ASSERT_TRUE(mrb_menu_proc_play(app_.get(), 0, app_->menu[MRB_MENU_PLAY_AGAIN]));
  EXPECT_EQ(app_->leaderboard, nullptr);
  EXPECT_EQ(app_->state, MRB_STATE_GAME);
}

TEST_F(LeaderboardScreen, WideLayoutLeavesOnAnyPressToTheRightPage) {
  struct Case {
    const char *what;
    int page;
    int press;  // 0 none, 1 Escape, 2 Back key, 3 click, 4 controller button
    bool leaves;
    int page_after;
  };
  const Case cases[] = {
      {"a tick without a press stays", MRB_MENU_LEADERBOARD, 0, false, MRB_MENU_LEADERBOARD},
      {"Escape returns to the main page", MRB_MENU_LEADERBOARD, 1, true, MRB_MENU_MAIN},
      {"the Back key returns to the main page", MRB_MENU_LEADERBOARD, 2, true, MRB_MENU_MAIN},
      {"a click returns to the main page", MRB_MENU_LEADERBOARD, 3, true, MRB_MENU_MAIN},
      {"the controller button returns", MRB_MENU_LEADERBOARD, 4, true, MRB_MENU_MAIN},
      {"after a game the menus open on Play Again?", MRB_MENU_PLAY_AGAIN, 1, true, MRB_MENU_PLAY_AGAIN},
  };
  ASSERT_TRUE(app_->landscape);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    show_board({{"Ann", 500}});
    _mrb_show_menu_page(app_.get(), c.page);
    // Key and touch states are cleared so a press from the previous case cannot make this one
    // leave.
    q7f_clear_key_states();
    q7f_clear_touch_state();
    if (c.press == 1) send(q7f_test::key_event(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_ESCAPE));
    if (c.press == 2) send(q7f_test::key_event(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_BACK));
    // A click is faked by marking the first touch point as pressed.
    if (c.press == 3) _q7f_touch_state[0].pressed = true;
    app_->input.button = c.press == 4;
    // Staying, the clock goes from 40 to 41; leaving, it restarts, and the leaving tick brings it
    // to 1.
    app_->title_ticks = 40;
    mrb_leaderboard_logic(app_.get());
    // The controller button is consumed on every tick, whether or not the screen leaves.
    EXPECT_FALSE(app_->input.button);
    EXPECT_EQ(app_->state, c.leaves ? MRB_STATE_MENUS : MRB_STATE_LEADERBOARD);
    EXPECT_EQ(app_->leaderboard == nullptr, c.leaves);
    EXPECT_EQ(app_->menu_state, c.page_after);
    EXPECT_EQ(app_->title_ticks, c.leaves ? 1 : 41) << "the clock counts the leaving tick too";
  }
}

TEST_F(LeaderboardScreen, ThePagesItemsReleaseTheBoard) {
  show_board({{"Ann", 500}});
  // The "Back" item drops the board and returns to the menus; the "Main Menu" item on the Play
  // Again page does the same but lands on the main page.
  ASSERT_TRUE(mrb_menu_proc_leaderboard_back(app_.get(), 0, app_->menu[MRB_MENU_LEADERBOARD]));
  EXPECT_EQ(app_->leaderboard, nullptr);
  EXPECT_EQ(app_->state, MRB_STATE_MENUS);
  show_board({{"Ann", 500}});
  ASSERT_TRUE(mrb_menu_proc_leaderboard_main_menu(app_.get(), 0, app_->menu[MRB_MENU_PLAY_AGAIN]));
  EXPECT_EQ(app_->leaderboard, nullptr);
  EXPECT_EQ(app_->state, MRB_STATE_MENUS);
  EXPECT_EQ(app_->menu_state, MRB_MENU_MAIN);
}

// A server that takes the connection and never answers: the "Leaderboard"
// item with a score to upload waits out one request's time limit, no more,
// and then says the board is unavailable.
TEST_F(LeaderboardScreen, AHangingServerHoldsTheGameForOneRequestsTimeLimitAtMost) {
  q7f_test::TempDir folder;
  // The runner is null and a download folder is given, so requests go out for real, unlike in the
  // other tests.
  ASSERT_TRUE(q7net_setup(nullptr, (folder.path() + "/").c_str()));
  q7f_test::SilentServer silent;
  ASSERT_TRUE(silent.start());
  // Only the submit and board URLs point at the silent server; the key request is not needed
  // because a key is set just below.
  for (auto [url, script] : {std::pair{app_->leaderboard_submit_url, "update.php"},
                             std::pair{app_->leaderboard_retrieve_url, "query.php"}}) {
    std::snprintf(url, MRB_URL_SIZE, "%s/scripts/leaderboards/%s", silent.address().c_str(), script);
  }
  set("User Key", "k1");
  // Both modes hold a pending score, so a request for each could reach the server; only one may.
  for (auto [score, level, mark] : {std::tuple{"High Score", "High Score Level", "Score Uploaded"},
                                    std::tuple{"High Score Easy", "High Score Level Easy", "Easy Score Uploaded"}}) {
    set(score, encoded(500));
    set(level, "3");
    set(mark, "false");
  }
  // The global limit is shortened and then restored before any check, so a failing check cannot
  // leave 2 seconds in place for later tests.
  const int saved_limit = _q7net_time_limit_seconds;
  _q7net_time_limit_seconds = 2;
  auto started = std::chrono::steady_clock::now();
  mrb_leaderboard_open(app_.get());
  auto waited = std::chrono::steady_clock::now() - started;
  _q7net_time_limit_seconds = saved_limit;

  // After the first request runs out of time, neither the second score nor the board is asked for.
  EXPECT_EQ(silent.connections(), 1) << "one request, not one for each score and the board";
  // The runner's own bound is the limit plus two seconds' grace. Starting
  // curl on a busy machine can add seconds more, so this only tells a
  // bounded wait from a hang; the count above tells one request from more.
  EXPECT_LT(waited, std::chrono::seconds(15));
  EXPECT_EQ(app_->state, MRB_STATE_LEADERBOARD);
  EXPECT_EQ(app_->leaderboard, nullptr);
  // A timed-out upload leaves its mark at "false", so it is tried again later.
  EXPECT_STREQ(get("Score Uploaded"), "false") << "the score waits for the next chance";
  q7net_setup(nullptr, "");
}

// ---------------------------------------------------------------- drawing

class LeaderboardFrame : public LeaderboardScreen {
 protected:
  void SetUp() override {
    LeaderboardScreen::SetUp();
    // Frames are drawn off screen into a picture of WIDTH x HEIGHT, with the views laid out for
    // that size.
    target_ = al_create_bitmap(WIDTH, HEIGHT);
    ASSERT_NE(target_, nullptr);
    _mrb_update_views(app_.get(), WIDTH, HEIGHT);
    // The background objects get fixed places, so frames repeat from run to run; object 1, for
    // example, sits at x 21, y 37, z -7.
    for (int i = 0; i < MRB_MAX_BG_OBJECTS; i++) {
      MRB_BG_OBJECT &object = app_->bg_object[i];
      object.x = static_cast<float>(i * 37 % 556 - 16);
      object.y = static_cast<float>(i * 53 % 456 - 16);
      object.z = -static_cast<float>(i * 7 % 320);
    }
    // A fixed board: the player's row second, a row without a name third.
    set("High Score", encoded(48250));
    // With the stored best of 48250, the player's row is at index 1.
    show_board({{"Zed", 912000}, {"Ann", 48250}, {nullptr, 31000}, {"Mo", 750}});
  }
  void TearDown() override {
    // The target is moved back to the display before target_ is destroyed, so drawing never aims
    // at a freed bitmap.
    if (q7f_display) al_set_target_backbuffer(q7f_display);
    if (target_) al_destroy_bitmap(target_);
    LeaderboardScreen::TearDown();
  }
  // Every call draws over the same bitmap, so a frame must be measured before the next one is
  // drawn.
  ALLEGRO_BITMAP *frame(int title_ticks) {
    app_->title_ticks = title_ticks;
    al_set_target_bitmap(target_);
    app_render(app_.get());
    return target_;
  }
  // Reads each pixel with red in the top byte and counts strong yellows; the frame holds some
  // yellow even when the row is off, so callers compare against a baseline.
  static int yellow_pixels(ALLEGRO_BITMAP *bitmap) {
    int count = 0;
    for (uint32_t pixel : q7f_test::read_pixels(bitmap)) {
      unsigned r = pixel >> 24 & 0xFF, g = pixel >> 16 & 0xFF, b = pixel >> 8 & 0xFF;
      count += r > 220 && g > 220 && b < 60;
    }
    return count;
  }
  ALLEGRO_BITMAP *target_ = nullptr;
};

TEST_F(LeaderboardFrame, ThePlayersRowBlinksSixTicksOnAndSixOff) {
  ASSERT_EQ(app_->leaderboard_place, 1);
  struct Case {
    int ticks;
    bool yellow;
  };
  // Ticks 0 to 5 are off, 6 to 11 on, 12 off again, and 18 on: the row is lit in every other block
  // of six ticks.
  constexpr Case cases[] = {{0, false}, {5, false}, {6, true}, {11, true}, {12, false}, {18, true}};
  int off = yellow_pixels(frame(0));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ticks);
    int shown = yellow_pixels(frame(c.ticks));
    if (c.yellow) {
      // Lit, the row must add more than 40 yellow pixels to the baseline at tick 0; unlit, the
      // count must equal it exactly.
      EXPECT_GT(shown, off + 40);
    } else {
      EXPECT_EQ(shown, off);
    }
  }
}

TEST_F(LeaderboardFrame, WithoutABoardSaysTheLeaderboardIsUnavailable) {
  // With the board released, the frame shows the "unavailable" text instead of rows.
  mrb_leaderboard_release(app_.get());
  EXPECT_TRUE(q7f_test::matches_reference(frame(6), "leaderboard_unavailable", q7f_test::LINE_ART_TOLERANCE));
}

TEST_F(LeaderboardFrame, MatchesTheReferenceImage) {
  // Tick 6 falls in the row's lit phase, so the reference includes the highlighted player's row.
  EXPECT_TRUE(q7f_test::matches_reference(frame(6), "leaderboard_screen", q7f_test::FRAME_TOLERANCE));
}

}  // namespace
