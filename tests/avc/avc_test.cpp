// The capture module: the sample conversion, both mixer callbacks, the frame
// pass with its files, and whole captures of a small synthetic run checked
// with ffprobe, with every way a capture can fail leaving nothing behind;
// the sound recorded by a copy of the program beside the frame pass, and
// the copy's own side.
#include "avc/avc.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "avc/encoder.h"
#include "q7f/q7f.h"
#include "support/audio.h"
#include "support/font_fixtures.h"
#include "support/framework.h"
#include "support/reference_images.h"
#include "support/video.h"

namespace fs = std::filesystem;

namespace {

// Registers the shared sound-capture environment with gtest, which takes ownership of it, before
// any test runs; the sound check after the failure cases reads from it.
const auto *const capture_environment = testing::AddGlobalTestEnvironment(new q7f_test::AudioCaptureEnvironment);

// The cases fix the rounding: values are scaled by 32768 and truncated toward zero, so 0.5 gives
// 16384, 0.00002 (about 0.66) gives 0 and -0.00004 (about -1.31) gives -1. Anything past ±1,
// including the infinities, clamps to the 16-bit range, and NaN becomes 0.
TEST(AudioSample, ScalesTruncatesAndClampsMixerValues) {
  struct Case {
    float value;
    int16_t sample;
  };
  const Case cases[] = {
      {1.0f, 32767},
      {-1.0f, -32768},
      {0.5f, 16384},
      {0.0f, 0},
      {2.0f, 32767},
      {-3.0f, -32768},
      {0.00002f, 0},
      {-0.00004f, -1},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 32767},
      {-std::numeric_limits<float>::infinity(), -32768},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(avc_audio_sample(c.value), c.sample);
  }
}

TEST(AudioCallbacks, SilenceZeroesBothChannelsOfEverySampleAndNoMore) {
  // 601 floats, one more than 300 stereo pairs fill. The callback's count is in pairs, so it must
  // clear exactly 600 values and leave the last one at 0.7.
  std::vector<float> buffer(2 * 300 + 1, 0.7f);
  avc_audio_mixer_silence_callback(buffer.data(), 300, nullptr);
  for (size_t i = 0; i < 600; i++) ASSERT_EQ(buffer[i], 0.0f) << i;
  EXPECT_EQ(buffer[600], 0.7f);
}

