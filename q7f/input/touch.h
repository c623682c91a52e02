// Touch state per logic tick in 18 slots: slot 0 follows the mouse and the
// primary touch, slot 1 the primary touch, slots 2 to 17 single contacts.
#pragma once

#include <allegro5/allegro.h>

inline constexpr int Q7F_TOUCH_SLOTS = 18;
inline constexpr int Q7F_FIRST_TOUCH_SLOT = 2;
inline constexpr float Q7F_NO_TOUCH = -100000.0f;

struct Q7F_TOUCH_SLOT {
  int32_t id;
  bool active;
  bool pressed;
  bool released;
  float real_x, real_y;
  float x, y;
  bool primary;
};

extern Q7F_TOUCH_SLOT *_q7f_touch_state;
extern int32_t _q7f_touch_slot;

bool _q7f_initialize_touch_data();
void _q7f_uninitialize_touch_data();
bool _q7f_initialize_touch();
void _q7f_uninitialize_touch();
void _q7f_handle_touch_event(const ALLEGRO_EVENT *event);
void _q7f_update_touch_pos(int slot, float offset_x, float scale_x, float offset_y, float scale_y);
void _q7f_update_real_touch_pos(int slot, int x, int y);

// A negative slot means any of slots 2 to 17.
bool q7f_touch_active(int slot);
bool q7f_touch_pressed(int slot);
bool q7f_touch_released(int slot);
bool q7f_use_touch_press(int slot);
bool q7f_use_touch_release(int slot);
float q7f_get_touch_x(int slot);
float q7f_get_touch_y(int slot);
void q7f_clear_touch_state();
