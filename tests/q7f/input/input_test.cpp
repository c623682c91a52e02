// Tests of input handlers: the standard element sets, the controller and
// mouse mappings, dead zones and direction thresholds of joystick axes,
// joystick buttons, and the per-update press and release flags.
#include "q7f/input/input.h"

#include <gtest/gtest.h>

#include <vector>

#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "q7f/input/mouse.h"
#include "q7f/core/view.h"
#include "support/events.h"
#include "support/framework.h"
#include "q7f/internal/input.h"

namespace {

using q7f_test::key_event;

// Each test starts from a running framework with the input module initialised. TearDown destroys
// `handler` and zeroes every joystick state, so raw axis and button values a test writes into
// `q7f_joystick_state` do not reach the next test.
class InputHandler : public q7f_test::FrameworkTest {
 protected:
  void SetUp() override {
    q7f_test::FrameworkTest::SetUp();
    q7f_initialize_input();
  }
  void TearDown() override {
    q7f_destroy_input_handler(handler);
    q7f_deinitialize_input();
    for (ALLEGRO_JOYSTICK_STATE &state : q7f_joystick_state) state = {};
    q7f_test::FrameworkTest::TearDown();
  }
  // Events go straight to the framework's handler instead of through the queue, so the state they
  // change is visible to the very next read.
  static void send(ALLEGRO_EVENT event) { q7f_event_handler(&event); }
  // One element bound to joystick 0, whose first stick has two axes.
  Q7F_INPUT_HANDLER_ELEMENT &joystick_element(int device_element) {
    handler = q7f_create_input_handler(0);
    EXPECT_TRUE(q7f_add_input_handler_element(handler, 0));
    q7f_bind_input_handler_element(handler, 0, Q7F_INPUT_DEVICE_JOYSTICK, 0, device_element);
    // No joystick is plugged in, so the axis table is built by hand for one stick with two axes.
    // Device elements 0 and 1 then read axes 0 and 1 of stick 0, and numbers from 2 up are
    // buttons, so 2 + 5 reads button 5.
    constexpr int layout[] = {2};
    _q7f_build_input_axis_table(&handler->element[0], layout, 1);
    // The reference points into the handler's element array and is dangling once the handler is
    // destroyed.
    return handler->element[0];
  }
  Q7F_INPUT_HANDLER *handler = nullptr;
};

TEST_F(InputHandler, TypesOneAndTwoGetTheirStandardElements) {
  struct Case {
    int type, elements, first_kind, first_count;
  };
  // Type 1 yields 20 elements whose first 10 have kind 1. Type 2 yields 20 whose first 4 have kind
  // 2. Type 0 and the unknown type 7 still yield a handler, but it has no elements.
  constexpr Case cases[] = {{1, 20, 1, 10}, {2, 20, 2, 4}, {0, 0, 0, 0}, {7, 0, 0, 0}};
  for (const Case &c : cases) {
    Q7F_INPUT_HANDLER *h = q7f_create_input_handler(c.type);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->type, c.type);
    ASSERT_EQ(h->elements, c.elements);
    for (int i = 0; i < h->elements; i++) {
      EXPECT_EQ(h->element[i].kind, i < c.first_count ? c.first_kind : 0) << "type " << c.type << " element " << i;
      EXPECT_EQ(h->element[i].device_type, 0);
      EXPECT_EQ(h->element[i].axis_count, 0);
    }
    q7f_destroy_input_handler(h);
  }
  // TearDown will deinitialise a second time and destroy a null handler.
  q7f_deinitialize_input();
  EXPECT_EQ(q7f_create_input_handler(1), nullptr) << "only while the module is initialised";
  q7f_destroy_input_handler(nullptr);
}

TEST_F(InputHandler, AddingAnElementKeepsTheOthers) {
  handler = q7f_create_input_handler(2);
  // The type 2 handler has elements 0 to 19, so the bind at index 20 on the next line falls
  // outside the array and changes nothing.
  q7f_bind_input_handler_element(handler, 3, Q7F_INPUT_DEVICE_KEYBOARD, 0, ALLEGRO_KEY_X);
  q7f_bind_input_handler_element(handler, 20, Q7F_INPUT_DEVICE_KEYBOARD, 0, ALLEGRO_KEY_Y);
  // The add appends at index 20 with kind 9 while the existing 20 elements keep their kinds and
  // bindings.
  ASSERT_TRUE(q7f_add_input_handler_element(handler, 9));
  ASSERT_EQ(handler->elements, 21);
  EXPECT_EQ(handler->element[3].device_element, ALLEGRO_KEY_X);
  EXPECT_EQ(handler->element[3].kind, 2);
  EXPECT_EQ(handler->element[20].kind, 9);
  EXPECT_EQ(handler->element[20].device_element, 0) << "binding past the end was ignored";
  EXPECT_FALSE(q7f_add_input_handler_element(nullptr, 1));
}