TEST(AudioCallbacks, TheWriterAppendsLittleEndianStereoAndIgnoresAMissingFile) {
  ASSERT_TRUE(al_init());
  q7f_test::TempDir dir;
  std::string name = dir.file("audio.raw");
  // With no output file, the writer must quietly do nothing. The file is therefore opened only
  // afterwards, and the first call adds no bytes to it.
  avc_audio_output_file = nullptr;
  float first[] = {1.0f, -1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN()};
  avc_audio_mixer_callback(first, 2, nullptr);

  avc_audio_output_file = al_fopen(name.c_str(), "wb");
  ASSERT_NE(avc_audio_output_file, nullptr);
  avc_audio_mixer_callback(first, 2, nullptr);
  // More values than one conversion chunk holds.
  std::vector<float> long_buffer(2 * 1500, -0.5f);
  long_buffer.back() = 0.25f;
  // 1500 pairs at 2 bytes per value is 6000 bytes. With the second call's 8 bytes for 2 pairs,
  // that gives the 8006-byte file checked below.
  avc_audio_mixer_callback(long_buffer.data(), 1500, nullptr);
  ASSERT_TRUE(al_fclose(avc_audio_output_file));
  avc_audio_output_file = nullptr;

  std::string bytes = q7f_test::read_file(name);
  ASSERT_EQ(bytes.size(), 8u + 6000u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\xFF\x7F\x00\x80\x00\x40\x00\x00", 8));
  // The first value of the long buffer follows straight after the short call's 8 bytes, and its
  // last value is the file's last two bytes. Each sample is written as low byte then high byte.
  EXPECT_EQ(bytes.substr(8, 2), std::string("\x00\xC0", 2));
  EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\x00\x20", 2));
}

// A run of a given number of ticks whose frames are coloured by tick.
struct SyntheticRun {
  // The number of ticks that run_tick reports as running. The run ends on the tick after the last
  // one.
  int length = 0;
  ALLEGRO_SAMPLE *beep = nullptr;  // played at the first tick when set
  int ticks = 0;
  // Counts every call to start_run over a whole capture, including a failing start. The tests use
  // it to see how often the run was played.
  int starts = 0;
  int failing_start = 0;  // the start that fails, 0 for none
  int signal_start = 0;   // the start during whose run a signal comes at tick 3, 0 for none
  int signal = SIGTERM;
  // Handed over from SoundCopy's fixture so the write end of the copy's standard input is closed
  // mid-run. It is reset to -1 once closed, so it is closed only once.
  int hang_up = -1;  // a descriptor closed at tick 3, -1 for none
};

// A run can start several times in one capture, so each start resets the tick count. Since starts
// is at least 1 after the increment, a failing_start of 0 never matches.
bool start_run(void *data) {
  auto *run = static_cast<SyntheticRun *>(data);
  run->ticks = 0;
  return ++run->starts != run->failing_start;
}

bool run_tick(void *data) {
  auto *run = static_cast<SyntheticRun *>(data);
  // A signal raised here comes while the capture is inside its tick loop. The capture must catch
  // it to report a stop, since an uncaught SIGTERM or SIGINT would end the test process.
  if (run->signal_start != 0 && run->signal_start == run->starts && run->ticks == 3) raise(run->signal);
  if (run->hang_up >= 0 && run->ticks == 3) close(std::exchange(run->hang_up, -1));
  if (run->beep && run->ticks == 0) al_play_sample(run->beep, 1, 0, 1, ALLEGRO_PLAYMODE_ONCE, nullptr);
  // Compares before incrementing: with length 13 it returns true for ticks 0 to 12 and false on
  // the 14th call. Frames drawn after it therefore see ticks already advanced.
  return run->ticks++ < run->length;
}

// The red channel steps by 8 a tick and wraps every 32 ticks. Green and blue stay fixed, so a
// frame's tick can be read back from its red value.
ALLEGRO_COLOR tick_colour(int tick) { return al_map_rgb(tick * 8 % 256, 100, 50); }

// Draws the count run_tick has just advanced. The 13th frame of a 13-tick run is red 104, as the
// frame-pass test expects.
void draw_tick(void *data) { al_clear_to_color(tick_colour(static_cast<SyntheticRun *>(data)->ticks)); }

// The framework with sound, and every temporary file of the capture in a
// private temporary folder, which must be empty after each test.
class Capture : public q7f_test::FrameworkTest {
 protected:
  void SetUp() override {
    // PATH is saved before any test changes it. Every fake encoder is then put in front of this
    // original value, and TearDown puts it back.
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    // TMPDIR points the capture's temporary folder into temp_. It is set before the framework
    // starts, which lets each test check that nothing was left there.
    setenv("TMPDIR", temp_.path().c_str(), 1);
    FrameworkTest::SetUp();
  }
  void TearDown() override {
    // Clears any copy command a test set, so later tests record their sound without a fake copy.
    avc_sound_process.clear();
    FrameworkTest::TearDown();
    setenv("PATH", saved_path_.c_str(), 1);
    unsetenv("TMPDIR");
  }
  unsigned flags() const override { return q7f_test::WINDOWED_FLAGS | Q7F_USE_SOUND; }

  bool temp_folder_is_empty() const { return fs::is_empty(temp_.path()); }
  // Puts a fake ffmpeg first on the PATH that runs the given shell lines.
  void fake_encoder(const std::string &lines) {
    // The script is rewritten for each call and PATH is rebuilt from the saved value, so repeated
    // fakes in one test replace each other rather than piling up on the PATH.
    std::string program = fakes_.file("ffmpeg");
    ASSERT_TRUE(q7f_test::write_file(program, "#!/bin/sh\n" + lines + "\n"));
    chmod(program.c_str(), 0755);
    setenv("PATH", (fakes_.path() + ":" + saved_path_).c_str(), 1);
  }
  bool capture(SyntheticRun *run, const std::string &output) {
    // Captures at 60 frames per second into output with the synthetic run's callbacks. Whether the
    // whole capture succeeded is returned.
    return avc_start_capture(q7f_display, output.c_str(), start_run, run_tick, draw_tick, 60, 0, run);
  }

  q7f_test::TempDir temp_, fakes_, out_;
  std::string saved_path_;
};

TEST_F(Capture, TheFramePassEncodesEveryTickOfTheDisplayWithoutWritingFrameFiles) {
  SyntheticRun run{.length = 13};
  // A frame pass alone: 13 ticks give 13 frames, all piped to the encoder. Only the video file may
  // appear in the temporary folder.
  ASSERT_TRUE(avc_capture_video(q7f_display, run_tick, draw_tick, 60, &run));
  EXPECT_EQ(avc_frame_counter, 13);
  std::string folder = avc_temp_folder();
  EXPECT_EQ(fs::path(folder).parent_path(), fs::path(temp_.path()));
  // The temporary folder sits inside TMPDIR, and only its owner may read, write or enter it.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{AVC_VIDEO_FILE});
  std::string video = folder + "/" + AVC_VIDEO_FILE;
  q7f_test::VideoInfo info = q7f_test::probe_video(video);
  EXPECT_EQ(info.frames, 13);
  // Odd widths are padded up to the next even number, for example 33 becomes 34; even widths stay
  // as they are.
  EXPECT_EQ(info.width, (al_get_display_width(q7f_display) + 1) / 2 * 2);
  // The last frame, coloured by its tick, survives the encoder nearly as is.
  ASSERT_TRUE(q7f_test::extract_frame(video, 12, fakes_.file("last.png")));
  ALLEGRO_BITMAP *last = al_load_bitmap(fakes_.file("last.png").c_str());
  ASSERT_NE(last, nullptr);
  unsigned char r, g, b;
  al_unmap_rgb(al_get_pixel(last, 5, 5), &r, &g, &b);
  al_destroy_bitmap(last);
  // A tolerance of 3 allows for the encoder's loss. 13 * 8 is the red of the last frame, drawn
  // after the 13th tick.
  EXPECT_NEAR(r, 13 * 8, 3);
  EXPECT_NEAR(g, 100, 3);
  avc_cleanup_temp_files();
  EXPECT_FALSE(fs::exists(folder));
}

TEST(CaptureProgress, CaptionsAndTerminalLinesSayHowFarAPassHasGot) {
  struct Case {
    AVC_PROGRESS progress;
    const char *caption, *line;
  };
  // The first case is 1234 of 3600 frames after 20 seconds. That is 34%, about 61.7 frames per
  // second shown as 62, and 0:39 left. Sound is shown as time at the frame rate, so 720 of 3600
  // frames at 60 reads 0:12 / 1:00.
  const Case cases[] = {
      {{AVC_PASS::FRAMES, 1234, 3600, 60, 20.0}, "Rendering 1234 / 3600 frames",
       "Rendering 1234 / 3600 frames   34%  62 frames/s  0:39 left"},
      {{AVC_PASS::FRAMES, 0, 3600, 60, 0.0}, "Rendering 0 / 3600 frames", "Rendering 0 / 3600 frames    0%"},
      {{AVC_PASS::FRAMES, 50, 0, 60, 2.0}, "Rendering 50 frames", "Rendering 50 frames  25 frames/s"},
      {{AVC_PASS::SOUND, 720, 3600, 60, 12.0}, "Recording sound 0:12 / 1:00",
       "Recording sound 0:12 / 1:00   20%  0:48 left"},
      {{AVC_PASS::SOUND, 3600, 3600, 60, 60.0}, "Recording sound 1:00 / 1:00", "Recording sound 1:00 / 1:00  100%"},
      {{AVC_PASS::SOUND, 4000, 0, 0, 1.0}, "Recording sound 66:40", "Recording sound 66:40"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(avc_progress_caption(c.progress), c.caption);
    EXPECT_EQ(avc_progress_line(c.progress), c.line);
  }
}

// draw_caption's user data is unused, so the font it draws with lives here. The progress-screen
// test creates and destroys it around its cases.
ALLEGRO_FONT *caption_font = nullptr;

void draw_caption(const char *caption, float x, float y, void *) {
  al_draw_text(caption_font, al_map_rgb(255, 255, 255), x, y, ALLEGRO_ALIGN_CENTRE, caption);
}

// What the window shows while a capture runs: the last frame (black before
// there is one) under a dark strip with the bar and the caption.
TEST_F(Capture, TheProgressScreenShowsTheFrameTheBarAndTheCaption) {
  struct Case {
    const char *reference;
    AVC_PROGRESS progress;
    bool with_frame;
  };
  const Case cases[] = {
      {"capture_progress_frames", {AVC_PASS::FRAMES, 1234, 3600, 60, 20.5}, true},
      {"capture_progress_sound", {AVC_PASS::SOUND, 720, 3600, 60, 12.0}, false},
  };
  caption_font = al_create_builtin_font();
  ASSERT_NE(caption_font, nullptr);
  // Hooks the capture's caption drawing to the built-in font. It is reset to null at the end, so
  // no later draw uses the destroyed font.
  avc_caption_proc = draw_caption;
  const int width = al_get_display_width(q7f_display), height = al_get_display_height(q7f_display);
  q7f_test::Canvas frame(width, height);
  al_clear_to_color(tick_colour(9));
  // Six coloured bars on a tick colour, so a reference image shows where the frame lies under the
  // strip.
  for (int i = 0; i < 6; i++) {
    al_draw_filled_rectangle(i * width / 6.0f, height / 4.0f, (i + 0.5f) * width / 6.0f, height * 0.95f,
                             al_map_rgb(40 * i, 200 - 30 * i, 90));
  }
  // The backbuffer is read back as the target, the way the game reads it.
  al_set_target_backbuffer(q7f_display);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reference);
    // The sound case passes no frame, so its reference shows the black the screen draws before any
    // frame exists.
    avc_draw_progress(q7f_display, c.with_frame ? frame.bitmap() : nullptr, c.progress);
    EXPECT_TRUE(q7f_test::matches_reference(al_get_backbuffer(q7f_display), c.reference, q7f_test::LINE_ART_TOLERANCE));
  }
  avc_caption_proc = nullptr;
  al_destroy_font(caption_font);
  caption_font = nullptr;
}

