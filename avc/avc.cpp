// Video capture: the frame pass piping frames into the encoder, the audio
// pass through the default mixer's post-process callback, here or in a copy
// of the program running beside the frame pass, the progress shown
// meanwhile, the ways a player stops a capture, and the private folder that
// holds the passes' files until the encoder has joined them. Depends on
// Allegro's audio and primitives addons, the encoder and sound process
// modules and the framework's debug log.
#include "avc/avc.h"

#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_primitives.h>
#include <signal.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "avc/encoder.h"
#include "avc/sound_process.h"
#include "q7f/core/debug.h"
#include "q7f/core/raii.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr const char *FOLDER_TEMPLATE = "avc_XXXXXX";
constexpr float SAMPLE_SCALE = 32768.0f;
constexpr int STEREO = 2;
// Samples converted per write on the mixer thread, kept on its stack.
constexpr unsigned CHUNK_VALUES = 1024;
constexpr int PIXEL_BYTES = 4;
// Showing a frame in the window costs about as much as rendering one, and
// the X server's time besides. The window follows the capture at most four
// times a second, enough for a progress bar, and on a slow or busy machine
// less often still, so that previews take a tenth of the pass at most.
constexpr double PREVIEW_INTERVAL = 0.25;
constexpr double PREVIEW_SHARE = 0.1;
constexpr double TERMINAL_INTERVAL = 0.25;
// A terminal that is not one (a log, a pipe) gets a line this often.
constexpr double LOG_INTERVAL = 5.0;
constexpr const char *STOPPED = "the capture was stopped.";
// How often the capture looks at the copy recording the sound once the
// frames are done.
constexpr double SOUND_WAIT_INTERVAL = 0.05;
// A copy whose sound has not grown for this long once the frames are done
// is taken for stuck (a sound device that never plays, say) and stopped.
constexpr double SOUND_STALL_SECONDS = 10.0;
// The stereo 16-bit bytes of one sample frame of the raw sound.
constexpr int SOUND_FRAME_BYTES = 4;

}  // namespace

// How frames are read back and what ffmpeg is told of their bytes: in the
// frame bitmap's own format where ffmpeg has a name for it, so that neither
// the driver nor Allegro converts every pixel of every frame. The names
// give bytes in memory order, which is little-endian for Allegro's packed
// formats.
struct FrameLayout {
  int format;
  const char *ffmpeg_format;
};
constexpr FrameLayout ANY_MACHINE_LAYOUT = {ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, "rgba"};
constexpr FrameLayout LITTLE_ENDIAN_LAYOUTS[] = {
    {ALLEGRO_PIXEL_FORMAT_ARGB_8888, "bgra"},
    {ALLEGRO_PIXEL_FORMAT_ABGR_8888, "rgba"},
    {ALLEGRO_PIXEL_FORMAT_XRGB_8888, "bgr0"},
    {ALLEGRO_PIXEL_FORMAT_XBGR_8888, "rgb0"},
};

// ---------------------------------------------------------------- module state

int avc_frame_counter = 0;
int avc_expected_frames = 0;
AVC_CAPTION_PROC avc_caption_proc = nullptr;
int avc_audio_frequency = 0;
ALLEGRO_FILE *avc_audio_output_file = nullptr;
AVC_TIMINGS avc_last_timings = {};
std::vector<std::string> avc_sound_process;

