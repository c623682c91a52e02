// Music player: one track at a time, streamed from a file that a short-lived
// music thread loads so that the caller never waits for it. The main thread
// follows its progress through the music state.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>

inline constexpr int Q7F_MUSIC_STOPPED = 0;
inline constexpr int Q7F_MUSIC_PLAYING = 2;
inline constexpr int Q7F_MUSIC_PAUSED = 3;
inline constexpr int Q7F_MUSIC_LOADING = 4;

inline constexpr int Q7F_MUSIC_FILENAME_SIZE = 4096;
// Steps of a fade per second: speed 1 takes full volume to silence in 1 s.
inline constexpr int Q7F_MUSIC_FADE_STEPS_PER_SECOND = 50;

// The music mutex guards q7f_stream and the stream; the state mutex guards
// q7f_music_state. Whoever needs both takes the music mutex first.
extern ALLEGRO_AUDIO_STREAM *q7f_stream;
extern int q7f_music_state;
extern ALLEGRO_THREAD *q7f_music_thread;
extern ALLEGRO_MUTEX *q7f_music_mutex;
extern ALLEGRO_MUTEX *q7f_music_state_mutex;
extern char q7f_music_thread_fn[Q7F_MUSIC_FILENAME_SIZE];
extern const ALLEGRO_FILE_INTERFACE *q7f_music_thread_file_interface;
extern float q7f_music_volume;
extern float q7f_new_music_volume;
extern float q7f_music_gain;
extern bool q7f_music_looping_disabled;
extern float q7f_music_fade_speed;
extern float q7f_music_target_volume;

// Starts loading and playing fn on the music thread. False without sound,
// for a missing or too long name, or when no thread can be started.
bool q7f_play_music(const char *fn);
// Waits for a loading thread and any fade, then destroys the stream.
void q7f_stop_music();
// Both do nothing while no stream exists.
void q7f_pause_music();
void q7f_resume_music();
// Sets the volume of this music and of the next.
void q7f_set_music_volume(float volume);
// Sets only the volume the next music starts with.
void q7f_set_new_music_volume(float volume);
float q7f_get_music_volume();
int q7f_get_music_state();
// From now on every music plays once.
void q7f_disable_music_looping();
// Lowers the music from its current volume by speed per second, then stops it.
void q7f_fade_out_music(float speed);
