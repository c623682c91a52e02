// Demos: the command-line switches that record a demo while a person plays,
// play one back or capture one to a video, and the demo file itself.
//
// A demo holds a seed, which every game started during the demo uses, and
// per logic tick the pointer in the default view's units, whether touch slot
// 0 (the mouse button or the primary touch) is down, the mouse motion, and
// the keys and focus changes. While a demo runs, live mouse, touch, key and
// focus events never reach the game directly: each tick starts by turning
// that tick's record into the same input events for the game, whether the
// record was just taken from live input (recording) or read from the file
// (playback). Both runs therefore see identical input. Of a controller, the
// file keeps what the game read from it through its input state. Playback and capture hold back the saving of the
// player's files, and no game of a demo touches the stored best scores.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>
#include <string>

#include "src/demo/demo_file.h"

struct APP_INSTANCE;

// The hand drawn at the pointer in every demo mode.
extern bool mrb_show_touch_hand;
// Set once a capture has failed and printed why.
extern bool mrb_capture_failed;
// The game's own program file, which a capture starts again, hidden, to
// record the sound while the frames render; the entry point sets it, so
// that nothing else (a test of this module) is ever started in its place.
// Empty: a capture records the sound itself, after the frames.
extern std::string mrb_capture_sound_program;

// This program's own file as the system knows it; empty when unknown.
std::string mrb_own_program_file();
// In the copy a capture starts to record its sound ("--capture_sound_into"
// given): takes its window off the screen as soon as it exists, where it
// would cover the capture's own.
void mrb_hide_sound_copy(int argc, char **argv);

// Reads "--record_demo", "--play_demo", "--capture_demo" (each followed by a
// file), "--capture_output", "--frame_log", "--reset-steam-stats", and the
// "--capture_sound_into" a capture gives the copy that records its sound. False, with a line saying why, on a
// missing file name, a second demo switch, a file that cannot be opened,
// hand images that do not load or a capture that fails.
bool app_process_arguments(APP_INSTANCE *app, int argc, char **argv);
// Opens demo_file_name for playback and puts the game at its beginning: the
// seed, the menus. The capture's start hook.
bool app_avc_init_proc(void *data);
// One tick of the game during a capture; false once the demo has ended.
bool app_avc_logic_proc(void *data);
// One frame during a capture, drawn as the main loop draws it.
void app_avc_render_proc(void *data);

// The demo's part of a tick, before anything else: records the live input
// or replays it, and ends playback at the end of the file, at a damaged
// record (with a line, and `demo_failed` set) or on Escape.
void mrb_demo_logic(APP_INSTANCE *app);
// The demo's part of a tick once the input is read: a recording keeps what
// the game read from a controller in use, and writes the tick; playback
// gives the game what the record kept in place of any live controller.
void mrb_demo_input(APP_INSTANCE *app);
// True when a demo takes the event: live mouse, touch, key and focus input
// while a demo runs, which reaches the game only through the tick's record.
bool mrb_demo_event(APP_INSTANCE *app, const ALLEGRO_EVENT *event);
// Draws the hand at the demo's pointer, in the current view.
void mrb_demo_render(APP_INSTANCE *app);
// Ends a recording with its end marker and closes the demo file, with a
// line that says how many ticks the demo ran and the score, level and lives
// its last game reached (the same for a recording and its playback).
void mrb_demo_close(APP_INSTANCE *app);
// The seed for a new game: the demo's while a demo is open, else the clock.
uint32_t mrb_demo_game_seed(const APP_INSTANCE *app);