namespace {

std::string temp_folder;
std::string capture_error;
// Set by Escape, the window's close button or a signal.
volatile sig_atomic_t stop_requested = 0;
// Set by the mixer thread when a write of the audio file falls short.
std::atomic<bool> audio_write_failed{false};
// In a copy recording the sound: the capture that started it going away
// stops it too.
bool watching_capture = false;

// The last frame of the frame pass, shown behind the audio pass's progress.
Q7fOwner<ALLEGRO_BITMAP, al_destroy_bitmap> last_frame;

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

bool fail(const std::string &line) { return avc_fail(line); }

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

void request_stop(int) { stop_requested = 1; }

// While a capture runs, SIGTERM and SIGINT stop it the way Escape does, so
// that it can clean up, and an encoder that died makes writes fail instead
// of killing the program with SIGPIPE. Interrupted waits are not restarted,
// so a wait for the encoder sees the request at once.
class SignalGuard {
 public:
  SignalGuard() {
    struct sigaction stop = {};
    stop.sa_handler = request_stop;
    sigemptyset(&stop.sa_mask);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTERM, &stop, &term_);
    sigaction(SIGINT, &stop, &int_);
    sigaction(SIGPIPE, &ignore, &pipe_);
  }
  ~SignalGuard() {
    sigaction(SIGTERM, &term_, nullptr);
    sigaction(SIGINT, &int_, nullptr);
    sigaction(SIGPIPE, &pipe_, nullptr);
  }
  SignalGuard(const SignalGuard &) = delete;
  SignalGuard &operator=(const SignalGuard &) = delete;

 private:
  struct sigaction term_, int_, pipe_;
};

// Removes the capture folder when the capture ends, however it ends.
struct TempFilesRemover {
  ~TempFilesRemover() { avc_cleanup_temp_files(); }
};

// The copy of the program recording the sound beside the frame pass,
// stopped however the capture ends.
class SoundBeside {
 public:
  SoundBeside() = default;
  ~SoundBeside() { avc_stop_sound_process(&process_); }
  bool start(const std::string &folder) {
    started_ = avc_spawn_sound_process(avc_sound_process, folder, &process_);
    return started_;
  }
  bool started() const { return started_; }
  AVC_SOUND_PROCESS *process() { return &process_; }
  SoundBeside(const SoundBeside &) = delete;
  SoundBeside &operator=(const SoundBeside &) = delete;

 private:
  AVC_SOUND_PROCESS process_;
  bool started_ = false;
};

// In the copy recording the sound: the capture folder is borrowed from the
// capture, which removes it, and the capture ending ends the copy.
class BorrowedFolder {
 public:
  explicit BorrowedFolder(const char *folder) {
    temp_folder = folder;
    watching_capture = true;
  }
  ~BorrowedFolder() {
    temp_folder.clear();
    watching_capture = false;
  }
  BorrowedFolder(const BorrowedFolder &) = delete;
  BorrowedFolder &operator=(const BorrowedFolder &) = delete;
};

// Escape and the window's close button, read from a queue of its own so
// that the program's own queue keeps its events.
class StopKeys {
 public:
  explicit StopKeys(ALLEGRO_DISPLAY *display) : queue_(al_create_event_queue()) {
    if (!queue_) return;
    if (al_is_keyboard_installed()) al_register_event_source(queue_.get(), al_get_keyboard_event_source());
    if (display) al_register_event_source(queue_.get(), al_get_display_event_source(display));
  }
  // True once a stop was asked for, by these keys or a signal.
  bool stopped() {
    ALLEGRO_EVENT event;
    while (queue_ && al_get_next_event(queue_.get(), &event)) {
      bool escape = event.type == ALLEGRO_EVENT_KEY_DOWN && event.keyboard.keycode == ALLEGRO_KEY_ESCAPE;
      if (escape || event.type == ALLEGRO_EVENT_DISPLAY_CLOSE) stop_requested = 1;
    }
    if (watching_capture && avc_capture_gone()) stop_requested = 1;
    return stop_requested != 0;
  }

