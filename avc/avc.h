// Video capture: turns a deterministic run of the program into a video file
// with sound. The run is played twice through procedures of the caller: a
// frame pass that renders every tick as fast as the machine allows and saves
// each frame as a PNG, and an audio pass paced at the video's frame rate that
// writes everything the default mixer plays into a raw file. ffmpeg then
// joins both into the output. All temporary files live in one private folder
// that is removed at the end, whatever happened.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>

// Puts the run at its beginning; false when it cannot start.
using AVC_START_PROC = bool (*)(void *data);
// Advances the run by one tick; false when the run is over.
using AVC_LOGIC_PROC = bool (*)(void *data);
// Draws one frame into the current target.
using AVC_RENDER_PROC = void (*)(void *data);

// Frames written by the frame pass.
extern int avc_frame_counter;
// The mixer's rate during the last audio pass; 0 when none ran.
extern int avc_audio_frequency;
// Seconds spent by the last capture in each of its steps.
struct AVC_TIMINGS {
  double frame_pass, audio_pass, encoding;
};
extern AVC_TIMINGS avc_last_timings;
// The raw audio file while the audio pass runs; the mixer thread writes it.
extern ALLEGRO_FILE *avc_audio_output_file;

// The whole capture into the output file at fps frames a second. The flags
// have no effect. False, with a line saying why, when a pass or the encoder
// fails; in every case the program's sound is back on afterwards and no
// temporary file is left.
bool avc_start_capture(ALLEGRO_DISPLAY *display, const char *output, AVC_START_PROC start_proc,
                       AVC_LOGIC_PROC logic_proc, AVC_RENDER_PROC render_proc, int fps, int flags, void *data);

// The frame pass: logic and render for every tick, each frame previewed on
// the display and saved as "avc_%07d.png" (from 0) in the capture folder.
bool avc_capture_video(ALLEGRO_DISPLAY *display, AVC_LOGIC_PROC logic_proc, AVC_RENDER_PROC render_proc,
                       void *data);
// The audio pass: logic only, one tick per timer event at fps, while the
// mixer's output goes into "avc_audio.raw" in the capture folder. False
// without a default mixer, on a bad rate or when the file cannot be written.
bool avc_capture_audio(AVC_LOGIC_PROC logic_proc, int fps, void *data);
// Removes the capture folder with every file in it.
void avc_cleanup_temp_files();
// The capture folder, made on first use; empty when it cannot be made.
const char *avc_temp_folder();

// Mixer post-process callbacks: one zeroes the output (samples frames of two
// float channels), the other appends it to avc_audio_output_file as signed
// 16-bit little-endian stereo.
void avc_audio_mixer_silence_callback(void *buffer, unsigned samples, void *data);
void avc_audio_mixer_callback(void *buffer, unsigned samples, void *data);
// One mixer value as a 16-bit sample: times 32768, truncated toward zero,
// clamped; NaN gives 0.
int16_t avc_audio_sample(float value);