TEST_F(Capture, AWholeCaptureIsH264AndMp3AtTheFrameRateWithOddSizesPadded) {
  ASSERT_TRUE(avc_encoder_available());
  // 33 by 17 makes both sides odd, so the output must come out padded to 34 by 18.
  al_resize_display(q7f_display, 33, 17);
  SyntheticRun run{.length = 30};
  std::string output = out_.file("video.mp4");
  ASSERT_TRUE(capture(&run, output));
  // Two starts: without a sound copy, the capture plays the run once for the frames and once more
  // for its sound.
  EXPECT_EQ(run.starts, 2);
  EXPECT_TRUE(temp_folder_is_empty());
  q7f_test::VideoInfo video = q7f_test::probe_video(output);
  ASSERT_TRUE(video.read);
  EXPECT_EQ(video.video_codec, "h264");
  EXPECT_EQ(video.pixel_format, "yuv420p");
  EXPECT_EQ(video.frame_rate, "60/1");
  EXPECT_EQ(video.width, 34);
  EXPECT_EQ(video.height, 18);
  EXPECT_EQ(video.frames, 30);
  // 30 frames at 60 per second is half a second. The sound is allowed a wider margin than the
  // pictures.
  EXPECT_NEAR(video.duration, 0.5, 0.02);
  EXPECT_EQ(video.audio_codec, "mp3");
  EXPECT_EQ(video.channels, 2);
  EXPECT_NEAR(video.audio_duration, 0.5, 0.2);
}