TEST_F(InputHandler, ControllerMappingAppliesItsTableToTypeOneOnly) {
  struct Row {
    int element, device_element;
    float direction, dead_zone, threshold;
  };
  // Unlisted fields keep the 0.25 every element starts this test with.
  constexpr Row rows[] = {
      {0, 0, 0.25f, 0.15f, 0.5f},   {3, 3, 0.25f, 0.15f, 0.5f},   {4, 17, -1, 0, 0.1f},
      {5, 16, 1, 0, 0.1f},          {6, 19, -1, 0, 0.1f},         {7, 18, 1, 0, 0.1f},
      {8, 4, 0.25f, 0, 0.5f},       {9, 5, 0.25f, 0, 0.5f},       {10, 6, 0.25f, 0.25f, 0.25f},
      {13, 9, 0.25f, 0.25f, 0.25f}, {14, 11, 0.25f, 0.25f, 0.25f}, {15, 10, 0.25f, 0.25f, 0.25f},
      {16, 13, 0.25f, 0.25f, 0.25f}, {17, 12, 0.25f, 0.25f, 0.25f}, {19, 15, 0.25f, 0.25f, 0.25f},
  };
  handler = q7f_create_input_handler(1);
  // Every element is seeded with 0.25 and a fake axis_count of 6. Afterwards a field still at 0.25
  // shows the mapping left it alone, and a count of 0 shows the table was rebuilt from the absent
  // joystick.
  for (int i = 0; i < handler->elements; i++) {
    Q7F_INPUT_HANDLER_ELEMENT &e = handler->element[i];
    e.direction = e.dead_zone = e.threshold = 0.25f;
    e.axis_count = 6;
  }
  // The mapping binds the listed elements to joystick 2. For example, elements 4 and 5 read device
  // elements 17 and 16 with directions -1 and 1 and a 0.1 threshold.
  ASSERT_TRUE(q7f_map_input_for_xbox_controller(handler, 2));
  for (const Row &r : rows) {
    const Q7F_INPUT_HANDLER_ELEMENT &e = handler->element[r.element];
    SCOPED_TRACE(r.element);
    EXPECT_EQ(e.device_type, Q7F_INPUT_DEVICE_JOYSTICK);
    EXPECT_EQ(e.device_number, 2);
    EXPECT_EQ(e.device_element, r.device_element);
    EXPECT_FLOAT_EQ(e.direction, r.direction);
    EXPECT_FLOAT_EQ(e.dead_zone, r.dead_zone);
    EXPECT_FLOAT_EQ(e.threshold, r.threshold);
    EXPECT_EQ(e.axis_count, 0) << "the axis table is rebuilt for the new joystick";
  }

  Q7F_INPUT_HANDLER *other = q7f_create_input_handler(2);
  other->element[0].dead_zone = 0.3f;
  // The snapshot is a copy, so the comparison below detects any field the refused mapping might
  // have written.
  std::vector<Q7F_INPUT_HANDLER_ELEMENT> before(other->element, other->element + other->elements);
  // The mapping refuses a type 2 handler and leaves every element as it was, including the
  // hand-set dead zone.
  EXPECT_FALSE(q7f_map_input_for_xbox_controller(other, 0));
  for (int i = 0; i < other->elements; i++) {
    EXPECT_EQ(other->element[i].device_type, before[i].device_type);
    EXPECT_EQ(other->element[i].device_element, before[i].device_element);
    EXPECT_FLOAT_EQ(other->element[i].dead_zone, before[i].dead_zone);
  }
  q7f_destroy_input_handler(other);
}

TEST_F(InputHandler, MouseMappingReadsPositionWheelAndButtons) {
  handler = q7f_create_input_handler(2);
  // Each element i is bound to mouse element i.
  ASSERT_TRUE(q7f_map_input_for_mouse(handler));
  for (int i = 0; i < handler->elements; i++) {
    EXPECT_EQ(handler->element[i].device_type, Q7F_INPUT_DEVICE_MOUSE);
    EXPECT_EQ(handler->element[i].device_element, i);
  }
  // Button events carry the wheel position too, so the motion comes last.
  send(q7f_test::mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 100, 50, 2));
  send(q7f_test::mouse_motion(100, 50, 100, 50, 3, 0));
  // Positions are converted into the selected input view's units, so the view is selected before
  // the update reads them.
  q7f_select_input_view(q7f_default_view);
  // Seeding 9 shows that the update overwrites this element with 0 instead of leaving its old
  // value.
  handler->element[Q7F_INPUT_MOUSE_NOTHING].value = 9;
  q7f_update_input_handler_state(handler);
  EXPECT_FLOAT_EQ(handler->element[Q7F_INPUT_MOUSE_X].value, 100);
  EXPECT_FLOAT_EQ(handler->element[Q7F_INPUT_MOUSE_Y].value, 50);
  EXPECT_FLOAT_EQ(handler->element[Q7F_INPUT_MOUSE_WHEEL].value, 3);
  EXPECT_FLOAT_EQ(handler->element[Q7F_INPUT_MOUSE_NOTHING].value, 0);
  EXPECT_FALSE(handler->element[Q7F_INPUT_MOUSE_X].held) << "position elements carry no flags";
  EXPECT_TRUE(handler->element[Q7F_INPUT_MOUSE_BUTTON + 1].pressed) << "Allegro's button 2 is index 1";
  EXPECT_FALSE(handler->element[Q7F_INPUT_MOUSE_BUTTON].held);

  // A type 0 handler has no elements, so the mapping has nothing to fill and fails.
  Q7F_INPUT_HANDLER *small = q7f_create_input_handler(0);
  EXPECT_FALSE(q7f_map_input_for_mouse(small)) << "the mapping needs twenty elements";
  q7f_destroy_input_handler(small);
}

