// Tests of controller bindings: binding by example from made-up joystick,
// key and mouse events, the round trip through "settings.ini", the checks of
// numbers read from a file against the joysticks that exist, names,
// calibration and edges, and joysticks found again by name. The machines
// that run the tests have no joystick, so stand-in pads answer for them.
#include "q7f/input/controller.h"

#include <allegro5/allegro_memfile.h>

#include <cstring>
#include <string>

#include "q7f/internal/controller.h"
#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "support/events.h"
#include "support/framework.h"

namespace {

// ---------------------------------------------------------------- stand-in pads

struct Pad {
  std::string name;  // empty: the slot is empty
  int sticks, axes, buttons;
};
Pad pads[Q7F_MAX_JOYSTICKS];

const Pad *pad(int j) { return j >= 0 && j < Q7F_MAX_JOYSTICKS && !pads[j].name.empty() ? &pads[j] : nullptr; }
// The slot's address serves as the ALLEGRO_JOYSTICK handle. It is only ever compared, in the
// handle lookup below, and never used as a real joystick.
ALLEGRO_JOYSTICK *pad_id(int j) { return reinterpret_cast<ALLEGRO_JOYSTICK *>(&pads[j]); }

constexpr Q7F_CONTROLLER_JOYSTICKS PADS = {
    [](int j) { return pad(j) ? pad(j)->name.c_str() : nullptr; },
    [](int j) { return pad(j) ? pad(j)->sticks : 0; },
    [](int j, int) { return pad(j) ? pad(j)->axes : 0; },
    [](int j) { return pad(j) ? pad(j)->buttons : 0; },
    [](int j, int stick) -> const char * { return pad(j) && stick == 0 ? "Left Stick" : nullptr; },
    [](int j, int, int axis) -> const char * { return pad(j) && axis == 0 ? "X" : pad(j) && axis == 1 ? "Y" : nullptr; },
    [](int j, int button) -> const char * { return pad(j) && button == 0 ? "A" : pad(j) && button == 1 ? " " : nullptr; },
    [](ALLEGRO_JOYSTICK *id) {
      // The handle must match a slot that is still occupied. An event from an emptied slot
      // therefore maps to -1, the same as an unknown handle.
      for (int j = 0; j < Q7F_MAX_JOYSTICKS; j++) {
        if (id == pad_id(j) && pad(j)) return j;
      }
      return -1;
    },
    [](ALLEGRO_JOYSTICK_STATE *snapshot) {
      // The snapshot is a plain copy of the global q7f_joystick_state. Tests set a reading by
      // writing that array before binding or reading.
      for (int j = 0; j < Q7F_MAX_JOYSTICKS; j++) snapshot[j] = q7f_joystick_state[j];
    },
};

ALLEGRO_EVENT joystick_button(int j, int button) {
  // Zero-initialised, so every field the helper does not set is 0.
  ALLEGRO_EVENT event{};
  event.joystick.type = ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN;
  event.joystick.id = pad_id(j);
  event.joystick.button = button;
  return event;
}

ALLEGRO_EVENT joystick_axis(int j, int stick, int axis, float pos) {
  ALLEGRO_EVENT event{};
  event.joystick.type = ALLEGRO_EVENT_JOYSTICK_AXIS;
  event.joystick.id = pad_id(j);
  event.joystick.stick = stick;
  event.joystick.axis = axis;
  event.joystick.pos = pos;
  return event;
}

class Controllers : public q7f_test::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // Every slot is cleared first. Then slots 0, 1 and 3 are filled and slot 2 stays empty. Slots
    // 1 and 3 share a name, so a search by name has two candidates.
    for (Pad &p : pads) p = {};
    pads[0] = {"Pad Zero", 2, 2, 4};
    pads[1] = {"Twin Pad", 2, 2, 10};
    pads[3] = {"Twin Pad", 2, 2, 10};
    // All readings start at rest, so nothing held in one test leaks into the next.
    for (ALLEGRO_JOYSTICK_STATE &state : q7f_joystick_state) state = {};
    _q7f_set_controller_joysticks(&PADS);
  }
  void TearDown() override {
    // The table is removed before the framework shuts down, in the reverse order of SetUp.
    _q7f_set_controller_joysticks(nullptr);
    FrameworkTest::TearDown();
  }
  // Binds from the events in turn; the result of the last one.
  Q7F_BIND_RESULT bind(Q7F_CONTROLLER *controller, int index, std::initializer_list<ALLEGRO_EVENT> events) {
    ALLEGRO_JOYSTICK_STATE snapshot[Q7F_MAX_JOYSTICKS];
    PADS.refresh(snapshot);
    Q7F_BIND_RESULT result = Q7F_BIND_WAITING;
    // Only the last result is kept, so the results of earlier events in the list are never
    // checked.
    for (const ALLEGRO_EVENT &event : events) result = _q7f_controller_bind_event(controller, index, &event, snapshot);
    return result;
  }
  // A controller of one binding read from a settings text.
  Q7F_CONTROLLER *read_one(const std::string &keys) {
    std::string text = "[Pad]\n" + keys;
    // The memory file reads straight from the string's buffer. It is closed as soon as the config
    // is loaded, while text is still alive.
    ALLEGRO_FILE *memory = al_open_memfile(text.data(), static_cast<int64_t>(text.size()), "r");
    ALLEGRO_CONFIG *loaded = al_load_config_file_f(memory);
    al_fclose(memory);
    Q7F_CONTROLLER *controller = q7f_create_controller(1);
    // A failed read is reported but does not stop the test; the controller is returned either way.
    EXPECT_TRUE(q7f_read_controller_config(loaded, "Pad", controller));
    al_destroy_config(loaded);
    return controller;
  }
};