 private:
  Q7fOwner<ALLEGRO_EVENT_QUEUE, al_destroy_event_queue> queue_;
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
  Q7fSavedState state(ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
  al_set_target_backbuffer(display);
  al_set_new_bitmap_flags(ALLEGRO_VIDEO_BITMAP);
  return al_create_bitmap(al_get_display_width(display), al_get_display_height(display));
}

// Shows the progress screen at once.
void show_preview(ALLEGRO_DISPLAY *display, ALLEGRO_BITMAP *frame, const AVC_PROGRESS &progress) {
  Q7fSavedState state(ALLEGRO_STATE_TARGET_BITMAP);
  avc_draw_progress(display, frame, progress);
  al_set_target_backbuffer(display);
  al_flip_display();
}

// The window's and the terminal's view of a pass, each updated a few times a
// second.
class ProgressShown {
 public:
  ProgressShown(ALLEGRO_DISPLAY *display, AVC_PASS pass, int fps)
      : display_(display),
        progress_{pass, 0, avc_expected_frames, fps, 0},
        start_(al_get_time()),
        terminal_(isatty(STDOUT_FILENO) != 0) {}
  void update(int done, ALLEGRO_BITMAP *frame) {
    double now = al_get_time();
    progress_.done = done;
    progress_.seconds = now - start_;
    if (display_ && now >= next_preview_) {
      show_preview(display_, frame, progress_);
      double took = al_get_time() - now;
      next_preview_ = now + std::max(PREVIEW_INTERVAL, took / PREVIEW_SHARE);
    }
    double interval = terminal_ ? TERMINAL_INTERVAL : LOG_INTERVAL;
    if (last_line_ < 0 || now - last_line_ >= interval) {
      print(terminal_ ? "\r" : "", terminal_ ? "\033[K" : "\n");
      last_line_ = now;
    }
  }
  ~ProgressShown() {
    if (!terminal_) return;
    progress_.seconds = al_get_time() - start_;
    print("\r", "\033[K\n");
  }
  ProgressShown(const ProgressShown &) = delete;
  ProgressShown &operator=(const ProgressShown &) = delete;

 private:
  void print(const char *before, const char *after) const {
    std::printf("%s%s%s", before, avc_progress_line(progress_).c_str(), after);
    std::fflush(stdout);
  }

