// Sound effects on Allegro's audio addon and its default mixer: one-shot
// samples, the ring of streamed sounds, the sample queue, positional pan and
// gain, and the sound sidecar reader. Depends on the core for Q7F_USE_SOUND.
#include "q7f/audio/sound.h"

#include <allegro5/allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "q7f/core/config.h"
#include "q7f/core/state.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr size_t STREAM_BUFFERS = 4;
constexpr unsigned STREAM_BUFFER_SAMPLES = 4096;
constexpr float MAX_SIDECAR_GAIN = 10.0f;

}  // namespace

// ---------------------------------------------------------------- module state

float q7f_sound_volume = 1.0f;
ALLEGRO_SAMPLE_ID q7f_sample_id = {};
ALLEGRO_AUDIO_STREAM *_q7f_sample_stream[Q7F_SAMPLE_STREAM_SLOTS] = {};
int _q7f_sample_stream_slot = 0;
ALLEGRO_SAMPLE *q7f_sample_queue[Q7F_SAMPLE_QUEUE_SIZE] = {};
int q7f_queued_samples = 0;
ALLEGRO_SAMPLE_INSTANCE *q7f_queue_sample_instance = nullptr;

// ---------------------------------------------------------------- internal functions

namespace {

bool sound_installed() { return (q7f_flags & Q7F_USE_SOUND) != 0; }

// A sidecar number; text that is no finite number reads as 0, so that a
// typing error cannot put NaN or infinity into a gain or a loop point.
float sidecar_number(const ALLEGRO_CONFIG *config, const char *section, const char *key, float fallback) {
  const char *text = al_get_config_value(config, section, key);
  if (!text) return fallback;
  float value = 0.0f;
  q7f_parse_float(text, &value);
  return value;
}

// The sidecar's path: the sound's path with its extension replaced.
ALLEGRO_CONFIG *load_sidecar(const char *fn) {
  ALLEGRO_PATH *path = al_create_path(fn);
  if (!path) return nullptr;
  ALLEGRO_CONFIG *config = nullptr;
  if (al_set_path_extension(path, ".ini")) config = q7f_load_sidecar_config(al_path_cstr(path, '/'));
  al_destroy_path(path);
  return config;
}

void destroy_queue_instance() {
  if (!q7f_queue_sample_instance) return;
  al_destroy_sample_instance(q7f_queue_sample_instance);
  q7f_queue_sample_instance = nullptr;
}

// Forgets every waiting sample and silences the one playing.
void empty_queue() {
  std::fill(std::begin(q7f_sample_queue), std::end(q7f_sample_queue), nullptr);
  q7f_queued_samples = 0;
  destroy_queue_instance();
}

// Moves the queue forward by one entry.
void drop_queue_head() {
  std::copy(q7f_sample_queue + 1, q7f_sample_queue + q7f_queued_samples, q7f_sample_queue);
  q7f_queued_samples--;
  q7f_sample_queue[q7f_queued_samples] = nullptr;
}

// Starts a sample instance for the head of the queue; false when the mixer
// would not take it.
bool start_queue_head() {
  q7f_queue_sample_instance = al_create_sample_instance(q7f_sample_queue[0]);
  if (!q7f_queue_sample_instance) return false;
  al_set_sample_instance_gain(q7f_queue_sample_instance, q7f_sound_volume);
  al_set_sample_instance_speed(q7f_queue_sample_instance, 1.0f);
  al_set_sample_instance_pan(q7f_queue_sample_instance, 0.0f);
  al_set_sample_instance_playmode(q7f_queue_sample_instance, ALLEGRO_PLAYMODE_ONCE);
  if (al_attach_sample_instance_to_mixer(q7f_queue_sample_instance, al_get_default_mixer()) &&
      al_play_sample_instance(q7f_queue_sample_instance)) {
    return true;
  }
  destroy_queue_instance();
  return false;
}

}  // namespace

// ---------------------------------------------------------------- public functions