// The counts are compared first, so memcmp can take its length from a alone. The bindings then
// have to match byte for byte.
bool same_bindings(const Q7F_CONTROLLER *a, const Q7F_CONTROLLER *b) {
  return a->bindings == b->bindings &&
         std::memcmp(a->binding, b->binding, sizeof(Q7F_CONTROLLER_BINDING) * static_cast<size_t>(a->bindings)) == 0;
}

// ---------------------------------------------------------------- tests

TEST(ControllerCreation, HoldsNoMoreThan32Bindings) {
  struct Case {
    int bindings;
    bool made;
  };
  // 0 through 32 must be made; -1, 33 and 1 << 30 must be refused.
  const Case cases[] = {{-1, false}, {0, true}, {1, true}, {32, true}, {33, false}, {1 << 30, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bindings);
    Q7F_CONTROLLER *controller = q7f_create_controller(c.bindings);
    EXPECT_EQ(controller != nullptr, c.made);
    // On refused cases this destroys a null controller, so destroying null has to be accepted.
    q7f_destroy_controller(controller);
  }
}

TEST_F(Controllers, BindByExampleThenSaveAndLoadBackIdentical) {
  Q7F_CONTROLLER *controller = q7f_create_controller(4);
  ASSERT_NE(controller, nullptr);
  controller->binding[1].min = -1, controller->binding[1].max = 1;
  // Stick 1, axis 0 of pad 1 reads 0.9 in the snapshot that every bind below takes.
  q7f_joystick_state[1].stick[1].axis[0] = 0.9f;  // held over when binding begins
  EXPECT_EQ(bind(controller, 0, {joystick_button(1, 3)}), Q7F_BIND_DONE);
  // Pad 1, stick 0, axis 1 moves to -0.2 and then to -0.8. Only the result after -0.8 is checked,
  // and the binding ends with the negative flag.
  EXPECT_EQ(bind(controller, 1, {joystick_axis(1, 0, 1, -0.2f), joystick_axis(1, 0, 1, -0.8f)}), Q7F_BIND_DONE);
  // 0.95 on the axis the snapshot already holds at 0.9 is the same direction as the held-over
  // position, so it is not taken as an example.
  EXPECT_EQ(bind(controller, 2, {joystick_axis(1, 1, 0, 0.95f)}), Q7F_BIND_WAITING) << "already deflected that way";
  EXPECT_EQ(bind(controller, 2, {joystick_axis(1, 1, 0, -0.5f)}), Q7F_BIND_DONE);
  // Slot 7 holds no pad, so both events map to -1 and the binding stays open.
  EXPECT_EQ(bind(controller, 3, {joystick_axis(7, 0, 0, 1.0f), joystick_button(7, 0)}), Q7F_BIND_WAITING)
      << "an unknown joystick is ignored";
  EXPECT_EQ(bind(controller, 3, {joystick_button(1, 0)}), Q7F_BIND_DONE);

  const Q7F_CONTROLLER_BINDING &b0 = controller->binding[0], &b1 = controller->binding[1], &b2 = controller->binding[2];
  EXPECT_EQ(b0.type, Q7F_CONTROLLER_JOYSTICK_BUTTON);
  EXPECT_EQ(b0.joystick, 1);
  EXPECT_EQ(b0.button, 3);
  EXPECT_EQ(b1.type, Q7F_CONTROLLER_JOYSTICK_AXIS);
  EXPECT_EQ(b1.flags, Q7F_CONTROLLER_FLAG_NEGATIVE);
  EXPECT_EQ(b1.axis, 1);
  EXPECT_FLOAT_EQ(b1.min, -1.0f) << "fields binding does not set keep their values";
  EXPECT_EQ(b2.stick, 1);
  // All four bindings are on pad 1, so the controller takes that pad's name.
  EXPECT_STREQ(controller->device_name, "Twin Pad");
  // The controller name adds the joystick index in parentheses to the pad's name.
  EXPECT_STREQ(q7f_get_controller_name(controller, 0), "Twin Pad (1)");
  EXPECT_STREQ(q7f_get_controller_binding_name(controller, 1), "Left Stick Y-");
  EXPECT_STREQ(q7f_get_controller_binding_name(controller, 2), "??? X-");
  EXPECT_STREQ(q7f_get_controller_binding_name(controller, 3), "A");

  // The controller goes into the framework's own config, which is then saved to
  // q7f_config_filename and loaded back from that file.
  ASSERT_TRUE(q7f_write_controller_config(q7f_config, "Controller 1", controller));
  ASSERT_TRUE(q7f_save_config());
  ALLEGRO_CONFIG *saved = al_load_config_file(q7f_config_filename);
  ASSERT_NE(saved, nullptr);
  Q7F_CONTROLLER *loaded = q7f_create_controller(4);
  ASSERT_TRUE(q7f_read_controller_config(saved, "Controller 1", loaded));
  al_destroy_config(saved);
  EXPECT_TRUE(same_bindings(loaded, controller));
  EXPECT_STREQ(loaded->device_name, "Twin Pad");
  q7f_destroy_controller(loaded);
  q7f_destroy_controller(controller);
}

