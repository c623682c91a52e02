// Music player: a music thread loads the stream, chooses its looping from the
// sound sidecar and the file type and attaches it to the default mixer; a fade
// thread lowers it to silence. Depends on the core (Q7F_USE_SOUND) and on the
// sidecar reader of the sound module.
#include "q7f/audio/music.h"

#include <allegro5/allegro.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "q7f/core/state.h"
#include "q7f/audio/sound.h"
#include "q7f/internal/music.h"
#include "q7f/core/raii.h"

// Allegro's trace log, on the channel the framework has always used for music.
#define MUSIC_TRACE ALLEGRO_TRACE_CHANNEL_LEVEL("android", 0)

// ---------------------------------------------------------------- constants

namespace {

constexpr size_t STREAM_BUFFERS = 4;
constexpr unsigned STREAM_BUFFER_SAMPLES = 4096;
// Tracker modules carry their own loop (and may jump backwards), so looping
// them between 0 and their length would cut them short.
constexpr std::array<std::string_view, 4> MODULE_EXTENSIONS = {".xm", ".it", ".mod", ".s3m"};

}  // namespace

// ---------------------------------------------------------------- module state

ALLEGRO_AUDIO_STREAM *q7f_stream = nullptr;
int q7f_music_state = Q7F_MUSIC_STOPPED;
ALLEGRO_THREAD *q7f_music_thread = nullptr;
ALLEGRO_MUTEX *q7f_music_mutex = nullptr;
ALLEGRO_MUTEX *q7f_music_state_mutex = nullptr;
char q7f_music_thread_fn[Q7F_MUSIC_FILENAME_SIZE] = {};
const ALLEGRO_FILE_INTERFACE *q7f_music_thread_file_interface = nullptr;
float q7f_music_volume = 1.0f;
float q7f_new_music_volume = 1.0f;
float q7f_music_gain = 1.0f;
bool q7f_music_looping_disabled = false;
float q7f_music_fade_speed = 0.0f;
float q7f_music_target_volume = 1.0f;

