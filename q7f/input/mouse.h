// Mouse state per logic tick: button flags, the pointer in display pixels
// and in virtual units of the input view, the wheel, and relative motion.
#pragma once

#include <allegro5/allegro.h>

#include "q7f/input/keyboard.h"

inline constexpr int Q7F_MOUSE_BUTTONS = 16;

struct Q7F_MOUSE_STATE {
  int32_t window_x, window_y;
  float x, y;
  int32_t z;
  float mickey_x, mickey_y;
  int32_t mickey_z;
  Q7F_BUTTON_STATE button[Q7F_MOUSE_BUTTONS];
  bool in_display;
  double warp_time;
};

extern Q7F_MOUSE_STATE *_q7f_mouse_state;

bool _q7f_initialize_mouse();
void _q7f_uninitialize_mouse();
void _q7f_handle_mouse_event(const ALLEGRO_EVENT *event);
void _q7f_update_mouse_pos(float offset_x, float scale_x, float offset_y, float scale_y);
double _q7f_get_mouse_warp_time();
void _q7f_update_mouse_warp_time(double time);

bool q7f_mouse_button_held(int button);
bool q7f_mouse_button_pressed(int button);
bool q7f_mouse_button_released(int button);
bool q7f_use_mouse_button_press(int button);
bool q7f_use_mouse_button_release(int button);
float q7f_get_mouse_x();
float q7f_get_mouse_y();
int q7f_get_mouse_z();
bool q7f_get_mouse_mickeys(int *dx, int *dy, int *dz);
// Throws away the motion and wheel turns gathered so far, so that the next
// read starts from nothing.
void q7f_discard_mouse_mickeys();
// Moves the system pointer to a position in the current view's units.
void q7f_set_mouse_xy(float x, float y);
void q7f_clear_mouse_state();