TEST_F(Controllers, KeysMouseButtonsAndEscapeWhileBinding) {
  Q7F_CONTROLLER *controller = q7f_create_controller(2);
  // Binding 0 starts as mouse button 2, so the Escape case can show it is left untouched.
  controller->binding[0] = {Q7F_CONTROLLER_MOUSE_BUTTON, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    const char *what;
    int index;
    ALLEGRO_EVENT event;
    Q7F_BIND_RESULT result;
    int type, button;
  };
  // The cases run in order on one controller. Each expected type and button is whatever earlier
  // cases left behind. For example, once "a key" binds Z, a key-up and the cancelled cases still
  // expect Z, and the later cases expect mouse button 3.
  const Case cases[] = {
      {"Escape leaves the binding as it was", 0, q7f_test::key_event(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_ESCAPE),
       Q7F_BIND_CANCELLED, Q7F_CONTROLLER_MOUSE_BUTTON, 2},
      {"a key", 0, q7f_test::key_event(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_Z), Q7F_BIND_DONE, Q7F_CONTROLLER_KEY,
       ALLEGRO_KEY_Z},
      {"a key let go is no example", 0, q7f_test::key_event(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_A), Q7F_BIND_WAITING,
       Q7F_CONTROLLER_KEY, ALLEGRO_KEY_Z},
      {"a mouse button", 0, q7f_test::mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 5, 5, 3), Q7F_BIND_DONE,
       Q7F_CONTROLLER_MOUSE_BUTTON, 3},
      {"a small axis movement", 0, joystick_axis(0, 0, 0, 0.29f), Q7F_BIND_WAITING, Q7F_CONTROLLER_MOUSE_BUTTON, 3},
      {"an axis that does not exist", 0, joystick_axis(0, 99, 0, 1.0f), Q7F_BIND_WAITING, Q7F_CONTROLLER_MOUSE_BUTTON,
       3},
      {"an index past the bindings", 2, joystick_button(0, 1), Q7F_BIND_CANCELLED, Q7F_CONTROLLER_MOUSE_BUTTON, 3},
      {"a negative index", -1, joystick_button(0, 1), Q7F_BIND_CANCELLED, Q7F_CONTROLLER_MOUSE_BUTTON, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(bind(controller, c.index, {c.event}), c.result);
    EXPECT_EQ(controller->binding[0].type, c.type);
    EXPECT_EQ(controller->binding[0].button, c.button);
  }
  EXPECT_EQ(controller->device_name, nullptr) << "a mouse binding names no joystick";
  // Binding with an out-of-range index returns false straight away.
  EXPECT_FALSE(q7f_bind_controller(controller, 2));
  q7f_destroy_controller(controller);
}