namespace {

// The running fade, joined before anything else may touch the music, so that
// a fade never outlives the stream it lowers.
ALLEGRO_THREAD *fade_thread = nullptr;

// A pause (a halt of drawing) that came while the music was loading; the
// music thread starts the new track paused. Guarded by the state mutex.
bool pause_pending = false;

// ---------------------------------------------------------------- internal functions

void set_music_state(int state) {
  if (!q7f_music_state_mutex) q7f_music_state_mutex = al_create_mutex();
  Q7fMutexLock lock(q7f_music_state_mutex);
  q7f_music_state = state;
}

// Destroys the stream and reports silence. The caller holds the music mutex.
void destroy_stream_locked() {
  if (!q7f_stream) return;
  al_destroy_audio_stream(q7f_stream);
  q7f_stream = nullptr;
  set_music_state(Q7F_MUSIC_STOPPED);
}

void join_thread(ALLEGRO_THREAD *&thread) {
  if (!thread) return;
  al_join_thread(thread, nullptr);
  al_destroy_thread(thread);
  thread = nullptr;
}

void apply_loop(ALLEGRO_AUDIO_STREAM *stream, const char *fn) {
  float start = -1.0f, end = -1.0f;
  bool disabled = false;
  _q7f_get_sample_settings(fn, &start, &end, &disabled, &q7f_music_gain);
  const Q7F_MUSIC_LOOP loop =
      _q7f_choose_music_loop(fn, start, end, disabled, al_get_audio_stream_length_secs(stream));
  if (loop.set_points) al_set_audio_stream_loop_secs(stream, loop.start, loop.end);
  al_set_audio_stream_playmode(stream, loop.mode);
}

// Loads, configures and attaches the music. Runs with the music mutex held;
// false leaves no stream behind.
bool load_music_locked() {
  MUSIC_TRACE("setting file interface\n");
  if (q7f_music_thread_file_interface) al_set_new_file_interface(q7f_music_thread_file_interface);
  ALLEGRO_AUDIO_STREAM *stream = al_load_audio_stream(q7f_music_thread_fn, STREAM_BUFFERS, STREAM_BUFFER_SAMPLES);
  if (!stream) return false;

  MUSIC_TRACE("configuring music\n");
  apply_loop(stream, q7f_music_thread_fn);

  MUSIC_TRACE("start the music\n");
  q7f_music_volume = q7f_new_music_volume;
  al_set_audio_stream_gain(stream, q7f_music_volume * q7f_music_gain);
  if (!al_attach_audio_stream_to_mixer(stream, al_get_default_mixer())) {
    al_destroy_audio_stream(stream);
    return false;
  }
  q7f_stream = stream;
  return true;
}

void *q7f_play_music_thread(ALLEGRO_THREAD *, void *) {
  MUSIC_TRACE("music thread start\n");
  Q7fMutexLock lock(q7f_music_mutex);
  q7f_music_gain = 1.0f;
  // The state stays "loading" while the old music is replaced.
  if (q7f_stream) {
    al_destroy_audio_stream(q7f_stream);
    q7f_stream = nullptr;
  }
  // The state is settled before the mutex is released, so that a pause that
  // was waiting for the load is not overwritten by "playing".
  const bool loaded = load_music_locked();
  Q7fMutexLock state_lock(q7f_music_state_mutex);
  if (loaded && pause_pending) al_set_audio_stream_playing(q7f_stream, false);
  q7f_music_state = !loaded ? Q7F_MUSIC_STOPPED : pause_pending ? Q7F_MUSIC_PAUSED : Q7F_MUSIC_PLAYING;
  pause_pending = false;
  return nullptr;
}

// One step: apply the fade level, then lower it. True while the fade goes on.
bool fade_step() {
  Q7fMutexLock lock(q7f_music_mutex);
  bool going = q7f_stream != nullptr;
  if (going && q7f_music_target_volume <= 0.0f) {
    destroy_stream_locked();
    going = false;
  } else if (going) {
    al_set_audio_stream_gain(q7f_stream, q7f_music_target_volume * q7f_music_gain);
    q7f_music_target_volume -= q7f_music_fade_speed / Q7F_MUSIC_FADE_STEPS_PER_SECOND;
  }
  return going;
}

void *q7f_fade_music_thread(ALLEGRO_THREAD *thread, void *) {
  while (!al_get_thread_should_stop(thread) && fade_step()) {
    al_rest(1.0 / Q7F_MUSIC_FADE_STEPS_PER_SECOND);
  }
  return nullptr;
}

bool stream_exists() {
  if (!q7f_music_mutex) return false;
  Q7fMutexLock lock(q7f_music_mutex);
  return q7f_stream != nullptr;
}

// While the music thread loads, a pause or resume is left for it to apply:
// the caller must not wait for the load. True when it was left so.
bool leave_to_loader(bool playing) {
  if (!q7f_music_state_mutex) return false;
  Q7fMutexLock lock(q7f_music_state_mutex);
  const bool loading = q7f_music_state == Q7F_MUSIC_LOADING;
  if (loading) pause_pending = !playing;
  return loading;
}

// Pauses or resumes the stream, when there is one.
void set_music_playing(bool playing) {
  if (!q7f_music_mutex || leave_to_loader(playing)) return;
  Q7fMutexLock lock(q7f_music_mutex);
  if (q7f_stream) {
    al_set_audio_stream_playing(q7f_stream, playing);
    set_music_state(playing ? Q7F_MUSIC_PLAYING : Q7F_MUSIC_PAUSED);
  }
}

}  // namespace

// ---------------------------------------------------------------- public functions