TEST_F(Capture, TheAudioPassWritesWhatTheMixerPlaysAtTheFrameRate) {
  ASSERT_TRUE(q7f_test::write_wav(fakes_.file("beep.wav"), 0.2));
  ALLEGRO_SAMPLE *beep = al_load_sample(fakes_.file("beep.wav").c_str());
  ASSERT_NE(beep, nullptr);
  SyntheticRun run{.length = 30, .beep = beep};
  double start = al_get_time();
  // The audio pass runs the 30 ticks paced in real time, so it takes about half a second of wall
  // clock.
  ASSERT_TRUE(avc_capture_audio(run_tick, 60, &run));
  double seconds = al_get_time() - start;
  al_stop_samples();
  al_destroy_sample(beep);
  EXPECT_NEAR(seconds, 0.5, 0.25);
  EXPECT_EQ(avc_audio_frequency, static_cast<int>(al_get_mixer_frequency(al_get_default_mixer())));
  std::string sound = q7f_test::read_file(std::string(avc_temp_folder()) + "/avc_audio.raw");
  // Stereo 16-bit sound is 4 bytes per sample frame. More than a quarter of a second's worth is
  // required of the half-second run.
  size_t bytes_per_second = static_cast<size_t>(avc_audio_frequency) * 4;
  EXPECT_GT(sound.size(), bytes_per_second / 4);
  // Some byte must be non-zero, proving the beep reached the file rather than silence.
  EXPECT_NE(sound.find_first_not_of('\0'), std::string::npos);
  avc_cleanup_temp_files();
  EXPECT_TRUE(temp_folder_is_empty());
}