TEST_F(Controllers, NumbersFromTheFileAreCheckedAgainstWhatExists) {
  struct Case {
    const char *what;
    const char *keys;
    const char *name;
    const char *binding_name;
  };
  // Every binding is driven as hard as it can be; only real inputs hold.
  const Case cases[] = {
      {"a real button", "Binding 0 Type = 1\nBinding 0 Joystick = 0\nBinding 0 Button = 0\n", "Pad Zero (0)", "A"},
      {"a button named only by spaces", "Binding 0 Type = 1\nBinding 0 Joystick = 0\nBinding 0 Button = 1\n",
       "Pad Zero (0)", "Unknown"},
      {"a button past the pad's", "Binding 0 Type = 1\nBinding 0 Joystick = 0\nBinding 0 Button = 4\n", "Pad Zero (0)", "N/A"},
      {"a negative button", "Binding 0 Type = 1\nBinding 0 Joystick = 0\nBinding 0 Button = -1\n", "Pad Zero (0)", "N/A"},
      {"an empty joystick slot", "Binding 0 Type = 1\nBinding 0 Joystick = 2\nBinding 0 Button = 0\n", "N/A", "N/A"},
      {"a joystick past the table", "Binding 0 Type = 1\nBinding 0 Joystick = 16\nBinding 0 Button = 0\n", "N/A", "N/A"},
      {"a negative joystick", "Binding 0 Type = 2\nBinding 0 Joystick = -3\nBinding 0 Flags = 3\n", "N/A", "N/A"},
      {"a stick past the pad's", "Binding 0 Type = 2\nBinding 0 Joystick = 0\nBinding 0 Stick = 2\nBinding 0 Flags = 3\n",
       "Pad Zero (0)", "N/A"},
      {"an axis past the pad's", "Binding 0 Type = 2\nBinding 0 Joystick = 0\nBinding 0 Axis = 2\nBinding 0 Flags = 3\n",
       "Pad Zero (0)", "N/A"},
      {"a huge axis", "Binding 0 Type = 2\nBinding 0 Joystick = 0\nBinding 0 Axis = 99999999\nBinding 0 Flags = 3\n",
       "Pad Zero (0)", "N/A"},
      {"a key code of 0", "Binding 0 Type = 0\nBinding 0 Button = 0\n", "Keyboard", "N/A"},
      {"a key code past the keys", "Binding 0 Type = 0\nBinding 0 Button = 500\n", "Keyboard", "N/A"},
      {"mouse button 0", "Binding 0 Type = 3\nBinding 0 Button = 0\n", "Mouse", "N/A"},
      {"a mouse button past the mouse's", "Binding 0 Type = 3\nBinding 0 Button = 17\n", "Mouse", "N/A"},
      {"a type nobody knows", "Binding 0 Type = 9\nBinding 0 Button = 1\n", "", "Unknown"},
  };
  // Every button of every slot is down and every axis sits at -1. Any binding that resolves to a
  // real button will therefore read held.
  for (ALLEGRO_JOYSTICK_STATE &state : q7f_joystick_state) {
    for (int &b : state.button) b = 1;
    for (auto &stick : state.stick) {
      for (float &a : stick.axis) a = -1;
    }
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string keys = c.keys;
    // Each key a case leaves out is filled in as 0. This lets the read succeed, since axis types
    // need Min, Mid and Max (see the next test). Min, Mid and Max of 0 means the axis has no
    // range.
    for (const char *key : {"Type", "SubType", "Joystick", "Button", "Stick", "Axis", "Flags", "Min", "Mid", "Max"}) {
      if (keys.find(std::string(" ") + key + " =") == std::string::npos) keys += std::string("Binding 0 ") + key + " = 0\n";
    }
    Q7F_CONTROLLER *controller = read_one(keys);
    q7f_read_controller(controller);
    // An input counts as real when the case expects a proper binding name and the type is one the
    // code knows. Only the real joystick button cases (type 1) should then read held. Everything
    // out of range must read as not held, even though every button is down.
    bool real = std::strcmp(c.binding_name, "N/A") != 0 && controller->binding[0].type != 9;
    EXPECT_EQ(controller->state[0].held, real && controller->binding[0].type == 1);
    EXPECT_STREQ(q7f_get_controller_name(controller, 0), c.name);
    EXPECT_STREQ(q7f_get_controller_binding_name(controller, 0), c.binding_name);
    q7f_destroy_controller(controller);
  }
}