bool q7f_play_music(const char *fn) {
  MUSIC_TRACE("attempting to play %s\n", fn ? fn : "(null)");
  if (!(q7f_flags & Q7F_USE_SOUND) || !fn || std::strlen(fn) >= Q7F_MUSIC_FILENAME_SIZE) return false;
  join_thread(fade_thread);
  join_thread(q7f_music_thread);
  if (!q7f_music_mutex) q7f_music_mutex = al_create_mutex();
  if (!q7f_music_mutex) {
    set_music_state(Q7F_MUSIC_STOPPED);
    return false;
  }
  std::snprintf(q7f_music_thread_fn, sizeof q7f_music_thread_fn, "%s", fn);
  q7f_music_thread_file_interface = al_get_new_file_interface();
  set_music_state(Q7F_MUSIC_LOADING);
  if (!q7f_music_state_mutex) {
    set_music_state(Q7F_MUSIC_STOPPED);
    return false;
  }
  q7f_music_thread = al_create_thread(q7f_play_music_thread, nullptr);
  if (!q7f_music_thread) {
    set_music_state(Q7F_MUSIC_STOPPED);
    return false;
  }
  al_start_thread(q7f_music_thread);
  return true;
}

void q7f_stop_music() {
  join_thread(fade_thread);
  join_thread(q7f_music_thread);
  Q7fMutexLock lock(q7f_music_mutex);
  destroy_stream_locked();
}

void q7f_pause_music() { set_music_playing(false); }

void q7f_resume_music() { set_music_playing(true); }

void q7f_set_music_volume(float volume) {
  Q7fMutexLock lock(q7f_music_mutex);
  q7f_music_volume = q7f_new_music_volume = volume;
  if (q7f_stream) al_set_audio_stream_gain(q7f_stream, volume * q7f_music_gain);
}

void q7f_set_new_music_volume(float volume) {
  Q7fMutexLock lock(q7f_music_mutex);
  q7f_new_music_volume = volume;
}

float q7f_get_music_volume() {
  Q7fMutexLock lock(q7f_music_mutex);
  return q7f_music_volume;
}

int q7f_get_music_state() {
  if (!q7f_music_state_mutex) return Q7F_MUSIC_STOPPED;
  Q7fMutexLock lock(q7f_music_state_mutex);
  return q7f_music_state;
}

void q7f_disable_music_looping() {
  // The music thread reads the switch while it holds the music mutex.
  Q7fMutexLock lock(q7f_music_mutex);
  q7f_music_looping_disabled = true;
}

void _q7f_shutdown_music() {
  q7f_stop_music();
  for (ALLEGRO_MUTEX **mutex : {&q7f_music_mutex, &q7f_music_state_mutex}) {
    if (*mutex) al_destroy_mutex(*mutex);
    *mutex = nullptr;
  }
  pause_pending = false;
}

void q7f_fade_out_music(float speed) {
  // A speed that never reaches silence would leave the fade running forever.
  if (!(speed > 0.0f) || !stream_exists()) return;
  join_thread(fade_thread);
  {
    Q7fMutexLock lock(q7f_music_mutex);
    q7f_music_fade_speed = speed;
    q7f_music_target_volume = q7f_music_volume;
  }
  fade_thread = al_create_thread(q7f_fade_music_thread, nullptr);
  if (fade_thread) al_start_thread(fade_thread);
}

Q7F_MUSIC_LOOP _q7f_choose_music_loop(const char *fn, float start, float end, bool disabled, double length) {
  if (q7f_music_looping_disabled || disabled) return {ALLEGRO_PLAYMODE_ONCE, false, 0.0, 0.0};
  if (start < end) return {ALLEGRO_PLAYMODE_LOOP, true, start, end};
  const char *dot = fn ? std::strrchr(fn, '.') : nullptr;
  for (std::string_view extension : MODULE_EXTENSIONS) {
    if (dot && extension == dot) return {ALLEGRO_PLAYMODE_LOOP, false, 0.0, 0.0};
  }
  return {ALLEGRO_PLAYMODE_LOOP, true, 0.0, length};
}
