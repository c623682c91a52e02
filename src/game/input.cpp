// The game's input: movement and button flags from the keys and from the
// controller that was used last. Depends on the framework's keyboard state,
// input handlers, joystick table and main loop.
#include "src/game/input.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "q7f/q7f.h"

namespace {

// The handler's elements, as the framework's twin-stick mapping lays them out.
constexpr int LEFT_STICK_X = Q7F_XBOX_LEFT_STICK_X, LEFT_STICK_Y = Q7F_XBOX_LEFT_STICK_Y;
constexpr int RIGHT_STICK_X = Q7F_XBOX_RIGHT_STICK_X, RIGHT_STICK_Y = Q7F_XBOX_RIGHT_STICK_Y;
constexpr int PAD_LEFT = Q7F_XBOX_PAD_LEFT, PAD_RIGHT = Q7F_XBOX_PAD_RIGHT;
constexpr int PAD_UP = Q7F_XBOX_PAD_UP, PAD_DOWN = Q7F_XBOX_PAD_DOWN;
constexpr int FIRST_BUTTON = Q7F_XBOX_FIRST_BUTTON;

// A direction on the keyboard: its two keys and the value it gives.
struct KeyDirection {
  int key, alternative;
  bool vertical;
  float value;
};

// Later rows override earlier ones, so opposite keys held together resolve
// to down and right.
constexpr KeyDirection KEY_DIRECTIONS[] = {
    {ALLEGRO_KEY_UP, ALLEGRO_KEY_W, true, -1.0f},
    {ALLEGRO_KEY_DOWN, ALLEGRO_KEY_S, true, 1.0f},
    {ALLEGRO_KEY_LEFT, ALLEGRO_KEY_A, false, -1.0f},
    {ALLEGRO_KEY_RIGHT, ALLEGRO_KEY_D, false, 1.0f},
};

// Movement keys, and keys that belong to the screenshot, the menus' way
// back and the fullscreen switch, are never "some other button".
constexpr int NOT_A_BUTTON[] = {
    ALLEGRO_KEY_A,     ALLEGRO_KEY_D,     ALLEGRO_KEY_S,    ALLEGRO_KEY_W,     ALLEGRO_KEY_ESCAPE,
    ALLEGRO_KEY_TILDE, ALLEGRO_KEY_LEFT,  ALLEGRO_KEY_RIGHT, ALLEGRO_KEY_UP,   ALLEGRO_KEY_DOWN,
    ALLEGRO_KEY_PRINTSCREEN, ALLEGRO_KEY_BACKQUOTE, ALLEGRO_KEY_BACK,
    ALLEGRO_KEY_F11,   ALLEGRO_KEY_ALT, ALLEGRO_KEY_ALTGR,
};

constexpr int LAST_SCANNED_KEY = 226;

void read_key_directions(MRB_INPUT *input) {
  for (const KeyDirection &d : KEY_DIRECTIONS) {
    float *move = d.vertical ? &input->move_y : &input->move_x;
    bool *pressed = d.vertical ? &input->move_y_pressed : &input->move_x_pressed;
    if (q7f_key_held(d.key) || q7f_key_held(d.alternative)) *move = d.value;
    if (q7f_key_pressed(d.key) || q7f_key_pressed(d.alternative)) {
      *move = d.value;
      *pressed = true;
      q7f_use_key_press(d.key);
      q7f_use_key_press(d.alternative);
    }
  }
}

// Takes the first press of any other key as the button.
void read_key_button(MRB_INPUT *input) {
  for (int key = 1; key <= LAST_SCANNED_KEY; key++) {
    if (std::ranges::find(NOT_A_BUTTON, key) != std::ranges::end(NOT_A_BUTTON)) continue;
    if (q7f_key_pressed(key)) {
      input->button = true;
      q7f_use_key_press(key);
      return;
    }
  }
}

// A stick element: its value, if any, replaces (horizontal) or adds to
// (vertical) the movement.
void read_stick(const Q7F_INPUT_HANDLER_ELEMENT &e, float *move, bool *pressed, bool add) {
  if (e.value != 0.0f) *move = add ? *move + e.value : e.value;
  if (e.pressed) *pressed = true;
}

void read_pad(const Q7F_INPUT_HANDLER_ELEMENT &e, float value, float *move, bool *pressed) {
  if (e.held) *move = value;
  if (e.pressed) *pressed = true;
}

void read_controller(MRB_INPUT *input) {
  const Q7F_INPUT_HANDLER_ELEMENT *e = input->handler->element;
  for (int i = FIRST_BUTTON; i < input->handler->elements; i++) {
    if (e[i].pressed) input->button = true;
  }
  read_stick(e[LEFT_STICK_X], &input->move_x, &input->move_x_pressed, false);
  read_stick(e[RIGHT_STICK_X], &input->move_x, &input->move_x_pressed, false);
  read_pad(e[PAD_LEFT], -1.0f, &input->move_x, &input->move_x_pressed);
  read_pad(e[PAD_RIGHT], 1.0f, &input->move_x, &input->move_x_pressed);
  read_stick(e[LEFT_STICK_Y], &input->move_y, &input->move_y_pressed, true);
  read_stick(e[RIGHT_STICK_Y], &input->move_y, &input->move_y_pressed, true);
  read_pad(e[PAD_UP], -1.0f, &input->move_y, &input->move_y_pressed);
  read_pad(e[PAD_DOWN], 1.0f, &input->move_y, &input->move_y_pressed);
}

bool controller_in_use(const MRB_INPUT *input) {
  int j = input->joystick_number;
  return j >= 0 && j < Q7F_MAX_JOYSTICKS && q7f_joystick[j] && input->handler &&
         input->handler->elements > PAD_DOWN;
}

// Diagonals go no faster than straight lines.
void limit_movement(MRB_INPUT *input) {
  input->move_x = std::clamp(input->move_x, -1.0f, 1.0f);
  input->move_y = std::clamp(input->move_y, -1.0f, 1.0f);
  if (std::hypot(input->move_x, input->move_y) > 1.0f) {
    float a = std::atan2(input->move_y, input->move_x);
    input->move_x = std::cos(a);
    input->move_y = std::sin(a);
  }
}

void switch_to(MRB_INPUT *input, int j) {
  if (!q7f_map_input_for_xbox_controller(input->handler, j)) return;
  for (int i = LEFT_STICK_X; i <= RIGHT_STICK_Y; i++) input->handler->element[i].dead_zone = input->dead_zone;
  input->joystick_number = j;
  input->joystick = q7f_joystick[j];
}

// Where the controller in use sits in q7f_joystick, which the framework
// refills from Allegro's list before the game sees a configuration event;
// -1 when it is no longer there.
int find_controller(const MRB_INPUT *input) {
  if (!input->joystick) return -1;
  for (int j = 0; j < Q7F_MAX_JOYSTICKS; j++) {
    if (q7f_joystick[j] == input->joystick) return j;
  }
  return -1;
}

// After a change of controllers: the one in use is followed by its handle,
// since unplugging another may have moved it to a new number.
void refind_controller(MRB_INPUT *input) {
  if (!input->joystick) return;
  int j = find_controller(input);
  if (j < 0) {
    input->joystick_number = -1;
    input->joystick = nullptr;
    input->joystick_lost = true;
  } else if (j != input->joystick_number) {
    switch_to(input, j);
  }
}

}  // namespace