TEST_F(Controllers, CalibrationKeysAreNeededOnlyForAxes) {
  // Every key except Type, Min, Mid and Max is present, so each case decides only whether the type
  // and calibration keys are there.
  const char *common = "Binding 0 SubType = 0\nBinding 0 Joystick = 0\nBinding 0 Button = 1\n"
                       "Binding 0 Stick = 0\nBinding 0 Axis = 0\nBinding 0 Flags = 0\n";
  struct Case {
    const char *what;
    std::string keys;
    bool read;
  };
  const Case cases[] = {
      {"a button without calibration", std::string(common) + "Binding 0 Type = 1\n", true},
      {"an axis without calibration", std::string(common) + "Binding 0 Type = 2\n", false},
      {"an axis missing Max", std::string(common) + "Binding 0 Type = 2\nBinding 0 Min = -1\nBinding 0 Mid = 0\n", false},
      {"an axis with calibration",
       std::string(common) + "Binding 0 Type = 2\nBinding 0 Min = -1\nBinding 0 Mid = 0\nBinding 0 Max = 0.5\n", true},
      {"a missing type", common, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "[Pad]\n" + c.keys;
    ALLEGRO_FILE *memory = al_open_memfile(text.data(), static_cast<int64_t>(text.size()), "r");
    ALLEGRO_CONFIG *loaded = al_load_config_file_f(memory);
    al_fclose(memory);
    Q7F_CONTROLLER *controller = q7f_create_controller(1);
    // A read without Type, or an axis read without all three of Min, Mid and Max, must report
    // failure.
    EXPECT_EQ(q7f_read_controller_config(loaded, "Pad", controller), c.read);
    q7f_destroy_controller(controller);
    al_destroy_config(loaded);
  }
}

TEST_F(Controllers, AxisValuesFollowCalibrationInversionAndRawReadings) {
  struct Case {
    const char *what;
    float min, mid, max;
    int flags;
    float raw, value;
    bool held;
  };
  constexpr int NEG = Q7F_CONTROLLER_FLAG_NEGATIVE, POS = Q7F_CONTROLLER_FLAG_POSITIVE;
  constexpr int INV = Q7F_CONTROLLER_FLAG_INVERT, RAW = Q7F_CONTROLLER_FLAG_RAW;
  // Scaling is measured from mid toward the end on the side of the reading. "off centre": (0.4 -
  // 0.2) / (0.6 - 0.2) = 0.5. "below": (-0.4 - 0.2) / (0.2 - (-1)) = -0.5. The narrow range and
  // "below" both scale to -0.5 but differ in held, because their raw readings are -0.25 and -0.4.
  // Held therefore follows the raw reading, not the scaled value. A side whose range is zero
  // passes the raw reading through.
  const Case cases[] = {
      {"-1, 0, 1 reads as it is", -1, 0, 1, POS, 0.5f, 0.5f, true},
      {"inverted", -1, 0, 1, POS | INV, 0.5f, -0.5f, true},
      {"held is tested before inversion", -1, 0, 1, NEG | INV, 0.5f, -0.5f, false},
      {"a narrow range is scaled up", -0.5f, 0, 0.5f, NEG, -0.25f, -0.5f, false},
      {"off centre", -1, 0.2f, 0.6f, POS, 0.4f, 0.5f, true},
      {"below an off centre", -1, 0.2f, 0.6f, NEG, -0.4f, -0.5f, true},
      {"no range at all reads unscaled", 0, 0, 0, NEG, -0.7f, -0.7f, true},
      {"a side with no range reads unscaled", -1, 0, 0, POS, 0.7f, 0.7f, true},
      {"raw", -0.5f, 0, 0.5f, RAW | POS, 0.2f, 0.2f, false},
  };
  // One controller is reused, and its binding is overwritten in every case.
  Q7F_CONTROLLER *controller = q7f_create_controller(1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The fourth, fifth and sixth values, joystick 1, stick 1 and axis 0, match the reading set on
    // the next line.
    controller->binding[0] = {Q7F_CONTROLLER_JOYSTICK_AXIS, 0, 0, 1, 1, 0, c.min, c.mid, c.max, c.flags};
    q7f_joystick_state[1].stick[1].axis[0] = c.raw;
    q7f_read_controller(controller);
    EXPECT_FLOAT_EQ(controller->state[0].value, c.value);
    EXPECT_EQ(controller->state[0].held, c.held);
  }
  q7f_destroy_controller(controller);
}

// A key and a mouse button, pressed and let go as the framework receives
// them, reach their bindings' states through the keyboard and mouse states.
TEST_F(Controllers, AKeyAndAMouseButtonFromTheEventsAreSampled) {
  Q7F_CONTROLLER *controller = q7f_create_controller(2);
  controller->binding[0] = {Q7F_CONTROLLER_KEY, 0, ALLEGRO_KEY_Z, 0, 0, 0, 0, 0, 0, 0};
  controller->binding[1] = {Q7F_CONTROLLER_MOUSE_BUTTON, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  struct Step {
    const char *what;
    ALLEGRO_EVENT event;
    bool key_held, key_pressed, button_held, button_released;
  };
  // Pressed is true only on the tick Z goes down, and released only on the tick the button is let
  // go. A step for one input must leave the other's state as it was.
  const Step steps[] = {
      {"Z goes down", q7f_test::key_event(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_Z), true, true, false, false},
      {"the left button goes down", q7f_test::mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 5, 5, 1), true, false,
       true, false},
      {"Z is let go", q7f_test::key_event(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_Z), false, false, true, false},
      {"the button is let go", q7f_test::mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_UP, 5, 5, 1), false, false, false,
       true},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    ALLEGRO_EVENT event = s.event;
    // The event passes through the framework's handler, which updates the keyboard and mouse
    // states. The controller is then read and updated, in that order, once per step.
    q7f_event_handler(&event);
    q7f_read_controller(controller);
    q7f_update_controller(controller);
    EXPECT_EQ(controller->state[0].held, s.key_held);
    EXPECT_EQ(controller->state[0].pressed, s.key_pressed);
    EXPECT_EQ(controller->state[1].held, s.button_held);
    EXPECT_EQ(controller->state[1].released, s.button_released);
  }
  q7f_destroy_controller(controller);
}

