// Sound effects: samples played once at the framework's volume, longer sound
// files streamed from a ring of slots, a queue that plays samples one after
// another, pan and gain from positions, and the reader of the small settings
// file ("sidecar") that may sit beside any sound or music file.
#pragma once

#include <allegro5/allegro_audio.h>

inline constexpr int Q7F_SAMPLE_STREAM_SLOTS = 32;
inline constexpr int Q7F_SAMPLE_QUEUE_SIZE = 32;

extern float q7f_sound_volume;
extern ALLEGRO_SAMPLE_ID q7f_sample_id;
extern ALLEGRO_AUDIO_STREAM *_q7f_sample_stream[Q7F_SAMPLE_STREAM_SLOTS];
extern int _q7f_sample_stream_slot;
extern ALLEGRO_SAMPLE *q7f_sample_queue[Q7F_SAMPLE_QUEUE_SIZE];
extern int q7f_queued_samples;
extern ALLEGRO_SAMPLE_INSTANCE *q7f_queue_sample_instance;

// Reads the sidecar of fn (its path with the extension ".ini") into the
// non-null out-arguments. Without a sidecar nothing is written and false is
// returned, so each caller's own defaults stand.
bool _q7f_get_sample_settings(const char *fn, float *start, float *end, bool *disabled, float *gain);

void q7f_set_sound_volume(float volume);
float q7f_get_sound_volume();

// Plays a sample once with gain times the sound volume. False without sound
// or when no voice is free.
bool q7f_play_sample(ALLEGRO_SAMPLE *sample, float gain, float pan, float speed);
// Streams a sound file from the next ring slot; it loops only between the
// sidecar's loop points. The ring owns the stream; null when it cannot load.
ALLEGRO_AUDIO_STREAM *q7f_stream_sample(const char *fn, float gain, float pan);

// Appends a sample to the play queue; false without sound, for null or when
// the queue is full.
bool q7f_queue_sample(ALLEGRO_SAMPLE *sample);
void q7f_clear_sample_queue();
// Starts the next queued sample once the previous one has finished.
void q7f_poll_sound_queue();
ALLEGRO_SAMPLE *q7f_get_queue_sample();

// Pan (-1 left to +1 right) of a sound at (x2, y2) heard from (x1, y1).
float q7f_get_sound_position(float x1, float y1, float x2, float y2);
// Gain of a sound that fades to nothing at max_distance.
float q7f_get_sound_gain(float x1, float y1, float x2, float y2, float max_distance);

// Destroys every streamed sound and the queue's playing instance; called at
// shut-down before the audio system goes away.
void _q7f_clean_up_sound_data();
