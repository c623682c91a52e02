// Tests of the game's input: keys folded into a movement vector of length at
// most 1, which keys count as a button, reading the controller in use, taking
// over by another controller and losing the one in use.
#include "src/game/input.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "q7f/q7f.h"
#include "support/events.h"
#include "support/framework.h"
#include "q7f/internal/input.h"

namespace {

using q7f_test::key_event;

// Stand-ins for plugged-in controllers: the game only compares the handles.
char fake_controller[3];
// Gives a distinct non-null handle for each j in 0 to 2, pointing into fake_controller; any other
// j points outside it.
ALLEGRO_JOYSTICK *fake(int j) { return reinterpret_cast<ALLEGRO_JOYSTICK *>(&fake_controller[j]); }

// A twin-stick layout of three two-axis sticks: numbers 0 to 5 are axes, the
// rest buttons (the pad's four directions are buttons 10 to 13).
constexpr int LAYOUT[] = {2, 2, 2};
// LAYOUT's three sticks of two axes each give six axes, the axis_count an element holds once
// give_layout has run.
constexpr int AXES = 6;

// Other event fields stay zeroed; pos only matters for axis events.
ALLEGRO_EVENT joystick_event(ALLEGRO_EVENT_TYPE type, int j, float pos) {
  ALLEGRO_EVENT event{};
  event.type = type;
  event.joystick.id = fake(j);
  event.joystick.pos = pos;
  return event;
}

class GameInput : public q7f_test::FrameworkTest {
 protected:
  // The dead zone is fixed at 0.15 so that the stick cases below have known results.
  void SetUp() override {
    q7f_test::FrameworkTest::SetUp();
    ASSERT_TRUE(mrb_initialize_input(&input));
    input.dead_zone = 0.15f;
  }
  void TearDown() override {
    mrb_destroy_input(&input);
    // The fake handles are removed from the framework's list and states, so the next test does not
    // find them plugged in.
    for (int j = 0; j < Q7F_MAX_JOYSTICKS; j++) {
      q7f_joystick[j] = nullptr;
      q7f_joystick_state[j] = {};
    }
    q7f_test::FrameworkTest::TearDown();
  }
  // Goes through the framework's own handler, so key states change as they would for a real event.
  static void send(ALLEGRO_EVENT event) { q7f_event_handler(&event); }
  // Sends only key-down events, so the keys stay held until q7f_clear_key_states.
  static void hold(std::initializer_list<int> keys) {
    for (int key : keys) send(key_event(ALLEGRO_EVENT_KEY_DOWN, key));
  }
  // Plugs in the fake controllers and makes joystick j the one in use.
  void use_controller(int j) {
    for (int i = 0; i < 3; i++) q7f_joystick[i] = fake(i);
    // A button press from joystick j makes _mrb_follow_joystick switch to it. Because a switch
    // drops the axis table, the layout is supplied afterwards.
    ALLEGRO_EVENT press = joystick_event(ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN, j, 0);
    _mrb_follow_joystick(&input, j, &press);
    ASSERT_EQ(input.joystick_number, j);
    give_layout();
  }
  // Allegro knows no fake controller, so the test supplies the layout.
  void give_layout() {
    for (int i = 0; i < input.handler->elements; i++) {
      _q7f_build_input_axis_table(&input.handler->element[i], LAYOUT, 3);
    }
  }
  MRB_INPUT input{};
};

TEST_F(GameInput, KeysFoldIntoOneVectorOfLengthAtMostOne) {
  struct Case {
    std::initializer_list<int> keys;
    float x, y;
  };
  // Opposite keys don't cancel out: in these cases down and right win. Two perpendicular keys are
  // scaled to length one, 1 / sqrt 2 ≈ 0.7071 on each axis.
  const Case cases[] = {
      {{}, 0, 0},
      {{ALLEGRO_KEY_UP}, 0, -1},
      {{ALLEGRO_KEY_S}, 0, 1},
      {{ALLEGRO_KEY_A}, -1, 0},
      {{ALLEGRO_KEY_UP, ALLEGRO_KEY_DOWN}, 0, 1},
      {{ALLEGRO_KEY_W, ALLEGRO_KEY_S}, 0, 1},
      {{ALLEGRO_KEY_LEFT, ALLEGRO_KEY_RIGHT}, 1, 0},
      {{ALLEGRO_KEY_W, ALLEGRO_KEY_D}, 0.70710678f, -0.70710678f},
      {{ALLEGRO_KEY_DOWN, ALLEGRO_KEY_LEFT}, -0.70710678f, 0.70710678f},
  };
  for (const Case &c : cases) {
    // Clearing keeps keys held in the previous case from adding to this one.
    q7f_clear_key_states();
    hold(c.keys);
    mrb_read_input(&input);
    EXPECT_NEAR(input.move_x, c.x, 1e-6) << "case " << (&c - cases);
    EXPECT_NEAR(input.move_y, c.y, 1e-6) << "case " << (&c - cases);
    // Held without a new press, the keys still steer.
    mrb_read_input(&input);
    EXPECT_NEAR(input.move_x, c.x, 1e-6) << "case " << (&c - cases);
  }
}

// W's press is used up by the read (q7f_key_pressed turns false), which is why a second read
// doesn't flag move_y_pressed again once its consumer has cleared it.
TEST_F(GameInput, ANewDirectionIsFlaggedOnceAndItsPressUsed) {
  hold({ALLEGRO_KEY_W});
  mrb_read_input(&input);
  EXPECT_TRUE(input.move_y_pressed);
  EXPECT_FALSE(input.move_x_pressed);
  EXPECT_FALSE(q7f_key_pressed(ALLEGRO_KEY_W));
  EXPECT_FALSE(input.button) << "movement keys are no button";
  input.move_y_pressed = false;
  mrb_read_input(&input);
  EXPECT_FALSE(input.move_y_pressed) << "its consumer cleared it and no new press came";
  hold({ALLEGRO_KEY_RIGHT});
  mrb_read_input(&input);
  EXPECT_TRUE(input.move_x_pressed);
}

TEST_F(GameInput, OnlyKeysOutsideMovementScreenshotsAndBackAreButtons) {
  struct Case {
    int key;
    bool button;
  };
  constexpr Case cases[] = {
      {ALLEGRO_KEY_SPACE, true},        {ALLEGRO_KEY_ENTER, true},      {ALLEGRO_KEY_B, true},
      {ALLEGRO_KEY_ESCAPE, false},      {ALLEGRO_KEY_TILDE, false},     {ALLEGRO_KEY_LEFT, false},
      {ALLEGRO_KEY_RIGHT, false},       {ALLEGRO_KEY_UP, false},        {ALLEGRO_KEY_DOWN, false},
      {ALLEGRO_KEY_PRINTSCREEN, false}, {ALLEGRO_KEY_BACKQUOTE, false}, {ALLEGRO_KEY_BACK, false},
  };
  for (const Case &c : cases) {
    q7f_clear_key_states();
    hold({c.key});
    mrb_read_input(&input);
    EXPECT_EQ(input.button, c.button) << "key " << c.key;
    if (c.button) {
      EXPECT_FALSE(q7f_key_pressed(c.key)) << "the press is used";
      mrb_read_input(&input);
      EXPECT_FALSE(input.button) << "a held button counts once";
    } else {
      // Escape, tilde, print screen, backquote and back keep their press for other handlers; arrow
      // presses are used as directions instead.
      EXPECT_EQ(q7f_key_pressed(c.key), c.key == ALLEGRO_KEY_ESCAPE || c.key == ALLEGRO_KEY_TILDE ||
                                            c.key == ALLEGRO_KEY_PRINTSCREEN || c.key == ALLEGRO_KEY_BACKQUOTE ||
                                            c.key == ALLEGRO_KEY_BACK)
          << "key " << c.key << ": left for the screenshot and the menus";
    }
  }
}

TEST_F(GameInput, TheControllerInUseSteersWithSticksAndPad) {
  struct Case {
    const char *what;
    float left_x, left_y, right_x, right_y;
    int button;  // -1 for none
    float x, y;
  };
  // With a dead zone of 0.15, 0.575 is rescaled to (0.575 - 0.15) / 0.85 = 0.5. The right stick
  // overrides the left horizontally, while vertically the two sticks add, 0.5 + 0.5 = 1. State
  // buttons 10 to 13 are right, left, down and up, and they override the sticks.
  constexpr Case cases[] = {
      {"nothing", 0, 0, 0, 0, -1, 0, 0},
      {"inside the dead zone", 0.1f, -0.1f, 0, 0, -1, 0, 0},
      {"full diagonal", 1, 1, 0, 0, -1, 0.70710678f, 0.70710678f},
      {"right stick wins horizontally", 0.575f, 0, -0.575f, 0, -1, -0.5f, 0},
      {"sticks add vertically", 0, 0.575f, 0, 0.575f, -1, 0, 1},
      {"pad left", 0, 0, 0, 0, 11, -1, 0},
      {"pad right over a stick", -1, 0, 0, 0, 10, 1, 0},
      {"pad up", 0, 0, 0, 0, 13, 0, -1},
      {"pad down", 0, 0, 0, 0, 12, 0, 1},
  };
  use_controller(1);
  for (const Case &c : cases) {
    ALLEGRO_JOYSTICK_STATE &state = q7f_joystick_state[1];
    state = {};
    state.stick[0].axis[0] = c.left_x;
    state.stick[0].axis[1] = c.left_y;
    state.stick[1].axis[0] = c.right_x;
    state.stick[1].axis[1] = c.right_y;
    if (c.button >= 0) state.button[c.button] = 1;
    mrb_read_input(&input);
    EXPECT_NEAR(input.move_x, c.x, 1e-5) << c.what;
    EXPECT_NEAR(input.move_y, c.y, 1e-5) << c.what;
    EXPECT_FALSE(input.button) << c.what;
  }
}

TEST_F(GameInput, ControllerButtonsAndPushedSticksAreNewPresses) {
  use_controller(0);
  // Button 0 gives a new press, and a stick pushed past the dead zone in x flags a new horizontal
  // press.
  q7f_joystick_state[0].button[0] = 1;  // element 10
  q7f_joystick_state[0].stick[0].axis[0] = 0.9f;
  mrb_read_input(&input);
  EXPECT_TRUE(input.button);
  EXPECT_TRUE(input.move_x_pressed);
  EXPECT_FALSE(input.move_y_pressed);
  mrb_read_input(&input);
  EXPECT_FALSE(input.button) << "still down is no new press";
}

TEST_F(GameInput, AnotherControllerTakesOverWhenItActs) {
  struct Case {
    const char *what;
    ALLEGRO_EVENT_TYPE type;
    int j;
    float pos;
    bool switches;
  };
  // With a dead zone of 0.2, an axis moved to at least 0.2 either way takes over, but drift to 0.1
  // doesn't. A button release doesn't, a joystick number of -1 is ignored, and the one in use
  // can't take over from itself.
  constexpr Case cases[] = {
      {"stick pushed", ALLEGRO_EVENT_JOYSTICK_AXIS, 2, 0.5f, true},
      {"stick pushed to the dead zone", ALLEGRO_EVENT_JOYSTICK_AXIS, 2, -0.2f, true},
      {"stick drifting", ALLEGRO_EVENT_JOYSTICK_AXIS, 2, 0.1f, false},
      {"button down", ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN, 2, 0, true},
      {"button up", ALLEGRO_EVENT_JOYSTICK_BUTTON_UP, 2, 0, false},
      {"unknown joystick", ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN, -1, 0, false},
      {"the one in use", ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN, 0, 0, false},
  };
  for (const Case &c : cases) {
    // The dead zone is set before the switch, so the handler's elements 0 to 3 take 0.2 from it.
    input.dead_zone = 0.2f;
    use_controller(0);
    // The unknown case still carries fake(0) as its handle; only the -1 number passed alongside
    // marks it as unknown.
    ALLEGRO_EVENT event = joystick_event(c.type, c.j < 0 ? 0 : c.j, c.pos);
    _mrb_follow_joystick(&input, c.j, &event);
    int expected = c.switches ? c.j : 0;
    EXPECT_EQ(input.joystick_number, expected) << c.what;
    EXPECT_EQ(input.joystick, q7f_joystick[expected]) << c.what;
    EXPECT_EQ(input.handler->element[4].device_number, expected) << c.what;
    // A switch remaps, which asks for a fresh axis table.
    EXPECT_EQ(input.handler->element[0].axis_count, c.switches ? 0 : AXES) << c.what;
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(input.handler->element[i].dead_zone, 0.2f) << c.what;
  }
}

TEST_F(GameInput, EventsFromJoysticksAllegroDoesNotKnowChangeNothing) {
  ALLEGRO_EVENT event = joystick_event(ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN, 1, 0);
  // No use_controller ran, so the framework's list is empty and the handle matches nothing;
  // joystick_number keeps -1.
  mrb_handle_joystick_event(&input, &event);
  EXPECT_EQ(input.joystick_number, -1);
  EXPECT_EQ(input.joystick, nullptr);
}

TEST_F(GameInput, LosingTheControllerInUseStopsReadingUntilAnotherActs) {
  use_controller(0);
  ALLEGRO_EVENT configuration = joystick_event(ALLEGRO_EVENT_JOYSTICK_CONFIGURATION, 0, 0);
  // The one in use is gone from the list the framework refreshed before the
  // game sees the event.
  q7f_joystick[0] = nullptr;
  mrb_handle_joystick_event(&input, &configuration);
  EXPECT_TRUE(input.joystick_lost);
  EXPECT_EQ(input.joystick_number, -1);
  EXPECT_EQ(input.joystick, nullptr);

  input.joystick_lost = false;  // as the game screen does each tick
  mrb_handle_joystick_event(&input, &configuration);
  EXPECT_FALSE(input.joystick_lost) << "lost once, not again";

  // Both states are pushed, yet nothing is read while no controller is in use.
  q7f_joystick_state[0].stick[0].axis[0] = 1;
  q7f_joystick_state[1].stick[0].axis[0] = -1;
  mrb_read_input(&input);
  EXPECT_FLOAT_EQ(input.move_x, 0) << "no controller is read";

  ALLEGRO_EVENT push = joystick_event(ALLEGRO_EVENT_JOYSTICK_AXIS, 1, -1);
  // Controller 1's push makes it the one in use; its layout is then supplied before reading.
  _mrb_follow_joystick(&input, 1, &push);
  give_layout();
  mrb_read_input(&input);
  EXPECT_FLOAT_EQ(input.move_x, -1) << "the controller that acted is read";
}

TEST_F(GameInput, UnpluggingAnotherControllerKeepsTheOneInUseAtItsNewNumber) {
  use_controller(1);
  // Controller 0 goes away and Allegro's list moves the one in use up.
  q7f_joystick[0] = fake(1);
  q7f_joystick[1] = q7f_joystick[2] = nullptr;
  q7f_joystick_state[0].stick[0].axis[0] = 1;
  ALLEGRO_EVENT configuration = joystick_event(ALLEGRO_EVENT_JOYSTICK_CONFIGURATION, 0, 0);
  mrb_handle_joystick_event(&input, &configuration);
  EXPECT_FALSE(input.joystick_lost);
  EXPECT_EQ(input.joystick_number, 0);
  EXPECT_EQ(input.joystick, fake(1));
  give_layout();
  mrb_read_input(&input);
  EXPECT_FLOAT_EQ(input.move_x, 1) << "the same controller is read at its new place";
}

TEST_F(GameInput, PluggingInAControllerWhileNoneIsInUseLosesNothing) {
  // A configuration event while no controller is in use neither flags a loss nor picks up the new
  // controller.
  q7f_joystick[0] = fake(0);
  ALLEGRO_EVENT configuration = joystick_event(ALLEGRO_EVENT_JOYSTICK_CONFIGURATION, 0, 0);
  mrb_handle_joystick_event(&input, &configuration);
  EXPECT_FALSE(input.joystick_lost);
  EXPECT_EQ(input.joystick_number, -1);
}

TEST_F(GameInput, ClearingKeepsOnlyTheHandlerAndTheDeadZone) {
  Q7F_INPUT_HANDLER *handler = input.handler;
  input.joystick_number = 3;
  input.joystick_lost = input.button = input.move_x_pressed = true;
  input.move_x = 0.5f;
  // Everything but the handler and the dead zone is reset; joystick_number becomes 0, not -1.
  mrb_clear_input(&input);
  EXPECT_EQ(input.handler, handler);
  EXPECT_EQ(input.joystick_number, 0);
  EXPECT_FLOAT_EQ(input.dead_zone, 0.15f) << "stick noise must not steer after a name entry";
  EXPECT_FALSE(input.joystick_lost || input.button || input.move_x_pressed);
  EXPECT_FLOAT_EQ(input.move_x, 0);
}

}  // namespace