TEST_F(InputHandler, DeadZoneStretchesTheLiveRangeBackToOne) {
  struct Case {
    float raw, dead_zone, offset, scale, value;
  };
  // Worked examples from the table. -0.575 with a 0.15 dead zone gives (0.575 - 0.15) / 0.85 =
  // 0.5, with the sign kept, so -0.5. An offset of 0.075 turns the raw 0.5 into the same 0.575,
  // which again gives 0.5. A scale of 2 doubles 0.25 to 0.5. A scale of 0 or -2 leaves the value
  // unscaled. A dead zone of 1 or more reads 0, and a negative dead zone reads as none.
  constexpr Case cases[] = {
      {0.15f, 0.15f, 0, 0, 0},      {1, 0.15f, 0, 0, 1},         {-0.575f, 0.15f, 0, 0, -0.5f},
      {0.1f, 0.15f, 0, 0, 0},       {-1, 0.15f, 0, 0, -1},        {0.3f, 0, 0, 0, 0.3f},
      {0.5f, 0.15f, 0.075f, 0, 0.5f}, {0.25f, 0, 0, 2, 0.5f},     {0.25f, 0, 0, -2, 0.25f},
      {1, 1, 0, 0, 0},              {0.5f, 2, 0, 0, 0},           {0.5f, -1, 0, 0, 0.5f},
  };
  for (const Case &c : cases) {
    // Device element 1 reads axis 1 of stick 0 through the hand-built table.
    Q7F_INPUT_HANDLER_ELEMENT &e = joystick_element(1);
    e.dead_zone = c.dead_zone;
    e.offset = c.offset;
    e.scale = c.scale;
    q7f_joystick_state[0].stick[0].axis[1] = c.raw;
    q7f_update_input_handler_state(handler);
    EXPECT_NEAR(e.value, c.value, 1e-6) << "raw " << c.raw << " dead zone " << c.dead_zone;
    // The handler is destroyed and nulled so the next case can build a new one and TearDown does
    // not destroy it twice.
    q7f_destroy_input_handler(handler);
    handler = nullptr;
  }
}

TEST_F(InputHandler, AnAxisIsHeldFromItsThresholdInItsDirection) {
  struct Case {
    float direction, threshold, raw;
    bool held;
  };
  // Direction 0 accepts either sign, and reaching the threshold exactly counts as held (0.5 at
  // 0.5). Direction -1 needs the raw value at or below minus the threshold, and direction 1 needs
  // it at or above the threshold.
  constexpr Case cases[] = {
      {0, 0.5f, 0.7f, true},  {0, 0.5f, -0.7f, true},  {0, 0.5f, 0.4f, false}, {0, 0.5f, 0.5f, true},
      {-1, 0.1f, -0.5f, true}, {-1, 0.1f, 0.5f, false}, {1, 0.1f, 0.5f, true},  {1, 0.1f, -0.5f, false},
      // No threshold, as on axes past the six a twin-stick mapping expects:
      // a resting axis is not held, a moved one is.
      {0, 0, 0, false},        {0, 0, 0.3f, true},
  };
  for (const Case &c : cases) {
    Q7F_INPUT_HANDLER_ELEMENT &e = joystick_element(0);
    e.direction = c.direction;
    e.threshold = c.threshold;
    q7f_joystick_state[0].stick[0].axis[0] = c.raw;
    q7f_update_input_handler_state(handler);
    EXPECT_EQ(e.held, c.held) << "direction " << c.direction << " raw " << c.raw;
    q7f_destroy_input_handler(handler);
    handler = nullptr;
  }
}