bool mrb_initialize_input(MRB_INPUT *input) {
  if (!input) return false;
  q7f_initialize_input();
  input->handler = q7f_create_input_handler(1);
  if (!input->handler) return false;
  if (al_is_joystick_installed() && al_get_num_joysticks() > 0) {
    q7f_map_input_for_xbox_controller(input->handler, 0);
  }
  // No controller is read until one is used.
  input->joystick_number = -1;
  input->joystick = nullptr;
  return true;
}

void mrb_destroy_input(MRB_INPUT *input) {
  if (input) {
    q7f_destroy_input_handler(input->handler);
    input->handler = nullptr;
  }
  q7f_deinitialize_input();
}

void mrb_handle_joystick_event(MRB_INPUT *input, const ALLEGRO_EVENT *event) {
  if (!input || !event) return;
  switch (event->type) {
    case ALLEGRO_EVENT_JOYSTICK_AXIS:
    case ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN:
      _mrb_follow_joystick(input, q7f_get_joystick_number(event->joystick.id), event);
      break;
    case ALLEGRO_EVENT_JOYSTICK_CONFIGURATION:
      refind_controller(input);
      break;
    default:
      break;
  }
}

void _mrb_follow_joystick(MRB_INPUT *input, int j, const ALLEGRO_EVENT *event) {
  if (!input || !event || j < 0 || j >= Q7F_MAX_JOYSTICKS || j == input->joystick_number) return;
  // A stick resting near its centre drifts; only a deliberate push counts.
  bool acted = event->type == ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN ||
               (event->type == ALLEGRO_EVENT_JOYSTICK_AXIS && std::fabs(event->joystick.pos) >= input->dead_zone);
  if (acted) switch_to(input, j);
}

void mrb_read_input(MRB_INPUT *input) {
  if (!input) return;
  input->move_x = input->move_y = 0.0f;
  input->button = false;
  read_key_directions(input);
  read_key_button(input);
  q7f_update_input_handler_state(input->handler);
  if (!input->controller_held && controller_in_use(input)) read_controller(input);
  limit_movement(input);
}

void mrb_clear_input(MRB_INPUT *input) {
  if (!input) return;
  Q7F_INPUT_HANDLER *handler = input->handler;
  float dead_zone = input->dead_zone;
  *input = MRB_INPUT{};
  input->handler = handler;
  // Without its dead zone any stick noise would steer.
  input->dead_zone = dead_zone;
}
