// Video capture: the frame pass, the audio pass through the default mixer's
// post-process callback, and the private folder that holds their files until
// the encoder has joined them. Depends on Allegro's image and audio addons,
// the encoder module and the framework's debug log.
#include "avc/avc.h"

#include <allegro5/allegro_audio.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "avc/encoder.h"
#include "q7f/debug.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr const char *FOLDER_TEMPLATE = "avc_XXXXXX";
constexpr const char *FRAME_PATTERN = "%s/avc_%07d.png";
constexpr const char *AUDIO_FILE = "avc_audio.raw";
constexpr float SAMPLE_SCALE = 32768.0f;
constexpr int STEREO = 2;
// Samples converted per write on the mixer thread, kept on its stack.
constexpr unsigned CHUNK_VALUES = 1024;

}  // namespace

// ---------------------------------------------------------------- module state

int avc_frame_counter = 0;
int avc_audio_frequency = 0;
ALLEGRO_FILE *avc_audio_output_file = nullptr;
AVC_TIMINGS avc_last_timings = {};

namespace {

std::string temp_folder;
// Set by the mixer thread when a write of the audio file falls short.
std::atomic<bool> audio_write_failed{false};

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

bool fail(const char *line) {
  q7f_debug_message("%s\n", line);
  return false;
}

struct TimerDeleter {
  void operator()(ALLEGRO_TIMER *timer) const { al_destroy_timer(timer); }
};
struct QueueDeleter {
  void operator()(ALLEGRO_EVENT_QUEUE *queue) const { al_destroy_event_queue(queue); }
};
struct BitmapDeleter {
  void operator()(ALLEGRO_BITMAP *bitmap) const { al_destroy_bitmap(bitmap); }
};

// The default mixer when it mixes float stereo, the format the callbacks read.
ALLEGRO_MIXER *capture_mixer() {
  ALLEGRO_MIXER *mixer = al_get_default_mixer();
  if (!mixer || al_get_mixer_depth(mixer) != ALLEGRO_AUDIO_DEPTH_FLOAT32 ||
      al_get_mixer_channels(mixer) != ALLEGRO_CHANNEL_CONF_2) {
    return nullptr;
  }
  return mixer;
}

// Keeps the program mute while it lives and gives the sound back however
// the capture ends.
class Mute {
 public:
  Mute() : mixer_(al_get_default_mixer()) {
    if (mixer_) al_set_mixer_postprocess_callback(mixer_, avc_audio_mixer_silence_callback, nullptr);
  }
  ~Mute() {
    if (mixer_) al_set_mixer_postprocess_callback(mixer_, nullptr, nullptr);
  }
  Mute(const Mute &) = delete;
  Mute &operator=(const Mute &) = delete;