TEST_F(InputHandler, NumbersPastTheAxesAreButtonsThatKeepTheLastValue) {
  // 2 + 5 skips the two axes of the table and so reads button 5.
  Q7F_INPUT_HANDLER_ELEMENT &e = joystick_element(2 + 5);
  // Button reads set only the flags, so this seeded value must survive both the press and the
  // release.
  e.value = 0.25f;
  q7f_joystick_state[0].button[5] = 32767;
  q7f_update_input_handler_state(handler);
  EXPECT_TRUE(e.pressed);
  EXPECT_FLOAT_EQ(e.value, 0.25f);
  q7f_joystick_state[0].button[5] = 0;
  q7f_update_input_handler_state(handler);
  EXPECT_TRUE(e.released);
  EXPECT_FLOAT_EQ(e.value, 0.25f);

  // Moving the binding to button 40 and joystick 99 while the handler lives needs no rebuild,
  // because the table only covers device elements 0 and 1.
  e.device_element = 2 + 40;
  q7f_update_input_handler_state(handler);
  EXPECT_FALSE(e.held) << "a button Allegro cannot report is never down";
  e.device_number = 99;
  q7f_update_input_handler_state(handler);
  EXPECT_FALSE(e.held) << "nor is one of a joystick that cannot exist";
}

TEST_F(InputHandler, AxisTableTakesSticksInOrderUpToItsSize) {
  Q7F_INPUT_HANDLER_ELEMENT e{};
  // Sticks are taken in order and their axes flattened: stick 0 gives axes 0 and 1, stick 1 gives
  // axis 0, and stick 2 gives axes 0 to 2, making 6 entries.
  constexpr int layout[] = {2, 1, 3};
  _q7f_build_input_axis_table(&e, layout, 3);
  constexpr int sticks[] = {0, 0, 1, 2, 2, 2};
  constexpr int axes[] = {0, 1, 0, 0, 1, 2};
  ASSERT_EQ(e.axis_count, 6);
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(e.axis_stick[i], sticks[i]);
    EXPECT_EQ(e.axis_index[i], axes[i]);
  }
  // Fifty sticks of three axes would make 150 entries, so the table stops at Q7F_INPUT_MAX_AXES.
  std::vector<int> many(50, 3);
  _q7f_build_input_axis_table(&e, many.data(), 50);
  EXPECT_EQ(e.axis_count, Q7F_INPUT_MAX_AXES);
}

TEST_F(InputHandler, AJoystickWithoutAxesIsReadAsButtons) {
  // No joystick is plugged in, so the rebuilt table is empty every time.
  handler = q7f_create_input_handler(1);
  ASSERT_TRUE(q7f_map_input_for_xbox_controller(handler, 0));
  // Element 3 is mapped to device element 3 (see the rows table). With an empty axis table that
  // number is read as button 3 directly.
  q7f_joystick_state[0].button[3] = 1;
  q7f_update_input_handler_state(handler);
  EXPECT_EQ(handler->element[3].axis_count, 0);
  EXPECT_TRUE(handler->element[3].held);
  EXPECT_FALSE(handler->element[2].held);
}

TEST_F(InputHandler, AHeldKeyIsPressedForExactlyOneUpdate) {
  handler = q7f_create_input_handler(0);
  ASSERT_TRUE(q7f_add_input_handler_element(handler, 0));
  q7f_bind_input_handler_element(handler, 0, Q7F_INPUT_DEVICE_KEYBOARD, 0, ALLEGRO_KEY_SPACE);
  const Q7F_INPUT_HANDLER_ELEMENT &e = handler->element[0];
  struct Step {
    ALLEGRO_EVENT_TYPE event;
    bool held, pressed, released;
  };
  // NONE marks an update made with no event before it.
  constexpr ALLEGRO_EVENT_TYPE NONE = 0;
  // Pressed is true only on the update that follows the key-down, and released only on the update
  // after the key-up, while held spans from the down to the up.
  constexpr Step steps[] = {
      {ALLEGRO_EVENT_KEY_DOWN, true, true, false}, {NONE, true, false, false}, {NONE, true, false, false},
      {ALLEGRO_EVENT_KEY_UP, false, false, true},  {NONE, false, false, false},
  };
  int n = 0;
  for (const Step &s : steps) {
    if (s.event != NONE) send(key_event(s.event, ALLEGRO_KEY_SPACE));
    q7f_update_input_handler_state(handler);
    EXPECT_EQ(e.held, s.held) << "update " << n;
    EXPECT_EQ(e.pressed, s.pressed) << "update " << n;
    EXPECT_EQ(e.released, s.released) << "update " << n;
    n++;
  }
  send(key_event(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_SPACE));
  q7f_update_input_handler_state(handler);
  // No key-up was sent, yet clearing drops all three flags of the still-down key.
  q7f_clear_input_handler_state(handler);
  EXPECT_FALSE(e.held || e.pressed || e.released);
}

}  // namespace
