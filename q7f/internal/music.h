// What the music module keeps to itself and its tests and tear-down reach.
#pragma once

#include <allegro5/allegro_audio.h>

// How a music file repeats: its play mode and, when set, its loop points.
struct Q7F_MUSIC_LOOP {
  ALLEGRO_PLAYMODE mode;
  bool set_points;
  double start, end;
};
// Chooses the looping of fn from the sidecar's values, the global switch and
// the file's type; length is the stream's length in seconds.
Q7F_MUSIC_LOOP _q7f_choose_music_loop(const char *fn, float start, float end, bool disabled, double length);

// Stops the music and destroys both mutexes; for the framework's tear-down.
void _q7f_shutdown_music();