TEST_F(Capture, EveryFailureOrStopLeavesNoFileBehindAndTheSoundOn) {
  struct Case {
    const char *name;
    // The counts of starts below show where each failure stops the capture. A missing encoder or a
    // frame rate of 0 stops it before the run ever starts.
    const char *encoder;  // the fake's shell lines; null: no ffmpeg on the PATH, "": the real one
    SyntheticRun run;
    int fps;
    int starts;
    const char *error;
  };
  // The fake tells the frame pass (which reads its standard input) from the join.
  const Case cases[] = {
      {"no ffmpeg on the PATH", nullptr, {.length = 5}, 60, 0, "not on the PATH"},
      {"ffmpeg refuses at once", "exit 3", {.length = 5}, 60, 1, "ffmpeg ended with status 3"},
      {"ffmpeg is killed", "kill -9 $$", {.length = 5}, 60, 1, "ffmpeg was stopped by signal 9"},
      {"ffmpeg stops reading halfway", "head -c 1000 >/dev/null; exit 1", {.length = 200}, 60, 1,
       "ffmpeg ended with status 1"},
      {"the join fails", "case \"$*\" in *pipe:0*) cat >/dev/null;; *) exit 4;; esac", {.length = 5}, 60, 2,
       "could not join the pictures and the sound (ffmpeg ended with status 4)"},
      // Stopped rather than waited for, the join never leaves its mark.
      {"a signal while joining",
       "case \"$*\" in *pipe:0*) cat >/dev/null;; *) kill -TERM $PPID; sleep 3; touch \"$0.joined\";; esac",
       {.length = 5}, 60, 2, "the capture was stopped."},
      {"the first start fails", "", {.length = 5, .failing_start = 1}, 60, 1, "could not start"},
      {"the second start fails", "", {.length = 5, .failing_start = 2}, 60, 2, "could not start again"},
      {"the run has no ticks", "", {.length = 0}, 60, 1, "no frames"},
      {"SIGTERM during the frame pass", "", {.length = 100, .signal_start = 1}, 60, 1, "the capture was stopped."},
      {"SIGINT during the frame pass", "", {.length = 100, .signal_start = 1, .signal = SIGINT}, 60, 1,
       "the capture was stopped."},
      {"SIGTERM during the sound pass", "", {.length = 100, .signal_start = 2}, 60, 2, "the capture was stopped."},
      {"no frame rate", "", {.length = 5}, 0, 0, "set up wrongly"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // For the null case, PATH is only the fakes folder with its ffmpeg removed, so no ffmpeg can
    // be found.
    if (!c.encoder) {
      fs::remove(fakes_.file("ffmpeg"));
      setenv("PATH", fakes_.path().c_str(), 1);
    } else if (*c.encoder) {
      fake_encoder(c.encoder);
    } else {
      // An empty encoder means the real ffmpeg; the original PATH is put back for the cases that
      // need it.
      setenv("PATH", saved_path_.c_str(), 1);
    }
    SyntheticRun run = c.run;
    EXPECT_FALSE(avc_start_capture(q7f_display, out_.file("video.mp4").c_str(), start_run, run_tick, draw_tick,
                                   c.fps, 0, &run));
    // The fake in the signal case makes its mark three seconds after the stop. A capture that
    // waited for it would leave the marker file, named after the script's own path plus ".joined".
    EXPECT_FALSE(fs::exists(fakes_.file("ffmpeg.joined"))) << "the encoder was waited for, not stopped";
    EXPECT_EQ(run.starts, c.starts);
    EXPECT_NE(std::string(avc_capture_error()).find(c.error), std::string::npos) << avc_capture_error();
    EXPECT_TRUE(temp_folder_is_empty());
    // A failed capture must not leave a partial or empty output file.
    EXPECT_TRUE(fs::is_empty(out_.path())) << "no partial video beside the output";
  }
  setenv("PATH", saved_path_.c_str(), 1);

  // The silence of the frame pass is gone: a sound reaches the output again.
  ASSERT_TRUE(q7f_test::write_wav(fakes_.file("beep.wav"), 0.3));
  ALLEGRO_SAMPLE *beep = al_load_sample(fakes_.file("beep.wav").c_str());
  ASSERT_NE(beep, nullptr);
  // Takes a mark in the shared capture's sound, so only sound played after the failures counts. It
  // shows the frame pass's silence callback was removed even on failure.
  size_t mark = q7f_test::audio_capture()->mark();
  ASSERT_TRUE(al_play_sample(beep, 1, 0, 1, ALLEGRO_PLAYMODE_ONCE, nullptr));
  EXPECT_TRUE(q7f_test::audio_capture()->wait_for_sound(mark));
  al_stop_samples();
  al_destroy_sample(beep);
}

// A stand-in for the copy of the program: shell lines run with the capture
// folder as $1, which note the copy's process in "copy.pid" beside it.
std::vector<std::string> fake_copy(const q7f_test::TempDir &fakes, const std::string &lines) {
  std::string program = fakes.file("copy");
  // The script first writes its own process ID to "copy.pid" and then runs the given lines. Tests
  // can then check that the copy is no longer running.
  EXPECT_TRUE(q7f_test::write_file(program, "#!/bin/sh\necho $$ > " + fakes.file("copy.pid") + "\n" + lines + "\n"));
  chmod(program.c_str(), 0755);
  // A one-element command: the script's path, assigned as the capture's sound process.
  return {program};
}

// Half a second of sound at 22.05 kHz, a rate the mixer does not use, and
// that rate, as the copy leaves them once it has found the display's size.
constexpr const char *WRITES_HALF_A_SECOND =
    "test -s \"$1/avc_display.size\" || exit 5\n"
    "head -c 44100 /dev/zero | tr '\\0' '\\177' > \"$1/avc_audio.raw\"\n"
    "echo 22050 > \"$1/avc_audio.rate\"";

// A copy records the sound, so the capture plays the run only once. The sound and its rate in the
// video come from the copy's files.
TEST_F(Capture, ACopyOfTheProgramRecordsTheSoundWhileTheFramesRender) {
  ASSERT_TRUE(avc_encoder_available());
  avc_sound_process = fake_copy(fakes_, WRITES_HALF_A_SECOND);
  SyntheticRun run{.length = 30};
  std::string output = out_.file("video.mp4");
  ASSERT_TRUE(capture(&run, output)) << avc_capture_error();
  EXPECT_EQ(run.starts, 1) << "the run is not played again for its sound";
  EXPECT_TRUE(temp_folder_is_empty());
  q7f_test::VideoInfo video = q7f_test::probe_video(output);
  EXPECT_EQ(video.frames, 30);
  EXPECT_EQ(video.audio_codec, "mp3");
  // 44100 bytes at 22050 Hz in stereo 16-bit is 22050 * 4 = 88200 bytes a second, so half a
  // second. The expected duration below is 0.5 for that reason.
  EXPECT_EQ(video.audio_rate, 22050) << "the copy's sound at the copy's rate";
  EXPECT_NEAR(video.audio_duration, 0.5, 0.2);
}

TEST_F(Capture, ACopyThatFailsLeavesTheSoundToTheCaptureItself) {
  struct Case {
    const char *name;
    const char *lines;  // null: a program that does not exist
    const char *logged;  // why the capture's log says it fell back
  };
  const Case cases[] = {
      {"it cannot start", nullptr, "could not start"},
      {"it ends with a failure", "echo 'no sound device' >&2; echo >&2; exit 3",
       "the sound pass ended with status 3 (no sound device)"},
      {"it is killed", "kill -9 $$", "the sound pass was stopped by signal 9."},
      {"it ends without saying its rate", "head -c 1000 /dev/zero > \"$1/avc_audio.raw\"", "left no sound"},
      {"it leaves a rate that is no number",
       "head -c 1000 /dev/zero > \"$1/avc_audio.raw\"; echo fast > \"$1/avc_audio.rate\"", "left no sound"},
      // Its sound stops growing: it is stopped ten seconds after the frames,
      // long before it would give its rate.
      {"it gets stuck",
       "trap 'kill $!; exit 1' TERM\nhead -c 1000 /dev/zero > \"$1/avc_audio.raw\"\nsleep 60 & wait\n"
       "echo 44100 > \"$1/avc_audio.rate\"",
       "its sound stopped growing"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A path to a file that does not exist, so starting the copy itself fails.
    avc_sound_process = c.lines ? fake_copy(fakes_, c.lines) : std::vector<std::string>{fakes_.file("missing")};
    SyntheticRun run{.length = 30};
    std::string output = out_.file(std::string(c.name) + ".mp4");
    // The fallback's reason is written to standard output. That output is captured for each case
    // and searched for the logged text.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(capture(&run, output)) << avc_capture_error();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_STREQ(avc_capture_error(), "") << "a capture that succeeds has no failure to report";
    EXPECT_EQ(run.starts, 2) << "the run played again for its sound";
    // After falling back, the sound comes from the capture's own second run, at the mixer's
    // frequency.
    EXPECT_EQ(q7f_test::probe_video(output).audio_rate,
              static_cast<int>(al_get_mixer_frequency(al_get_default_mixer())));
    EXPECT_TRUE(temp_folder_is_empty());
  }
}

TEST_F(Capture, AStoppedCaptureStopsTheCopyRecordingItsSound) {
  // Asked to stop, the copy leaves its mark; else it would run on for 30 s.
  avc_sound_process = fake_copy(fakes_, "trap 'touch " + fakes_.file("copy.stopped") + "; kill $!; exit 1' TERM\n"
                                        "sleep 30 & wait");
  // The signal comes at tick 3 of the first start. The copy is then still sleeping and must be
  // stopped, not waited for.
  SyntheticRun run{.length = 100, .signal_start = 1};
  EXPECT_FALSE(capture(&run, out_.file("video.mp4")));
  EXPECT_STREQ(avc_capture_error(), "the capture was stopped.");
  EXPECT_TRUE(fs::exists(fakes_.file("copy.stopped")));
  pid_t copy = std::atoi(q7f_test::read_file(fakes_.file("copy.pid")).c_str());
  ASSERT_GT(copy, 0);
  // Signal 0 only tests whether the process exists. A failing kill means the copy has ended.
  EXPECT_NE(kill(copy, 0), 0) << "no copy is left running";
  EXPECT_TRUE(temp_folder_is_empty());
  EXPECT_TRUE(fs::is_empty(out_.path()));
}

// The copy's side: the capture holds the other end of its standard input.
class SoundCopy : public Capture {
 protected:
  void SetUp() override {
    Capture::SetUp();
    // A pipe stands in for the capture. Its read end becomes this process's standard input, and
    // the original standard input is saved to be put back in TearDown.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    saved_input_ = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    // The write end stays open for the test. Closing it gives the copy end-of-file, which is how
    // it learns the capture has gone.
    capture_end_ = ends[1];
  }
  void TearDown() override {
    // Closed only if a test did not hand it to the run.
    if (capture_end_ >= 0) close(capture_end_);
    dup2(saved_input_, STDIN_FILENO);
    close(saved_input_);
    Capture::TearDown();
  }
  bool size_noted(int width, int height) {
    // Writes the size as width, a space and height, into the file the copy checks against its own
    // display.
    return q7f_test::write_file(folder_.file(AVC_DISPLAY_SIZE_FILE),
                                std::to_string(width) + " " + std::to_string(height) + "\n");
  }

  q7f_test::TempDir folder_;
  int saved_input_ = -1, capture_end_ = -1;
};

TEST_F(SoundCopy, RecordsTheRunsSoundAndItsRateIntoTheCapturesFolderAndLeavesItThere) {
  ASSERT_TRUE(size_noted(al_get_display_width(q7f_display), al_get_display_height(q7f_display)));
  SyntheticRun run{.length = 30};
  ASSERT_TRUE(avc_record_sound(folder_.path().c_str(), start_run, run_tick, 60, &run)) << avc_capture_error();
  EXPECT_EQ(run.starts, 1);
  int rate = static_cast<int>(al_get_mixer_frequency(al_get_default_mixer()));
  EXPECT_EQ(std::atoi(q7f_test::read_file(folder_.file(AVC_AUDIO_RATE_FILE)).c_str()), rate);
  size_t bytes = q7f_test::read_file(folder_.file(AVC_AUDIO_FILE)).size();
  // rate * 4 / 4 is a quarter second of stereo 16-bit sound, half of what the 30-tick run plays.
  EXPECT_GT(bytes, static_cast<size_t>(rate) * 4 / 4) << "about half a second of stereo 16-bit sound";
  // The copy writes into the folder it is given and creates no temporary folder under TMPDIR.
  EXPECT_TRUE(temp_folder_is_empty()) << "the copy makes no folder of its own";
}

TEST_F(SoundCopy, RefusesAWindowOfAnotherSizeAndStopsWhenTheCaptureGoes) {
  int width = al_get_display_width(q7f_display), height = al_get_display_height(q7f_display);
  struct Case {
    const char *name;
    int width, height;
    bool capture_goes;
    const char *error;
  };
  const Case cases[] = {
      {"another width", width + 1, height, false, "size"},
      {"another height", width, height - 1, false, "size"},
      {"the capture goes at tick 3", width, height, true, "the capture was stopped."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(size_noted(c.width, c.height));
    // std::exchange moves the write end into the run and leaves the fixture holding -1, so
    // TearDown does not close it a second time.
    SyntheticRun run{.length = 120, .hang_up = c.capture_goes ? std::exchange(capture_end_, -1) : -1};
    EXPECT_FALSE(avc_record_sound(folder_.path().c_str(), start_run, run_tick, 60, &run));
    EXPECT_NE(std::string(avc_capture_error()).find(c.error), std::string::npos) << avc_capture_error();
    // A copy that stops early must leave no rate file, or the capture would take its partial
    // sound.
    EXPECT_FALSE(fs::exists(folder_.file(AVC_AUDIO_RATE_FILE)));
    // Fewer than 10 of the 120 ticks: a wrong size is refused before the run gets far, and a
    // hang-up at tick 3 stops it soon after.
    EXPECT_LT(run.ticks, 10);
  }
}

}  // namespace
