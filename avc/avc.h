// Video capture: turns a deterministic run of the program into a video file
// with sound. The run is played twice through procedures of the caller: a
// frame pass that renders every tick as fast as the machine allows and pipes
// each frame into a running encoder, and an audio pass paced at the video's
// frame rate that writes everything the default mixer plays into a raw file.
// The audio pass runs after the frame pass, or meanwhile in a second copy of
// the program when the caller says how to start one. ffmpeg then joins both
// into the output. Both passes show their progress in the window and on the
// terminal; Escape, closing the window or SIGTERM or SIGINT stop the capture.
// All temporary files live in one private folder that is removed at the
// end, whatever happened.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>
#include <string>
#include <vector>

// Puts the run at its beginning; false when it cannot start.
using AVC_START_PROC = bool (*)(void *data);
// Advances the run by one tick; false when the run is over.
using AVC_LOGIC_PROC = bool (*)(void *data);
// Draws one frame into the current target.
using AVC_RENDER_PROC = void (*)(void *data);
// Draws one line of text in white, centred on x with its top at y, over the
// window's preview.
using AVC_CAPTION_PROC = void (*)(const char *caption, float x, float y, void *data);

// Frames written by the frame pass.
extern int avc_frame_counter;
// Ticks the run is expected to last, for the progress shown; 0 when unknown.
extern int avc_expected_frames;
// Draws the progress line over the preview; none when null.
extern AVC_CAPTION_PROC avc_caption_proc;
// The mixer's rate during the last audio pass; 0 when none ran.
extern int avc_audio_frequency;
// Seconds spent by the last capture in each of its steps, and the CPU
// seconds its frame pass cost: the program's own (logic, drawing and
// reading back, all its threads) and the frame encoder's. CPU time says
// what a frame costs even on a machine busy with other work.
struct AVC_TIMINGS {
  double frame_pass, audio_pass, encoding;
  double frame_cpu, encoder_cpu;
  // The sound came from the copy beside the frame pass; the audio pass's
  // seconds are then those waited for it after the frames.
  bool sound_beside;
};
extern AVC_TIMINGS avc_last_timings;
// The raw audio file while the audio pass runs; the mixer thread writes it.
extern ALLEGRO_FILE *avc_audio_output_file;
// How to start a second copy of the program that records the run's sound
// while the frame pass renders: its argument vector, the program first, to
// which the capture folder is added as the last argument. That copy calls
// avc_record_sound with the folder. The audio pass runs here, after the
// frame pass, when this is empty and when the copy cannot start or fails.
extern std::vector<std::string> avc_sound_process;

// How far a pass has got: ticks done of the total (0 when unknown) and the
// seconds it has run.
enum class AVC_PASS { FRAMES, SOUND };
struct AVC_PROGRESS {
  AVC_PASS pass;
  int done, total, fps;
  double seconds;
};
// The progress screen drawn into the display's backbuffer, not shown: the
// frame untransformed (black without one) with a progress bar and its
// caption along the bottom, so the player sees how far the capture has got.
// The drawing state is left as it was.
void avc_draw_progress(ALLEGRO_DISPLAY *display, ALLEGRO_BITMAP *frame, const AVC_PROGRESS &progress);
// "Rendering 1234 / 3600 frames" or "Recording sound 0:12 / 1:00".
std::string avc_progress_caption(const AVC_PROGRESS &progress);
// The caption with the percentage, frames a second and the time left, as
// far as they are known, for the terminal.
std::string avc_progress_line(const AVC_PROGRESS &progress);

// The whole capture into the output file at fps frames a second. The flags
// have no effect. False when a pass or the encoder fails or the capture is
// stopped, with avc_capture_error() saying why; in every case the program's
// sound is back on afterwards, the output is untouched and no temporary
// file is left.
bool avc_start_capture(ALLEGRO_DISPLAY *display, const char *output, AVC_START_PROC start_proc,
                       AVC_LOGIC_PROC logic_proc, AVC_RENDER_PROC render_proc, int fps, int flags, void *data);
// Why the last capture failed, one sentence; empty when it did not.
const char *avc_capture_error();
// Keeps the reason a capture failed; the first one given wins until the
// next capture starts.
bool avc_fail(const std::string &reason);
// True once the player or a signal has asked the running capture to stop.
bool avc_capture_stopped();

// The frame pass: logic and render for every tick, each frame piped as raw
// pixels into an encoder that writes "avc_video.mp4" in the capture folder,
// with the frames previewed on the display now and then.
bool avc_capture_video(ALLEGRO_DISPLAY *display, AVC_LOGIC_PROC logic_proc, AVC_RENDER_PROC render_proc, int fps,
                       void *data);
// The audio pass: logic only, one tick per timer event at fps, while the
// mixer's output goes into "avc_audio.raw" in the capture folder. False
// without a default mixer, on a bad rate or when the file cannot be written.
bool avc_capture_audio(AVC_LOGIC_PROC logic_proc, int fps, void *data);
// The audio pass of a second copy of the program, into the folder of the
// capture that started it: the run's sound into "avc_audio.raw", then the
// mixer's rate into "avc_audio.rate" once the sound is whole. It stops as a
// capture does, and also when the capture that started it ends (its
// standard input, which that capture holds open, reaches its end). The
// folder is the capture's to remove. False, with the reason kept, when the
// sound could not be recorded or the copy's display has not the capture's
// size, which the run's layout follows.
bool avc_record_sound(const char *folder, AVC_START_PROC start_proc, AVC_LOGIC_PROC logic_proc, int fps,
                      void *data);
// Removes the capture folder with every file in it.
void avc_cleanup_temp_files();
// The capture folder, made on first use; empty when it cannot be made.
const char *avc_temp_folder();
// Names of the files in the capture folder.
inline constexpr const char *AVC_VIDEO_FILE = "avc_video.mp4";
inline constexpr const char *AVC_AUDIO_FILE = "avc_audio.raw";
inline constexpr const char *AVC_AUDIO_RATE_FILE = "avc_audio.rate";
// The capture's display size, for the copy recording the sound to match.
inline constexpr const char *AVC_DISPLAY_SIZE_FILE = "avc_display.size";
// What the second copy recording the sound writes to its standard error.
inline constexpr const char *AVC_SOUND_LOG_FILE = "avc_sound.log";

// Mixer post-process callbacks: one zeroes the output (samples frames of two
// float channels), the other appends it to avc_audio_output_file as signed
// 16-bit little-endian stereo.
void avc_audio_mixer_silence_callback(void *buffer, unsigned samples, void *data);
void avc_audio_mixer_callback(void *buffer, unsigned samples, void *data);
// One mixer value as a 16-bit sample: times 32768, truncated toward zero,
// clamped; NaN gives 0.
int16_t avc_audio_sample(float value);