TEST_F(Controllers, EdgesFollowHeldFromTickToTick) {
  Q7F_CONTROLLER *controller = q7f_create_controller(1);
  controller->binding[0] = {Q7F_CONTROLLER_JOYSTICK_BUTTON, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  struct Step {
    int button;
    bool held, was_held, pressed, released;
  };
  // Five ticks with button 2 up, down, down, up, up. Pressed appears only on tick 1 and released
  // only on tick 3, and was_held lags held by one tick.
  const Step steps[] = {
      {0, false, false, false, false}, {1, true, false, true, false}, {1, true, true, false, false},
      {0, false, true, false, true},   {0, false, false, false, false},
  };
  int tick = 0;
  for (const Step &s : steps) {
    SCOPED_TRACE(tick++);
    q7f_joystick_state[0].button[2] = s.button;
    q7f_read_controller(controller);
    q7f_update_controller(controller);
    const Q7F_CONTROLLER_STATE &state = controller->state[0];
    EXPECT_EQ(state.held, s.held);
    EXPECT_EQ(state.was_held, s.was_held);
    EXPECT_EQ(state.pressed, s.pressed);
    EXPECT_EQ(state.released, s.released);
  }
  // One tick with the button held puts held and was_held state in place for the clear to remove.
  q7f_joystick_state[0].button[2] = 1;
  q7f_read_controller(controller);
  q7f_update_controller(controller);
  q7f_clear_controller_state(controller);
  EXPECT_FALSE(controller->state[0].held || controller->state[0].pressed || controller->state[0].was_held);
  q7f_destroy_controller(controller);
}

TEST_F(Controllers, DeviceNamesBelongToControllersOnOneJoystick) {
  struct Case {
    const char *what;
    Q7F_CONTROLLER_BINDING second;
    const char *device_name;
  };
  // The first binding is always on pad 1. A device name is expected only when the second binding
  // is on pad 1 as well. A key, or a binding on pad 0, gives none.
  const Case cases[] = {
      {"both on pad 1", {Q7F_CONTROLLER_JOYSTICK_AXIS, 0, 0, 1, 0, 0, 0, 0, 0, 1}, "Twin Pad"},
      {"a key and a pad", {Q7F_CONTROLLER_KEY, 0, ALLEGRO_KEY_A, 1, 0, 0, 0, 0, 0, 0}, nullptr},
      {"two pads", {Q7F_CONTROLLER_JOYSTICK_BUTTON, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Q7F_CONTROLLER *controller = q7f_create_controller(2);
    controller->binding[0] = {Q7F_CONTROLLER_JOYSTICK_BUTTON, 0, 1, 1, 0, 0, 0, 0, 0, 0};
    controller->binding[1] = c.second;
    q7f_find_controller_device_name(controller);
    if (c.device_name) {
      ASSERT_NE(controller->device_name, nullptr);
      // The pad's name is replaced after the lookup. The controller must still hold "Twin Pad", so
      // it cannot be pointing into the pad's string.
      pads[1].name = "Unplugged and gone, with a name long enough to be allocated";
      EXPECT_STREQ(controller->device_name, c.device_name) << "the controller keeps its own copy";
      // The name is restored for the following cases.
      pads[1].name = "Twin Pad";
    } else {
      EXPECT_EQ(controller->device_name, nullptr);
    }
    q7f_destroy_controller(controller);
  }
}

TEST_F(Controllers, SavedControllersFindTheirJoysticksByName) {
  Q7F_CONTROLLER *saved = q7f_create_controller(1);
  // Joystick 9 is an empty slot, so the saved index names no pad at all.
  saved->binding[0] = {Q7F_CONTROLLER_JOYSTICK_BUTTON, 0, 1, 9, 0, 0, 0, 0, 0, 0};
  saved->device_name = strdup("Twin Pad");
  ALLEGRO_CONFIG *config = al_create_config();
  ASSERT_TRUE(q7f_write_controller_config(config, "P", saved));
  // This overwrites the first letter of the controller's own copy. The "Gone" section is written
  // with a name that no pad carries.
  saved->device_name[0] = 'X';
  ASSERT_TRUE(q7f_write_controller_config(config, "Gone", saved));
  const struct {
    const char *section;
    int joystick;
  } cases[] = {{"P", 1}, {"P", 3}, {"P", 9}, {"Gone", 9}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.joystick);
    Q7F_CONTROLLER *loaded = q7f_create_controller(1);
    ASSERT_TRUE(q7f_read_controller_config(config, c.section, loaded));
    EXPECT_EQ(loaded->binding[0].joystick, c.joystick) << "no third pad of that name: the file's index stays";
    q7f_destroy_controller(loaded);
  }
  al_destroy_config(config);
  q7f_destroy_controller(saved);
}

class ControllersWithoutInput : public q7f_test::FrameworkTest {
 protected:
  // Only Q7F_FORCE_ASPECT is passed, and the pads table is not installed, so there is no input to
  // bind from.
  unsigned flags() const override { return Q7F_FORCE_ASPECT; }
};

TEST_F(ControllersWithoutInput, BindingReturnsAtOnceWithNothingToListenTo) {
  Q7F_CONTROLLER *controller = q7f_create_controller(1);
  // With nothing to listen to, binding must return false rather than wait.
  EXPECT_FALSE(q7f_bind_controller(controller, 0));
  q7f_destroy_controller(controller);
}

TEST_F(ControllersWithoutInput, KeyBindingsFromTheFileAreNamedWithoutAKeyboard) {
  ALLEGRO_CONFIG *config = al_create_config();
  // Min, Mid and Max are never set; the case names this a key binding, which is read without
  // calibration.
  for (const char *key : {"Type", "SubType", "Joystick", "Stick", "Axis", "Flags"}) {
    al_set_config_value(config, "Controller", (std::string("Binding 0 ") + key).c_str(), "0");
  }
  al_set_config_value(config, "Controller", "Binding 0 Button", "84");
  Q7F_CONTROLLER *controller = q7f_create_controller(1);
  ASSERT_TRUE(q7f_read_controller_config(config, "Controller", controller));
  EXPECT_STREQ(q7f_get_controller_name(controller, 0), "Keyboard");
  // Without a keyboard the key code cannot be named, so it reads "Unknown" rather than "N/A".
  EXPECT_STREQ(q7f_get_controller_binding_name(controller, 0), "Unknown");
  q7f_destroy_controller(controller);
  al_destroy_config(config);
}

}  // namespace
