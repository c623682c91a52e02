// The main loop: turns logic timer ticks into calls of the logic callback at
// a fixed rate, draws a frame when logic has run and no event waits, and
// routes every event through the framework's handling and the program's.
#pragma once

#include <allegro5/allegro.h>

#include "q7f/input/joystick.h"
#include "q7f/core/view.h"

inline constexpr int Q7F_STATE_STACK_SIZE = 16;

using Q7F_EVENT_PROC = void (*)(ALLEGRO_EVENT *event, void *data);
using Q7F_CALL_PROC = void (*)(void *data);

extern Q7F_EVENT_PROC q7f_event_handler_proc;
extern int _q7f_logic_ticks;
extern double _q7f_last_timer_tick_timestamp;
extern double _q7f_timer_tick_minimum_time;
extern bool q7f_need_redraw;
extern int q7f_halted;
extern Q7F_CALL_PROC q7f_queued_call_proc;
extern void *q7f_queued_call_data;
extern ALLEGRO_STATE q7f_state_stack[Q7F_STATE_STACK_SIZE];
extern int q7f_state_stack_size;

void q7f_run();
void q7f_set_event_handler(Q7F_EVENT_PROC proc);
void q7f_event_handler(ALLEGRO_EVENT *event);
void q7f_render(bool flip);
void q7f_process_events(bool ignore);
bool q7f_queue_call(Q7F_CALL_PROC proc, void *data);
bool q7f_push_state(int what);
bool q7f_pop_state();
void q7f_store_state(Q7F_VIEW *buffer);
void q7f_restore_state(Q7F_VIEW *buffer);