 private:
  ALLEGRO_MIXER *mixer_;
};

// Removes the capture folder when the capture ends, however it ends.
struct TempFilesRemover {
  ~TempFilesRemover() { avc_cleanup_temp_files(); }
};

std::string system_temp_folder() {
  std::string folder = "/tmp";
  if (ALLEGRO_PATH *path = al_get_standard_path(ALLEGRO_TEMP_PATH)) {
    al_set_path_filename(path, nullptr);
    folder = al_path_cstr(path, '/');
    al_destroy_path(path);
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

ALLEGRO_BITMAP *create_frame_bitmap(ALLEGRO_DISPLAY *display) {
  ALLEGRO_STATE state;
  al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
  al_set_target_backbuffer(display);
  al_set_new_bitmap_flags(ALLEGRO_VIDEO_BITMAP);
  ALLEGRO_BITMAP *bitmap = al_create_bitmap(al_get_display_width(display), al_get_display_height(display));
  al_restore_state(&state);
  return bitmap;
}

// Shows the frame in the window untransformed, so the player sees the
// capture progress, and leaves the drawing state as it was.
void show_preview(ALLEGRO_DISPLAY *display, ALLEGRO_BITMAP *frame) {
  ALLEGRO_STATE state;
  al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_TRANSFORM | ALLEGRO_STATE_BLENDER);
  al_set_target_backbuffer(display);
  ALLEGRO_TRANSFORM identity;
  al_identity_transform(&identity);
  al_use_transform(&identity);
  int x, y, w, h;
  al_get_clipping_rectangle(&x, &y, &w, &h);
  al_reset_clipping_rectangle();
  al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
  al_draw_bitmap(frame, 0, 0, 0);
  al_flip_display();
  al_set_clipping_rectangle(x, y, w, h);
  al_restore_state(&state);
}

bool save_frame(ALLEGRO_BITMAP *frame, int number) {
  char name[4096];
  int length = std::snprintf(name, sizeof name, FRAME_PATTERN, temp_folder.c_str(), number);
  if (length < 0 || length >= static_cast<int>(sizeof name)) return false;
  return al_save_bitmap(name, frame);
}

// Plays the run tick by tick at the rate of the timer.
void run_paced(ALLEGRO_TIMER *timer, ALLEGRO_EVENT_QUEUE *queue, AVC_LOGIC_PROC logic_proc, void *data) {
  al_register_event_source(queue, al_get_timer_event_source(timer));
  al_start_timer(timer);
  for (;;) {
    ALLEGRO_EVENT event;
    al_wait_for_event(queue, &event);
    if (event.type == ALLEGRO_EVENT_TIMER && !logic_proc(data)) break;
  }
  al_stop_timer(timer);
}

bool open_audio_file() {
  std::string name = temp_folder + "/" + AUDIO_FILE;
  avc_audio_output_file = al_fopen(name.c_str(), "wb");
  return avc_audio_output_file != nullptr;
}

// False when the file could not be flushed and closed completely.
bool close_audio_file() {
  bool closed = al_fclose(avc_audio_output_file);
  avc_audio_output_file = nullptr;
  return closed;
}

}  // namespace

// ---------------------------------------------------------------- public functions

const char *avc_temp_folder() {
  if (temp_folder.empty()) {
    std::string name = system_temp_folder() + "/" + FOLDER_TEMPLATE;
    if (mkdtemp(name.data())) temp_folder = name;
  }
  return temp_folder.c_str();
}

void avc_cleanup_temp_files() {
  avc_audio_frequency = 0;
  if (temp_folder.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(temp_folder, error);
  if (error) q7f_debug_message("Could not remove the capture folder %s.\n", temp_folder.c_str());
  temp_folder.clear();
}

bool avc_capture_video(ALLEGRO_DISPLAY *display, AVC_LOGIC_PROC logic_proc, AVC_RENDER_PROC render_proc,
                       void *data) {
  avc_frame_counter = 0;
  if (!display || !logic_proc || !render_proc) return false;
  if (!*avc_temp_folder()) return fail("Could not make a temporary folder for the capture.");
  std::unique_ptr<ALLEGRO_BITMAP, BitmapDeleter> frame(create_frame_bitmap(display));
  if (!frame) return fail("Could not create the capture's frame bitmap.");
  ALLEGRO_STATE state;
  al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
  bool saved = true;
  while (saved && logic_proc(data)) {
    al_set_target_bitmap(frame.get());
    render_proc(data);
    show_preview(display, frame.get());
    saved = save_frame(frame.get(), avc_frame_counter);
    if (saved) avc_frame_counter++;
  }
  al_restore_state(&state);
  if (!saved) q7f_debug_message("Could not save frame %d of the capture (is the disk full?).\n", avc_frame_counter);
  return saved;
}

bool avc_capture_audio(AVC_LOGIC_PROC logic_proc, int fps, void *data) {
  ALLEGRO_MIXER *mixer = capture_mixer();
  if (!mixer || !logic_proc || fps <= 0) return false;
  if (!*avc_temp_folder()) return fail("Could not make a temporary folder for the capture.");
  std::unique_ptr<ALLEGRO_EVENT_QUEUE, QueueDeleter> queue(al_create_event_queue());
  std::unique_ptr<ALLEGRO_TIMER, TimerDeleter> timer(al_create_timer(1.0 / fps));
  if (!queue || !timer) return fail("Could not create the capture's timer.");
  if (!open_audio_file()) return fail("Could not create the capture's sound file.");
  audio_write_failed = false;
  al_set_mixer_postprocess_callback(mixer, avc_audio_mixer_callback, nullptr);
  run_paced(timer.get(), queue.get(), logic_proc, data);
  // Once the callback is gone the mixer thread no longer touches the file.
  al_set_mixer_postprocess_callback(mixer, nullptr, nullptr);
  bool written = close_audio_file() && !audio_write_failed;
  if (!written) return fail("Could not write the capture's sound (is the disk full?).");
  avc_audio_frequency = static_cast<int>(al_get_mixer_frequency(mixer));
  return true;
}

bool avc_start_capture(ALLEGRO_DISPLAY *display, const char *output, AVC_START_PROC start_proc,
                       AVC_LOGIC_PROC logic_proc, AVC_RENDER_PROC render_proc, int fps, int flags, void *data) {
  (void)flags;
  avc_frame_counter = 0;
  if (!display || !output || !*output || !start_proc || !logic_proc || !render_proc || fps <= 0) return false;
  // Found before the passes, which may take minutes.
  if (!avc_encoder_available()) return fail("Capturing needs ffmpeg, which is not on the PATH.");
  TempFilesRemover remover;
  Mute mute;
  if (!*avc_temp_folder()) return fail("Could not make a temporary folder for the capture.");
  avc_last_timings = {};
  double start = al_get_time();
  if (!start_proc(data) || !avc_capture_video(display, logic_proc, render_proc, data)) return false;
  if (avc_frame_counter == 0) return fail("The capture has no frames.");
  double frames_done = al_get_time();
  avc_last_timings.frame_pass = frames_done - start;
  if (capture_mixer() && (!start_proc(data) || !avc_capture_audio(logic_proc, fps, data))) return false;
  double sound_done = al_get_time();
  avc_last_timings.audio_pass = sound_done - frames_done;
  bool encoded = avc_encode_video(output, fps);
  avc_last_timings.encoding = al_get_time() - sound_done;
  return encoded;
}

void avc_audio_mixer_silence_callback(void *buffer, unsigned samples, void *data) {
  (void)data;
  if (buffer) std::fill_n(static_cast<float *>(buffer), static_cast<size_t>(samples) * STEREO, 0.0f);
}

int16_t avc_audio_sample(float value) {
  if (std::isnan(value)) return 0;
  float scaled = std::clamp(value * SAMPLE_SCALE, -SAMPLE_SCALE, SAMPLE_SCALE - 1.0f);
  return static_cast<int16_t>(std::trunc(scaled));
}

void avc_audio_mixer_callback(void *buffer, unsigned samples, void *data) {
  (void)data;
  ALLEGRO_FILE *file = avc_audio_output_file;
  if (!file || !buffer) return;
  const float *values = static_cast<const float *>(buffer);
  size_t total = static_cast<size_t>(samples) * STEREO;
  unsigned char bytes[CHUNK_VALUES * 2];
  for (size_t done = 0; done < total;) {
    size_t count = std::min<size_t>(CHUNK_VALUES, total - done);
    for (size_t i = 0; i < count; i++) {
      auto sample = static_cast<uint16_t>(avc_audio_sample(values[done + i]));
      bytes[2 * i] = static_cast<unsigned char>(sample & 0xFF);
      bytes[2 * i + 1] = static_cast<unsigned char>(sample >> 8);
    }
    if (al_fwrite(file, bytes, count * 2) != count * 2) audio_write_failed = true;
    done += count;
  }
}