  ALLEGRO_DISPLAY *display_;
  AVC_PROGRESS progress_;
  double start_, next_preview_ = 0, last_line_ = -1;
  bool terminal_;
};

// CPU seconds used so far by this program or by its children waited for.
double cpu_seconds(int who) {
  struct rusage usage = {};
  getrusage(who, &usage);
  auto seconds = [](const timeval &time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

FrameLayout frame_layout(ALLEGRO_BITMAP *frame) {
  if constexpr (std::endian::native == std::endian::little) {
    for (const FrameLayout &layout : LITTLE_ENDIAN_LAYOUTS) {
      if (layout.format == al_get_bitmap_format(frame)) return layout;
    }
  }
  return ANY_MACHINE_LAYOUT;
}

// How sending a frame to the encoder went.
enum class FrameSent { SENT, UNREADABLE, REFUSED };

// Reads the frame in the layout's format and writes its rows from the top
// straight from the locked pixels into the encoder: a frame is megabytes,
// and a copy of it costs about as much as its whole readback.
FrameSent send_frame(ALLEGRO_BITMAP *frame, const FrameLayout &layout, AVC_ENCODER_PROCESS *encoder) {
  int width = al_get_bitmap_width(frame), height = al_get_bitmap_height(frame);
  ALLEGRO_LOCKED_REGION *region = al_lock_bitmap(frame, layout.format, ALLEGRO_LOCK_READONLY);
  if (!region) return FrameSent::UNREADABLE;
  bool written = avc_write_encoder_rows(encoder, static_cast<const unsigned char *>(region->data), region->pitch,
                                        static_cast<size_t>(width) * PIXEL_BYTES, height);
  al_unlock_bitmap(frame);
  return written ? FrameSent::SENT : FrameSent::REFUSED;
}

// Plays the run tick by tick at the rate of the timer; false when stopped.
bool run_paced(ALLEGRO_TIMER *timer, ALLEGRO_EVENT_QUEUE *queue, AVC_LOGIC_PROC logic_proc, int fps, void *data) {
  StopKeys keys(al_get_current_display());
  ProgressShown shown(al_get_current_display(), AVC_PASS::SOUND, fps);
  al_register_event_source(queue, al_get_timer_event_source(timer));
  al_start_timer(timer);
  int ticks = 0;
  bool running = true;
  while (running && !keys.stopped()) {
    ALLEGRO_EVENT event;
    // A signal is seen within a tick even while waiting.
    if (!al_wait_for_event_timed(queue, &event, 1.0f / static_cast<float>(fps))) continue;
    if (event.type != ALLEGRO_EVENT_TIMER) continue;
    running = logic_proc(data);
    if (running) shown.update(++ticks, last_frame.get());
  }
  al_stop_timer(timer);
  return !stop_requested;
}

bool open_audio_file() {
  std::string name = temp_folder + "/" + AVC_AUDIO_FILE;
  avc_audio_output_file = al_fopen(name.c_str(), "wb");
  return avc_audio_output_file != nullptr;
}

// False when the file could not be flushed and closed completely.
bool close_audio_file() {
  bool closed = al_fclose(avc_audio_output_file);
  avc_audio_output_file = nullptr;
  return closed;
}

// The rate the sound was recorded at: a whole number of samples a second,
// written once the sound was whole; 0 when there is none.
int read_sound_rate() {
  constexpr int HIGHEST_RATE = 768000;
  std::ifstream file(temp_folder + "/" + AVC_AUDIO_RATE_FILE);
  int rate = 0;
  if (!(file >> rate) || rate <= 0 || rate > HIGHEST_RATE) return 0;
  return rate;
}

// Marks the sound whole: the rate appears under its name complete or not at all.
bool write_sound_rate(int rate) {
  std::string name = temp_folder + "/" + AVC_AUDIO_RATE_FILE, part = name + ".part";
  {
    std::ofstream file(part);
    if (!(file << rate << '\n') || !file.flush()) return false;
  }
  return std::rename(part.c_str(), name.c_str()) == 0;
}

// Waits for the copy recording the sound to finish, with its progress read
// from the size of its file; true once its sound is whole. False when it
// failed or got stuck, with the reason logged, or when the capture was
// stopped.
bool finish_sound_beside(ALLEGRO_DISPLAY *display, int fps, AVC_SOUND_PROCESS *process) {
  ALLEGRO_MIXER *mixer = capture_mixer();
  double rate = mixer ? al_get_mixer_frequency(mixer) : 0;
  std::string sound = temp_folder + "/" + AVC_AUDIO_FILE;
  StopKeys keys(display);
  bool stuck = false;
  {
    ProgressShown shown(display, AVC_PASS::SOUND, fps);
    std::uintmax_t last_bytes = 0;
    double last_growth = al_get_time();
    while (!avc_sound_process_ended(process) && !keys.stopped()) {
      std::error_code error;
      std::uintmax_t bytes = std::filesystem::file_size(sound, error);
      double now = al_get_time();
      if (!error && bytes != last_bytes) {
        last_bytes = bytes;
        last_growth = now;
      }
      if (now - last_growth > SOUND_STALL_SECONDS) {
        avc_stop_sound_process(process);
        stuck = true;
        break;
      }
      if (!error && rate > 0) {
        shown.update(static_cast<int>(static_cast<double>(bytes) / SOUND_FRAME_BYTES / rate * fps), last_frame.get());
      }
      al_rest(SOUND_WAIT_INTERVAL);
    }
  }
  if (stop_requested) return false;
  std::string failure = stuck                  ? "its sound stopped growing."
                        : process->status != 0 ? avc_sound_process_failure(*process, temp_folder)
                                               : "";
  avc_audio_frequency = failure.empty() ? read_sound_rate() : 0;
  if (avc_audio_frequency > 0) return true;
  q7f_debug_message("The sound could not be recorded beside the frames: %s\n",
                    failure.empty() ? "the sound pass left no sound." : failure.c_str());
  return false;
}

// Notes the display's size for the copy recording the sound: the run's
// layout follows it, so the copy plays the same run only in a window of the
// same size.
bool write_display_size(ALLEGRO_DISPLAY *display) {
  std::ofstream file(temp_folder + "/" + AVC_DISPLAY_SIZE_FILE);
  return static_cast<bool>(file << al_get_display_width(display) << ' ' << al_get_display_height(display) << '\n');
}

// In the copy: true when its display has the size of the capture's.
bool display_size_matches(ALLEGRO_DISPLAY *display) {
  std::ifstream file(temp_folder + "/" + AVC_DISPLAY_SIZE_FILE);
  int width = 0, height = 0;
  return display && (file >> width >> height) && width == al_get_display_width(display) &&
         height == al_get_display_height(display);
}

}  // namespace

// ---------------------------------------------------------------- public functions

const char *avc_capture_error() { return capture_error.c_str(); }

bool avc_fail(const std::string &reason) {
  if (capture_error.empty()) capture_error = reason;
  q7f_debug_message("%s\n", reason.c_str());
  return false;
}

bool avc_capture_stopped() { return stop_requested != 0; }

std::string avc_progress_caption(const AVC_PROGRESS &progress) {
  auto clock = [](int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return std::string(text);
  };
  if (progress.pass == AVC_PASS::FRAMES) {
    std::string caption = "Rendering " + std::to_string(progress.done);
    if (progress.total > 0) caption += " / " + std::to_string(progress.total);
    return caption + " frames";
  }
  int fps = std::max(progress.fps, 1);
  std::string caption = "Recording sound " + clock(progress.done / fps);
  if (progress.total > 0) caption += " / " + clock(progress.total / fps);
  return caption;
}

std::string avc_progress_line(const AVC_PROGRESS &progress) {
  std::string line = avc_progress_caption(progress);
  char text[64];
  if (progress.total > 0) {
    std::snprintf(text, sizeof text, "  %3d%%", std::min(100, 100 * progress.done / progress.total));
    line += text;
  }
  if (progress.seconds <= 0 || progress.done <= 0) return line;
  double rate = progress.done / progress.seconds;
  if (progress.pass == AVC_PASS::FRAMES) {
    std::snprintf(text, sizeof text, "  %.0f frames/s", rate);
    line += text;
  }
  if (progress.total > progress.done) {
    int left = static_cast<int>(std::ceil((progress.total - progress.done) / rate));
    std::snprintf(text, sizeof text, "  %d:%02d left", left / 60, left % 60);
    line += text;
  }
  return line;
}

const char *avc_temp_folder() {
  if (temp_folder.empty()) {
    std::string name = system_temp_folder() + "/" + FOLDER_TEMPLATE;
    if (mkdtemp(name.data())) temp_folder = name;
  }
  return temp_folder.c_str();
}

void avc_cleanup_temp_files() {
  avc_audio_frequency = 0;
  last_frame.reset();
  if (temp_folder.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(temp_folder, error);
  if (error) q7f_debug_message("Could not remove the capture folder %s.\n", temp_folder.c_str());
  temp_folder.clear();
}

bool avc_capture_video(ALLEGRO_DISPLAY *display, AVC_LOGIC_PROC logic_proc, AVC_RENDER_PROC render_proc, int fps,
                       void *data) {
  avc_frame_counter = 0;
  if (!display || !logic_proc || !render_proc || fps <= 0) return fail("the capture was set up wrongly.");
  if (!*avc_temp_folder()) return fail("could not make a temporary folder for the capture.");
  last_frame.reset(create_frame_bitmap(display));
  ALLEGRO_BITMAP *frame = last_frame.get();
  if (!frame) return fail("could not create the capture's frame bitmap.");
  int width = al_get_bitmap_width(frame), height = al_get_bitmap_height(frame);
  std::string video = std::string(temp_folder) + "/" + AVC_VIDEO_FILE;
  AVC_ENCODER_PROCESS encoder;
  double own_cpu = cpu_seconds(RUSAGE_SELF), children_cpu = cpu_seconds(RUSAGE_CHILDREN);
  FrameLayout layout = frame_layout(frame);
  if (!avc_spawn_encoder(avc_frame_encoder_arguments(width, height, layout.ffmpeg_format, fps, video), true,
                         &encoder)) {
    return false;
  }
  StopKeys keys(display);
  FrameSent sent = FrameSent::SENT;
  {
    ProgressShown shown(display, AVC_PASS::FRAMES, fps);
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    while (!keys.stopped() && logic_proc(data)) {
      al_set_target_bitmap(frame);
      render_proc(data);
      sent = send_frame(frame, layout, &encoder);
      if (sent != FrameSent::SENT) break;
      avc_frame_counter++;
      shown.update(avc_frame_counter, frame);
    }
    al_restore_state(&state);
  }
  avc_last_timings.frame_cpu = cpu_seconds(RUSAGE_SELF) - own_cpu;
  int status = avc_wait_encoder(&encoder);
  avc_last_timings.encoder_cpu = cpu_seconds(RUSAGE_CHILDREN) - children_cpu;
  if (stop_requested) return fail(STOPPED);
  if (sent == FrameSent::UNREADABLE) {
    return fail("could not read frame " + std::to_string(avc_frame_counter) + " of the capture.");
  }
  if (sent == FrameSent::REFUSED) {
    return fail("the encoder stopped taking frames at frame " + std::to_string(avc_frame_counter) + " (" +
                avc_encoder_status(status) + ").");
  }
  if (avc_frame_counter == 0) return fail("the capture has no frames.");
  if (status != 0) return fail("the encoder failed (" + avc_encoder_status(status) + ").");
  return true;
}

bool avc_capture_audio(AVC_LOGIC_PROC logic_proc, int fps, void *data) {
  ALLEGRO_MIXER *mixer = capture_mixer();
  if (!mixer || !logic_proc || fps <= 0) return fail("the sound cannot be captured.");
  if (!*avc_temp_folder()) return fail("could not make a temporary folder for the capture.");
  Q7fOwner<ALLEGRO_EVENT_QUEUE, al_destroy_event_queue> queue(al_create_event_queue());
  Q7fOwner<ALLEGRO_TIMER, al_destroy_timer> timer(al_create_timer(1.0 / fps));
  if (!queue || !timer) return fail("could not create the capture's timer.");
  if (!open_audio_file()) return fail("could not create the capture's sound file.");
  audio_write_failed = false;
  al_set_mixer_postprocess_callback(mixer, avc_audio_mixer_callback, nullptr);
  bool finished = run_paced(timer.get(), queue.get(), logic_proc, fps, data);
  // Once the callback is gone the mixer thread no longer touches the file.
  al_set_mixer_postprocess_callback(mixer, nullptr, nullptr);
  bool written = close_audio_file() && !audio_write_failed;
  if (!finished) return fail(STOPPED);
  if (!written) return fail("could not write the capture's sound (is the disk full?).");
  avc_audio_frequency = static_cast<int>(al_get_mixer_frequency(mixer));
  return true;
}

bool avc_start_capture(ALLEGRO_DISPLAY *display, const char *output, AVC_START_PROC start_proc,
                       AVC_LOGIC_PROC logic_proc, AVC_RENDER_PROC render_proc, int fps, int flags, void *data) {
  (void)flags;
  avc_frame_counter = 0;
  capture_error.clear();
  stop_requested = 0;
  if (!display || !output || !*output || !start_proc || !logic_proc || !render_proc || fps <= 0) {
    return fail("the capture was set up wrongly.");
  }
  // Found before the passes, which may take minutes.
  if (!avc_encoder_available()) return fail("capturing needs ffmpeg, which is not on the PATH.");
  TempFilesRemover remover;
  Mute mute;
  SignalGuard signals;
  if (!*avc_temp_folder()) return fail("could not make a temporary folder for the capture.");
  avc_last_timings = {};
  double start = al_get_time();
  if (!start_proc(data)) return fail("the run could not start.");
  // The copy writes into the folder, so it is stopped before the folder is
  // removed; one that cannot start or fails leaves the sound to this pass.
  SoundBeside beside;
  if (!avc_sound_process.empty() && capture_mixer() && write_display_size(display)) beside.start(temp_folder);
  if (!avc_capture_video(display, logic_proc, render_proc, fps, data)) return false;
  double frames_done = al_get_time();
  avc_last_timings.frame_pass = frames_done - start;
  bool sound_done = beside.started() && finish_sound_beside(display, fps, beside.process());
  avc_last_timings.sound_beside = sound_done;
  if (stop_requested) return fail(STOPPED);
  if (!sound_done && capture_mixer()) {
    if (!start_proc(data)) return fail("the run could not start again for its sound.");
    if (!avc_capture_audio(logic_proc, fps, data)) return false;
  }
  double sound_ended = al_get_time();
  avc_last_timings.audio_pass = sound_ended - frames_done;
  bool encoded = avc_encode_video(output, avc_temp_folder(), avc_audio_frequency, avc_frame_counter, fps);
  avc_last_timings.encoding = al_get_time() - sound_ended;
  return encoded;
}

bool avc_record_sound(const char *folder, AVC_START_PROC start_proc, AVC_LOGIC_PROC logic_proc, int fps,
                      void *data) {
  capture_error.clear();
  stop_requested = 0;
  if (!folder || !*folder || !start_proc || !logic_proc || fps <= 0) return fail("the capture was set up wrongly.");
  SignalGuard signals;
  BorrowedFolder borrowed(folder);
  if (!display_size_matches(al_get_current_display())) return fail("its window does not have the size of the capture's.");
  if (!start_proc(data)) return fail("the run could not start for its sound.");
  if (!avc_capture_audio(logic_proc, fps, data)) return false;
  return write_sound_rate(avc_audio_frequency) || fail("could not write the capture's sound rate.");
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

void avc_draw_progress(ALLEGRO_DISPLAY *display, ALLEGRO_BITMAP *frame, const AVC_PROGRESS &progress) {
  if (!display) return;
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
  if (frame) {
    al_draw_bitmap(frame, 0, 0, 0);
  } else {
    al_clear_to_color(al_map_rgb(0, 0, 0));
  }
  al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
  float width = static_cast<float>(al_get_display_width(display));
  float height = static_cast<float>(al_get_display_height(display));
  float margin = std::round(std::max(4.0f, height / 30)), bar = std::round(std::max(4.0f, height / 60));
  float strip = std::round(height / 9);
  al_draw_filled_rectangle(0, height - strip, width, height, al_map_rgba(0, 0, 0, 176));
  float left = margin, right = width - margin, bottom = height - margin, top = bottom - bar;
  al_draw_filled_rectangle(left, top, right, bottom, al_map_rgb(64, 64, 64));
  if (progress.total > 0) {
    float part = std::clamp(static_cast<float>(progress.done) / static_cast<float>(progress.total), 0.0f, 1.0f);
    al_draw_filled_rectangle(left, top, left + (right - left) * part, bottom, al_map_rgb(240, 200, 40));
  }
  if (avc_caption_proc) {
    avc_caption_proc(avc_progress_caption(progress).c_str(), width / 2, height - strip + margin / 2, nullptr);
  }
  al_set_clipping_rectangle(x, y, w, h);
  al_restore_state(&state);
}
