// Keyboard state per logic tick: held, pressed and released flags of every
// key (entry 0 stands for any key) and a queue of typed characters.
#pragma once

#include <allegro5/allegro.h>

struct Q7F_BUTTON_STATE {
  bool held;
  bool pressed;
  bool released;
};

inline constexpr int Q7F_KEY_BUFFER_SIZE = 256;

struct Q7F_KEY_BUFFER {
  int32_t chars[Q7F_KEY_BUFFER_SIZE];
  int32_t count;
};

// Bits of q7f_get_char's flags.
inline constexpr int Q7F_CHAR_LOWER = 1;
inline constexpr int Q7F_CHAR_UPPER = 2;

extern Q7F_BUTTON_STATE *_q7f_key_state;  // ALLEGRO_KEY_MAX entries
extern Q7F_KEY_BUFFER *_q7f_key_buffer;

bool _q7f_initialize_keyboard();
void _q7f_uninitialize_keyboard();
void _q7f_handle_keyboard_event(const ALLEGRO_EVENT *event);

bool q7f_key_held(int key);
bool q7f_key_pressed(int key);
bool q7f_use_key_press(int key);
bool q7f_key_released(int key);
bool q7f_use_key_release(int key);
// A press the program makes itself: the key reads as pressed until the press
// is used or the tick ends. Unlike a real press it leaves the key's held
// state, "any key" and the typed characters alone; an unknown key, or a call
// before the keyboard is installed, does nothing.
void q7f_inject_key_press(int key);
void q7f_clear_key_states();

bool q7f_put_char(int c);
bool q7f_char_in_buffer();
// Removes and returns the newest character, 0 when none is queued.
int q7f_get_char(int flags);
void q7f_clear_chars();
