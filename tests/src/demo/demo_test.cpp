// Demos in the running game: the switches and every bad one, recording the
// live pointer, playback that replaces live mouse and touch input, the ends
// of a demo and every bad file, the hand at the pointer, a recording replayed
// to the same input tick for tick, a played game replayed to the same end
// with the player's files untouched, relative steering, keys, pauses and
// focus changes replayed, and a capture to a video in the player's videos
// folder.
#include "src/demo/demo.h"

#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "q7f/input/mouse.h"
#include "q7f/q7f.h"
#include "q7f/core/rng.h"
#include "q7f/input/touch.h"
#include "q7f/core/view.h"
#include "q7f/internal/input.h"
#include "q7f/input/joystick.h"
#include "src/main.h"
#include "support/events.h"
#include "support/demo_script.h"
#include "support/framework.h"
#include "support/game_data.h"
#include "support/images.h"
#include "support/video.h"

namespace fs = std::filesystem;
using q7f_test::demo_bytes;
using q7f_test::demo_file_bytes;

namespace {

// Where a point of the default view lies in the window.
void units_to_window(float units_x, float units_y, int *x, int *y) {
  al_transform_coordinates(&q7f_default_view->transform, &units_x, &units_y);
  *x = static_cast<int>(units_x);
  *y = static_cast<int>(units_y);
}

// What the game can see of the pointer after a tick.
struct PointerView {
  float mouse_x, mouse_y, pointer_x, pointer_y;
  bool held, pressed, released, touch;
  int control_mode;
  bool operator==(const PointerView &) const = default;
};

// The game started in this process from a copy of its data, with arguments.
class Demos : public testing::Test {
 protected:
  void TearDown() override { stop(); }
  bool start(const std::vector<std::string> &arguments, std::string *printed = nullptr) {
    std::vector<std::string> words = {"marblo"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    bool started = app_initialize(app_.get(), static_cast<int>(words.size()), argv.data());
    std::string text = testing::internal::GetCapturedStdout();
    if (printed) *printed = text;
    return started;
  }
  void stop() {
    app_exit(app_.get());
    q7f_test::stop_framework();
    mrb_show_touch_hand = false;
    app_ = std::make_unique<APP_INSTANCE>();
  }
  // One tick as the main loop runs it.
  void tick() {
    q7f_select_input_view(q7f_default_view);
    app_logic(app_.get());
  }
  void send(ALLEGRO_EVENT event) { mrb_event_handler(&event, app_.get()); }
  void move_to(float units_x, float units_y) {
    int x, y;
    units_to_window(units_x, units_y, &x, &y);
    send(q7f_test::mouse_motion(x, y, 0, 0, 0, al_get_time()));
  }
  void button(ALLEGRO_EVENT_TYPE type, float units_x, float units_y) {
    int x, y;
    units_to_window(units_x, units_y, &x, &y);
    send(q7f_test::mouse_event(type, x, y, 1, al_get_time()));
  }
  PointerView pointer_view() {
    q7f_select_input_view(q7f_default_view);
    return {q7f_get_mouse_x(),          q7f_get_mouse_y(),           app_->pointer_x,
            app_->pointer_y,            q7f_mouse_button_held(0),    q7f_mouse_button_pressed(0),
            q7f_mouse_button_released(0), q7f_touch_active(0),       app_->control_mode};
  }
  std::string file(const std::string &name) const { return files_.file(name); }
  void click_start() {
    glide_to(270, 220);
    button(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 270, 220);
    button(ALLEGRO_EVENT_MOUSE_BUTTON_UP, 270, 220);
  }
  void key(int keycode) {
    send(q7f_test::key_event(ALLEGRO_EVENT_KEY_DOWN, keycode));
    send(q7f_test::key_event(ALLEGRO_EVENT_KEY_UP, keycode));
  }
  void focus(ALLEGRO_EVENT_TYPE type) {
    ALLEGRO_EVENT event = {};
    event.display.type = type;
    event.display.source = q7f_display;
    event.display.timestamp = al_get_time();
    send(event);
  }
  // The pointer moved to a point by a motion the platform reports as
  // relative too.
  void glide_to(float units_x, float units_y) {
    int x, y;
    units_to_window(units_x, units_y, &x, &y);
    q7f_select_input_view(q7f_default_view);
    const Q7F_MOUSE_STATE &mouse = *_q7f_mouse_state;
    send(q7f_test::mouse_motion(x, y, x - mouse.window_x, y - mouse.window_y, 0, al_get_time()));
  }

  // The hand moving the pointer on to the right from wherever the game put
  // it, by window pixels.
  void nudge(int pixels) {
    const Q7F_MOUSE_STATE &mouse = *_q7f_mouse_state;
    send(q7f_test::mouse_motion(mouse.window_x + pixels, mouse.window_y, pixels, 0, 0, al_get_time()));
  }

  // Records a session in which the scripted player takes the title into a
  // game and `drive` then gives the live input of each tick of the game,
  // for game_ticks ticks; then plays the demo back from the same files.
  // The moments of both runs, tick by tick.
  struct Runs {
    std::vector<q7f_test::RunMoment> recorded, replayed;
  };
  Runs record_and_replay(const std::string &settings, const std::function<void(int)> &drive, int game_ticks) {
    Runs runs;
    auto write_files = [&] {
      return q7f_test::write_file(q7f_test::settings_file(), settings) &&
             q7f_test::write_file(q7f_test::user_data_file(), q7f_test::DEMO_USER_DATA);
    };
    if (!write_files() || !start({"--record_demo", file("d.dem")})) return runs;
    // Before any game starts, the clock's seed gives way to a fixed one.
    app_->demo_seed = q7f_test::DEMO_SEED;
    if (!al_fseek(app_->demo_file, 0, ALLEGRO_SEEK_SET) ||
        !mrb_write_demo_header(app_->demo_file, q7f_test::DEMO_SEED)) {
      return runs;
    }
    q7f_test::ScriptedPlayer player;
    for (int t = 0, in_game = 0; t < 600 && in_game < game_ticks; t++) {
      if (app_->state == MRB_STATE_GAME) {
        drive(in_game++);
      } else {
        for (const ALLEGRO_EVENT &event : player.next_events(app_.get())) send(event);
      }
      tick();
      runs.recorded.push_back(q7f_test::run_moment(app_.get()));
    }
    stop();
    if (!write_files() || !start({"--play_demo", file("d.dem")})) return runs;
    while (!app_->demo_finished && runs.replayed.size() <= runs.recorded.size()) {
      tick();
      if (!app_->demo_finished) runs.replayed.push_back(q7f_test::run_moment(app_.get()));
    }
    EXPECT_FALSE(app_->demo_failed);
    stop();
    return runs;
  }
  static void expect_same_runs(const Runs &runs) {
    ASSERT_FALSE(runs.recorded.empty());
    ASSERT_EQ(runs.replayed.size(), runs.recorded.size());
    for (size_t i = 0; i < runs.recorded.size(); i++) ASSERT_EQ(runs.replayed[i], runs.recorded[i]) << "tick " << i;
  }

  q7f_test::GameDataCopy data_;
  q7f_test::TempDir files_;
  std::unique_ptr<APP_INSTANCE> app_ = std::make_unique<APP_INSTANCE>();
};

TEST_F(Demos, ABadSwitchEndsStartUpWithItsLineAndLeavesTheSavedFilesAlone) {
  const std::string settings = q7f_test::settings_file(), user_data = q7f_test::user_data_file();
  ASSERT_TRUE(q7f_test::write_file(settings, "[App Config]\nMouse Sensitivity = 0.25\n"));
  ASSERT_TRUE(q7f_test::write_file(user_data, "[Game Data]\nUser Name = Keeper\nSetup Done = true\n"));
  std::string printed;
  EXPECT_FALSE(start({"--play_demo", file("missing.dem")}, &printed));
  EXPECT_EQ(printed, "Steam not running!\nFailed to open demo file.\nFailed to process command line arguments!\n");
  stop();
  EXPECT_NE(q7f_test::read_file(settings).find("0.25"), std::string::npos);
  EXPECT_NE(q7f_test::read_file(user_data).find("Keeper"), std::string::npos);
}

TEST_F(Demos, AFailedCaptureSaysWhyOnceAndStartUpEnds) {
  std::string printed;
  EXPECT_FALSE(start({"--capture_demo", file("missing.dem")}, &printed));
  EXPECT_EQ(printed, "Steam not running!\nCapture failed: could not read the demo " + file("missing.dem") + ".\n");
}

TEST_F(Demos, EveryBadSwitchIsRefusedWithAClearLineAndLeavesNothingOpen) {
  struct Case {
    const char *name;
    std::vector<std::string> arguments;
    std::string line;
  };
  ASSERT_TRUE(q7f_test::write_file(file("empty.dem"), ""));
  ASSERT_TRUE(q7f_test::write_file(file("short.dem"), "\x01\x02\x03"));
  ASSERT_TRUE(q7f_test::write_file(file("good.dem"), demo_bytes(3, {{false, 100, 100}})));
  fs::create_directory(file("folder.dem"));
  const Case cases[] = {
      {"record as the last argument", {"--record_demo"}, "Missing argument.\n"},
      {"play as the last argument", {"--mobile", "--play_demo"}, "Missing argument.\n"},
      {"two demo switches",
       {"--record_demo", file("a.dem"), "--play_demo", file("b.dem")},
       "Only one of --record_demo, --play_demo and --capture_demo can be given.\n"},
      {"a missing demo", {"--play_demo", file("missing.dem")}, "Failed to open demo file.\n"},
      {"an empty demo", {"--play_demo", file("empty.dem")}, "Failed to open demo file.\n"},
      {"a demo shorter than its seed", {"--play_demo", file("short.dem")}, "Failed to open demo file.\n"},
      {"a folder to play", {"--play_demo", file("folder.dem")}, "Failed to open demo file.\n"},
      {"a folder to record into", {"--record_demo", file("folder.dem")}, "Failed to open demo file.\n"},
      {"a missing folder to record into", {"--record_demo", file("no/a.dem")}, "Failed to open demo file.\n"},
      {"capturing a missing demo", {"--capture_demo", file("missing.dem")},
       "Capture failed: could not read the demo " + file("missing.dem") + ".\n"},
      {"capturing an empty demo into a file that exists",
       {"--capture_output", file("short.dem"), "--capture_demo", file("empty.dem")},
       "Capture failed: could not read the demo " + file("empty.dem") + ".\n"},
      {"capturing a good demo into a file that exists",
       {"--capture_demo", file("good.dem"), "--capture_output", file("short.dem")},
       "Capture failed: " + file("short.dem") + " already exists or cannot be created; give a new file name.\n"},
      {"capturing into a missing folder", {"--capture_demo", file("good.dem"), "--capture_output", file("no/v.mp4")},
       "Capture failed: " + file("no/v.mp4") + " already exists or cannot be created; give a new file name.\n"},
      {"an output without a capture", {"--play_demo", file("good.dem"), "--capture_output", file("v.mp4")},
       "--capture_output needs --capture_demo.\n"},
      {"an output as the last argument", {"--capture_demo", file("good.dem"), "--capture_output"},
       "Missing argument.\n"},
  };
  ASSERT_TRUE(start({}));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words = {"marblo"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(app_process_arguments(app_.get(), static_cast<int>(argv.size()), argv.data()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(app_->demo_file, nullptr);
    EXPECT_FALSE(fs::exists(file("a.dem")));
    EXPECT_FALSE(fs::exists(file("v.mp4")));
    EXPECT_EQ(q7f_test::read_file(file("short.dem")), "\x01\x02\x03");
    fs::path videos = fs::path(getenv("HOME")) / "Videos" / "Marblo";
    EXPECT_TRUE(!fs::exists(videos) || fs::is_empty(videos));
  }
  app_->demo_file_name = nullptr;

  data_.remove("graphics/1x/hand_down.png");
  char program[] = "marblo", record[] = "--record_demo";
  std::string name = file("a.dem");
  char *argv[] = {program, record, name.data()};
  testing::internal::CaptureStdout();
  EXPECT_FALSE(app_process_arguments(app_.get(), 3, argv));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to load image 27 (hand_down.png)!\n");
  EXPECT_FALSE(fs::exists(name));
}

TEST_F(Demos, TheStoreStatisticsSwitchAsksForAResetAndOtherArgumentsAreIgnored) {
  ASSERT_TRUE(start({"--unknown", "--reset-steam-stats", "file"}));
  EXPECT_TRUE(app_->reset_store_stats);
  EXPECT_EQ(app_->demo_file, nullptr);
  EXPECT_FALSE(mrb_show_touch_hand);
  tick();
  EXPECT_FALSE(app_->reset_store_stats);
}

TEST_F(Demos, ARecordingWritesTheLivePointerOfEachTickAndTheEndMarker) {
  ASSERT_TRUE(start({"--record_demo", file("d.dem")}));
  EXPECT_TRUE(app_->demo_recording);
  EXPECT_TRUE(mrb_show_touch_hand);
  ASSERT_NE(app_->bitmap[MRB_IMAGE_HAND], nullptr);
  ASSERT_NE(app_->bitmap[MRB_IMAGE_HAND_DOWN], nullptr);
  EXPECT_EQ(mrb_demo_game_seed(app_.get()), app_->demo_seed);

  move_to(100, 200);
  // Live input reaches the game only through the tick's record.
  EXPECT_NE(pointer_view().mouse_x, 100);
  tick();
  EXPECT_NEAR(pointer_view().mouse_x, 100, 1);
  EXPECT_NEAR(pointer_view().mouse_y, 200, 1);
  // A click shorter than a tick is down for one tick.
  button(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 120, 210);
  button(ALLEGRO_EVENT_MOUSE_BUTTON_UP, 120, 210);
  // The title screen may use the press itself, so only the held state is
  // looked at here.
  tick();
  EXPECT_TRUE(pointer_view().touch);
  tick();
  EXPECT_FALSE(pointer_view().touch);
  uint32_t seed = app_->demo_seed;
  stop();

  std::string bytes = q7f_test::read_file(file("d.dem"));
  EXPECT_EQ(bytes, demo_file_bytes(seed, {{false, 100, 200}, {true, 120, 210}, {false, 120, 210}}));
}

TEST_F(Demos, ARecordingWithoutTicksIsTheSeedAndTheEndMarker) {
  ASSERT_TRUE(start({"--record_demo", file("d.dem")}));
  uint32_t seed = app_->demo_seed;
  stop();
  EXPECT_EQ(q7f_test::read_file(file("d.dem")), demo_file_bytes(seed, {}));
}

// Demos made before the header still play.
TEST_F(Demos, PlaybackReplacesLiveMouseInputUntilTheEndMarker) {
  ASSERT_TRUE(q7f_test::write_file(file("d.dem"),
                                   demo_bytes(4242, {{false, 100, 200}, {true, 100, 200}, {false, 150, 250}})));
  ASSERT_TRUE(start({"--play_demo", file("d.dem")}));
  EXPECT_EQ(app_->demo_seed, 4242u);
  uint32_t expected_rng = 0;
  q7f_srand(&expected_rng, 4242);
  EXPECT_EQ(app_->game_rng, expected_rng);
  EXPECT_EQ(mrb_demo_game_seed(app_.get()), 4242u);
  EXPECT_EQ(app_->state, MRB_STATE_MENUS);
  EXPECT_TRUE(mrb_show_touch_hand);

  move_to(400, 400);
  button(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 400, 400);
  tick();
  PointerView view = pointer_view();
  EXPECT_NEAR(view.mouse_x, 100, 1);
  EXPECT_NEAR(view.mouse_y, 200, 1);
  EXPECT_FALSE(view.held);
  EXPECT_EQ(view.control_mode, MRB_CONTROL_MOUSE);
  EXPECT_NEAR(app_->pointer_x, 100, 1);
  tick();
  EXPECT_TRUE(pointer_view().held);
  EXPECT_TRUE(pointer_view().touch);
  tick();
  EXPECT_TRUE(pointer_view().released);
  EXPECT_NEAR(pointer_view().mouse_x, 150, 1);
  EXPECT_FALSE(app_->demo_finished);
  EXPECT_FALSE(q7f_quit);
  tick();
  EXPECT_TRUE(app_->demo_finished);
  EXPECT_TRUE(q7f_quit);
  stop();
  // Playing never writes to the demo.
  EXPECT_EQ(q7f_test::read_file(file("d.dem")).size(), 4u + 18u + 1u);
}

TEST_F(Demos, BadDemosEndWithALineAndAFailureAndGoodOnesWithout) {
  const std::string good = demo_file_bytes(7, {{false, 10, 90}, {true, 20, 90}}, false);
  const std::string old = demo_bytes(7, {{false, 10, 90}, {true, 20, 90}}, false);
  struct Case {
    const char *name;
    std::string bytes;
    bool opens;
    int ticks;
    bool failed;
    const char *line;
  };
  const Case cases[] = {
      {"the end marker", good + '\0', true, 2, false, ""},
      {"an old demo's end marker", old + '\0', true, 2, false, ""},
      {"a recording without ticks", good.substr(0, 14) + '\0', true, 0, false, ""},
      {"no end marker", good, true, 2, true, "The demo file is damaged after tick 2; playback stopped.\n"},
      {"an old demo without its end marker", old, true, 2, true,
       "The demo file is damaged after tick 2; playback stopped.\n"},
      {"a record cut short", good + "\x01\x01\x05", true, 2, true,
       "The demo file is damaged after tick 2; playback stopped.\n"},
      {"an unknown marker", good + "\x07" + good.substr(15), true, 2, true,
       "The demo file is damaged after tick 2; playback stopped.\n"},
      {"nothing but a header", good.substr(0, 14), false, 0, true,
       "Not a demo file, or one damaged before its first tick.\n"},
      {"nothing but an old seed", old.substr(0, 4), false, 0, true,
       "Not a demo file, or one damaged before its first tick.\n"},
      {"random bytes", "\x9E\x41\xC3\x07\xB2\x5D\x10\xFF\x88\x23\x6A\xE1\x3C\x99\x02\x70", false, 0, true,
       "Not a demo file, or one damaged before its first tick.\n"},
      {"a newer version", std::string("MRBLDEMO\x03\x00\x07\x00\x00\x00", 14) + '\0', false, 0, true,
       "The demo file is of format version 3; this game plays versions up to 2.\n"},
  };
  ASSERT_TRUE(q7f_test::write_file(file("first.dem"), good + '\0'));
  ASSERT_TRUE(start({"--play_demo", file("first.dem")}));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = file(std::string(c.name) + ".dem");
    ASSERT_TRUE(q7f_test::write_file(name, c.bytes));
    app_->demo_file_name = name.c_str();
    q7f_quit = false;
    testing::internal::CaptureStdout();
    bool opened = app_avc_init_proc(app_.get());
    int ticks = 0;
    while (opened && ticks < 10 && app_avc_logic_proc(app_.get())) ticks++;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(opened, c.opens);
    EXPECT_EQ(ticks, c.ticks);
    if (opened) {
      EXPECT_TRUE(app_->demo_finished);
      EXPECT_EQ(app_->demo_failed, c.failed);
      EXPECT_TRUE(q7f_quit);
    }
    EXPECT_EQ(app_->demo_file, nullptr);
  }
  app_->demo_file_name = nullptr;
}

TEST_F(Demos, EscapeEndsPlayback) {
  ASSERT_TRUE(q7f_test::write_file(file("d.dem"), demo_bytes(1, {{false, 1, 90}, {false, 2, 90}, {false, 3, 90}})));
  ASSERT_TRUE(start({"--play_demo", file("d.dem")}));
  tick();
  send(q7f_test::key_event(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_ESCAPE));
  tick();
  EXPECT_TRUE(app_->demo_finished);
  EXPECT_TRUE(q7f_quit);
}

TEST_F(Demos, TheHandIsDrawnAtThePointerAndPressedWhileSlotZeroIsDown) {
  ASSERT_TRUE(q7f_test::write_file(
      file("d.dem"), demo_bytes(1, {{false, 270, 300}, {true, 270, 300}, {true, 270, 40}})));
  ASSERT_TRUE(start({"--play_demo", file("d.dem")}));
  auto frame = [&](bool hand) {
    mrb_show_touch_hand = hand;
    al_set_target_backbuffer(q7f_display);
    q7f_render(false);
    return q7f_test::read_pixels(al_get_backbuffer(q7f_display));
  };
  auto differing = [](const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) count += a[i] != b[i];
    return count;
  };
  // The window shows the 540 x 520 units at this many pixels a unit.
  float scale = std::min(al_get_display_width(q7f_display) / 540.0f, al_get_display_height(q7f_display) / 520.0f);
  tick();
  std::vector<uint32_t> up = frame(true), none = frame(false);
  EXPECT_GT(differing(up, none), 1000 * scale * scale);
  // Small enough to leave the field in sight: the glove and its shadow take
  // less than a fiftieth of the screen.
  EXPECT_LT(differing(up, none), 540 * 520 / 50 * scale * scale);
  tick();
  std::vector<uint32_t> down = frame(true);
  EXPECT_GT(differing(down, up), 100 * scale * scale);
  // At the very top of the field the hand still shows.
  tick();
  EXPECT_GT(differing(frame(true), frame(false)), 1000 * scale * scale);
}

TEST_F(Demos, ARecordingReplaysToTheSameInputTickForTick) {
  struct Step {
    int tick;
    ALLEGRO_EVENT_TYPE type;
    float x, y;
  };
  const Step script[] = {
      {0, ALLEGRO_EVENT_MOUSE_AXES, 50, 60},          {3, ALLEGRO_EVENT_MOUSE_AXES, 70.4f, 61},
      {3, ALLEGRO_EVENT_MOUSE_AXES, 90, 65},          {5, ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 90, 65},
      {9, ALLEGRO_EVENT_MOUSE_AXES, 200, 300},        {12, ALLEGRO_EVENT_MOUSE_BUTTON_UP, 210, 305},
      {14, ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 211, 305}, {14, ALLEGRO_EVENT_MOUSE_BUTTON_UP, 211, 305},
      {20, ALLEGRO_EVENT_MOUSE_AXES, 539, 519},       {22, ALLEGRO_EVENT_MOUSE_AXES, -5, 700},
  };
  constexpr int TICKS = 30;
  std::vector<PointerView> recorded, replayed;
  ASSERT_TRUE(start({"--record_demo", file("d.dem")}));
  for (int t = 0; t < TICKS; t++) {
    for (const Step &step : script) {
      if (step.tick != t) continue;
      if (step.type == ALLEGRO_EVENT_MOUSE_AXES) {
        move_to(step.x, step.y);
      } else {
        button(step.type, step.x, step.y);
      }
    }
    tick();
    recorded.push_back(pointer_view());
  }
  stop();

  ASSERT_TRUE(start({"--play_demo", file("d.dem")}));
  while (!app_->demo_finished && replayed.size() <= TICKS) {
    move_to(300, 300);  // live input that playback ignores
    tick();
    if (!app_->demo_finished) replayed.push_back(pointer_view());
  }
  ASSERT_EQ(replayed.size(), recorded.size());
  for (size_t i = 0; i < recorded.size(); i++) EXPECT_TRUE(replayed[i] == recorded[i]) << "tick " << i;
}

TEST_F(Demos, APlayedGameReplaysToTheSameEnd) {
  std::vector<q7f_test::RunMoment> recorded = q7f_test::record_scripted_game(file("d.dem"), 6000);
  ASSERT_FALSE(recorded.empty());
  // A whole game: into it from the title, scored, lost and back.
  const q7f_test::RunMoment &end = recorded.back();
  EXPECT_EQ(end.state, MRB_STATE_MENUS);
  EXPECT_EQ(end.lives, 0);
  EXPECT_GT(end.score, 0);
  // The recording kept no best score, and neither does playback: the
  // player's files stay byte for byte as they were.
  const std::string user_data = q7f_test::read_file(q7f_test::user_data_file());
  const std::string settings = q7f_test::read_file(q7f_test::settings_file());
  EXPECT_EQ(user_data.find("High Score"), std::string::npos) << user_data;
  ASSERT_TRUE(start({"--play_demo", file("d.dem")}));
  std::vector<q7f_test::RunMoment> replayed;
  while (!app_->demo_finished && replayed.size() <= recorded.size()) {
    move_to(500, 30);  // live input that playback ignores
    tick();
    if (!app_->demo_finished) replayed.push_back(q7f_test::run_moment(app_.get()));
  }
  ASSERT_EQ(replayed.size(), recorded.size());
  for (size_t i = 0; i < recorded.size(); i++) ASSERT_EQ(replayed[i], recorded[i]) << "tick " << i;
  stop();
  EXPECT_EQ(q7f_test::read_file(q7f_test::user_data_file()), user_data);
  EXPECT_EQ(q7f_test::read_file(q7f_test::settings_file()), settings);
}

// Relative steering: the pointer wanders while a life waits, the click
// starts it there, and steady motion steers it while the game warps the
// pointer back to the middle each tick.
TEST_F(Demos, RelativeSteeringStartsAtTheClickAndReplaysTheSameGame) {
  constexpr float CLICK_X = 270, CLICK_Y = 220;
  int first_playing = -1;
  Runs runs = record_and_replay(
      "[App Config]\nMouse Sensitivity = 1.0\n",
      [&](int t) {
        if (t < 10) {
          glide_to(200 - 5.0f * t, 140);
        } else if (t == 10) {
          glide_to(CLICK_X, CLICK_Y);
          button(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, CLICK_X, CLICK_Y);
          button(ALLEGRO_EVENT_MOUSE_BUTTON_UP, CLICK_X, CLICK_Y);
        } else {
          nudge(4);
        }
        if (first_playing < 0 && app_->game.game_state == MRB_GAME_PLAYING) first_playing = t;
      },
      60);
  ASSERT_EQ(first_playing, 11) << "the click at tick 10 starts the life";
  size_t started = 0;
  while (started < runs.recorded.size() && runs.recorded[started].game_state != MRB_GAME_PLAYING) started++;
  ASSERT_LT(started + 1, runs.recorded.size());
  // The life starts at the click, and the motion made while it waited
  // moves nothing on the first playing tick.
  EXPECT_NEAR(runs.recorded[started].player_x, CLICK_X, 1);
  EXPECT_NEAR(runs.recorded[started].player_y, CLICK_Y, 1);
  EXPECT_NEAR(runs.recorded[started + 1].player_y, CLICK_Y, 1);
  float farthest = 0;
  for (const q7f_test::RunMoment &moment : runs.recorded) {
    if (moment.game_state == MRB_GAME_PLAYING) farthest = std::max(farthest, moment.player_x - CLICK_X);
  }
  EXPECT_GT(farthest, 30) << "steady motion steers the player";
  expect_same_runs(runs);
}

// A pause with Escape, one on focus loss and their ends, and steering with
// the keys alone all replay as they were played.
TEST_F(Demos, KeysAndFocusChangesReplayTheSameGame) {
  int paused_ticks = 0;
  Runs paused = record_and_replay(
      "",
      [&](int t) {
        if (t == 0) click_start();
        if (t > 0 && t < 15) glide_to(270 + 2.0f * t, 220);
        if (t == 15 || t == 25 || t == 45) key(ALLEGRO_KEY_ESCAPE);
        if (t == 30) focus(ALLEGRO_EVENT_DISPLAY_SWITCH_OUT);
        if (t == 35) focus(ALLEGRO_EVENT_DISPLAY_SWITCH_IN);
        paused_ticks += app_->game.game_state == MRB_GAME_PAUSED;
      },
      50);
  // Paused from the Escape at 15 to the one at 25 and from the focus loss at
  // 30 to the Escape at 45.
  EXPECT_EQ(paused_ticks, 25);
  expect_same_runs(paused);

  float farthest = 0;
  Runs keys = record_and_replay(
      "",
      [&](int t) {
        if (t == 0) send(q7f_test::key_event(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_RIGHT));
        if (t == 2) key(ALLEGRO_KEY_SPACE);
        if (t == 30) send(q7f_test::key_event(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_RIGHT));
        EXPECT_TRUE(t == 0 || app_->control_mode == MRB_CONTROL_KEYS);
        farthest = std::max(farthest, app_->game.player.x - 270);
      },
      40);
  EXPECT_GT(farthest, 40) << "the keys steer the player";
  expect_same_runs(keys);
}

// A stand-in for a plugged-in controller: the game only compares handles.
char fake_controller;
ALLEGRO_JOYSTICK *const FAKE_CONTROLLER = reinterpret_cast<ALLEGRO_JOYSTICK *>(&fake_controller);

// A game steered with a controller alone replays without it: its button
// starts the life and its stick steers, and playback, with no controller
// plugged in, reaches the same moments.
TEST_F(Demos, AControllerGameReplaysWithoutTheController) {
  constexpr int LAYOUT[] = {2, 2, 2};  // three two-axis sticks, then buttons
  float farthest = 0;
  Runs runs = record_and_replay(
      "",
      [&](int t) {
        ALLEGRO_JOYSTICK_STATE &state = q7f_joystick_state[0];
        MRB_INPUT &input = app_->input;
        if (t == 0) {
          q7f_joystick[0] = FAKE_CONTROLLER;
          ALLEGRO_EVENT press = {};
          press.joystick.type = ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN;
          press.joystick.id = FAKE_CONTROLLER;
          _mrb_follow_joystick(&input, 0, &press);
          for (int i = 0; i < input.handler->elements; i++) {
            _q7f_build_input_axis_table(&input.handler->element[i], LAYOUT, 3);
          }
          state = {};
          state.button[0] = 1;
        }
        if (t == 2) {
          state.button[0] = 0;
          state.stick[0].axis[0] = 0.75f;
        }
        if (t == 25) state.stick[0].axis[0] = 0;
        // Unplugged before the last tick, as it is for the playback.
        if (t == 39) {
          q7f_joystick[0] = nullptr;
          state = {};
        }
        farthest = std::max(farthest, app_->game.player.x - 270);
      },
      40);
  EXPECT_GT(farthest, 30) << "the stick steers the player";
  expect_same_runs(runs);
}

// Peak signal-to-noise ratio of two pictures of the same size, over red,
// green and blue; 99 when they are equal, 0 when the sizes differ.
double psnr(ALLEGRO_BITMAP *a, ALLEGRO_BITMAP *b, int width, int height) {
  if (al_get_bitmap_width(b) < width || al_get_bitmap_height(b) < height) return 0;
  al_lock_bitmap(a, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
  al_lock_bitmap(b, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
  double squares = 0;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      unsigned char pa[3], pb[3];
      al_unmap_rgb(al_get_pixel(a, x, y), &pa[0], &pa[1], &pa[2]);
      al_unmap_rgb(al_get_pixel(b, x, y), &pb[0], &pb[1], &pb[2]);
      for (int i = 0; i < 3; i++) squares += (pa[i] - pb[i]) * (pa[i] - pb[i]);
    }
  }
  al_unlock_bitmap(a);
  al_unlock_bitmap(b);
  double mean = squares / (3.0 * width * height);
  return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

// A capture into a named file: as many frames as the demo has ticks, each
// the picture the game draws at that tick; the game's own render of a few
// ticks, replayed by playback, against the decoded frames.
TEST_F(Demos, ACaptureIntoANamedFileHoldsTheGamesOwnRenderOfEveryTick) {
  constexpr int TICKS = 180;
  std::vector<MRB_DEMO_TICK> ticks;
  for (int i = 0; i < TICKS; i++) {
    bool down = i == 5 || i == 30;
    ticks.push_back({down, static_cast<int16_t>(270 + 200 * std::sin(i * 0.05)),
                     static_cast<int16_t>(i < 30 ? 300 : 380)});
  }
  ASSERT_TRUE(q7f_test::write_file(file("d.dem"), demo_bytes(7, ticks)));
  std::string video = file("my clip.mp4");
  std::string printed;
  ASSERT_TRUE(start({"--capture_demo", file("d.dem"), "--capture_output", video}, &printed));
  EXPECT_NE(printed.find("Video saved as " + video), std::string::npos) << printed;
  stop();
  q7f_test::VideoInfo info = q7f_test::probe_video(video);
  ASSERT_TRUE(info.read);
  EXPECT_EQ(info.frames, TICKS);
  EXPECT_NEAR(info.duration, TICKS / 60.0, 0.02);
  EXPECT_NEAR(info.audio_duration, info.duration, 0.05);

  ASSERT_TRUE(start({"--play_demo", file("d.dem")}));
  int width = al_get_display_width(q7f_display), height = al_get_display_height(q7f_display);
  ALLEGRO_BITMAP *render = al_create_bitmap(width, height);
  ASSERT_NE(render, nullptr);
  int tick = 0;
  for (int frame : {0, 40, TICKS - 1}) {
    SCOPED_TRACE(frame);
    while (tick <= frame) {
      ASSERT_TRUE(app_avc_logic_proc(app_.get()));
      tick++;
    }
    al_set_target_bitmap(render);
    app_avc_render_proc(app_.get());
    al_set_target_backbuffer(q7f_display);
    ASSERT_TRUE(q7f_test::extract_frame(video, frame, file("frame.png")));
    ALLEGRO_BITMAP *decoded = al_load_bitmap(file("frame.png").c_str());
    ASSERT_NE(decoded, nullptr);
    EXPECT_GE(psnr(render, decoded, width, height), 35.0);
    al_destroy_bitmap(decoded);
  }
  al_destroy_bitmap(render);
}

TEST_F(Demos, ACaptureWritesAVideoOfEveryTickInTheVideosFolder) {
  constexpr int TICKS = 12;
  std::vector<MRB_DEMO_TICK> ticks;
  for (int i = 0; i < TICKS; i++) ticks.push_back({i > 6, static_cast<int16_t>(100 + 10 * i), 300});
  ASSERT_TRUE(q7f_test::write_file(file("d.dem"), demo_bytes(3, ticks)));
  fs::path folder = fs::path(getenv("HOME")) / "Videos" / "Marblo";
  fs::remove_all(folder);
  std::string printed;
  ASSERT_TRUE(start({"--capture_demo", file("d.dem")}, &printed));
  EXPECT_NE(printed.find("Video saved as " + (folder / "myvideo.mp4").string()), std::string::npos) << printed;
  EXPECT_TRUE(q7f_quit);
  EXPECT_EQ(app_->demo_file, nullptr);
  int width = al_get_display_width(q7f_display), height = al_get_display_height(q7f_display);
  stop();
  q7f_test::VideoInfo video = q7f_test::probe_video((folder / "myvideo.mp4").string());
  ASSERT_TRUE(video.read);
  EXPECT_EQ(video.video_codec, "h264");
  EXPECT_EQ(video.pixel_format, "yuv420p");
  EXPECT_EQ(video.frame_rate, "60/1");
  EXPECT_EQ(video.frames, TICKS);
  EXPECT_EQ(video.width, (width + 1) / 2 * 2);
  EXPECT_EQ(video.height, (height + 1) / 2 * 2);
  EXPECT_EQ(video.audio_codec, "mp3");
  EXPECT_EQ(video.channels, 2);
}

}  // namespace