bool _q7f_get_sample_settings(const char *fn, float *start, float *end, bool *disabled, float *gain) {
  if (!fn) return false;
  ALLEGRO_CONFIG *config = load_sidecar(fn);
  if (!config) return false;
  if (disabled) {
    *disabled = q7f_config_is(config, "loop", "disabled", true);
  }
  if (start) *start = sidecar_number(config, "loop", "start", 0.0f);
  if (end) *end = sidecar_number(config, "loop", "end", 0.0f);
  if (gain) *gain = std::clamp(sidecar_number(config, "settings", "gain", 1.0f), 0.0f, MAX_SIDECAR_GAIN);
  al_destroy_config(config);
  return true;
}

void q7f_set_sound_volume(float volume) { q7f_sound_volume = volume; }

float q7f_get_sound_volume() { return q7f_sound_volume; }

bool q7f_play_sample(ALLEGRO_SAMPLE *sample, float gain, float pan, float speed) {
  if (!sound_installed() || !sample) return false;
  return al_play_sample(sample, gain * q7f_sound_volume, pan, speed, ALLEGRO_PLAYMODE_ONCE, &q7f_sample_id);
}

ALLEGRO_AUDIO_STREAM *q7f_stream_sample(const char *fn, float gain, float pan) {
  if (!sound_installed() || !fn) return nullptr;
  ALLEGRO_AUDIO_STREAM *&slot = _q7f_sample_stream[_q7f_sample_stream_slot];
  if (slot) {
    al_destroy_audio_stream(slot);
    slot = nullptr;
  }
  ALLEGRO_AUDIO_STREAM *stream = al_load_audio_stream(fn, STREAM_BUFFERS, STREAM_BUFFER_SAMPLES);
  if (!stream) return nullptr;

  float start = 0.0f, end = 0.0f, sidecar_gain = 1.0f;
  bool disabled = false;
  _q7f_get_sample_settings(fn, &start, &end, &disabled, &sidecar_gain);
  // A streamed sound repeats only between loop points that someone chose.
  if (!disabled && start < end && al_set_audio_stream_loop_secs(stream, start, end)) {
    al_set_audio_stream_playmode(stream, ALLEGRO_PLAYMODE_LOOP);
  } else {
    al_set_audio_stream_playmode(stream, ALLEGRO_PLAYMODE_ONCE);
  }
  al_set_audio_stream_pan(stream, pan);
  al_set_audio_stream_gain(stream, gain * q7f_sound_volume * sidecar_gain);
  if (!al_attach_audio_stream_to_mixer(stream, al_get_default_mixer())) {
    al_destroy_audio_stream(stream);
    return nullptr;
  }
  al_set_audio_stream_playing(stream, true);
  slot = stream;
  _q7f_sample_stream_slot = (_q7f_sample_stream_slot + 1) % Q7F_SAMPLE_STREAM_SLOTS;
  return stream;
}

bool q7f_queue_sample(ALLEGRO_SAMPLE *sample) {
  if (!sound_installed() || !sample || q7f_queued_samples >= Q7F_SAMPLE_QUEUE_SIZE) return false;
  q7f_sample_queue[q7f_queued_samples++] = sample;
  return true;
}

void q7f_clear_sample_queue() {
  if (sound_installed()) empty_queue();
}

void q7f_poll_sound_queue() {
  if (!sound_installed()) return;
  if (q7f_queue_sample_instance) {
    if (al_get_sample_instance_playing(q7f_queue_sample_instance)) return;
    destroy_queue_instance();
  }
  if (q7f_queued_samples <= 0) return;
  // A sample the mixer refuses is dropped, so that it cannot block the rest.
  start_queue_head();
  drop_queue_head();
}

ALLEGRO_SAMPLE *q7f_get_queue_sample() { return nullptr; }

float q7f_get_sound_position(float x1, float y1, float x2, float y2) {
  return -std::cos(std::atan2(y1 - y2, x1 - x2));
}

float q7f_get_sound_gain(float x1, float y1, float x2, float y2, float max_distance) {
  const float distance = std::hypot(x2 - x1, y2 - y1);
  if (!(distance <= max_distance) || max_distance <= 0.0f) return 0.0f;
  return (1.0f - distance / max_distance) * q7f_sound_volume;
}

void _q7f_clean_up_sound_data() {
  for (ALLEGRO_AUDIO_STREAM *&stream : _q7f_sample_stream) {
    if (stream) al_destroy_audio_stream(stream);
    stream = nullptr;
  }
  _q7f_sample_stream_slot = 0;
  empty_queue();
}
