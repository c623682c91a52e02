// The capture module: the sample conversion, both mixer callbacks, the frame
// pass with its files, and whole captures of a small synthetic run checked
// with ffprobe, with every way a capture can fail leaving nothing behind.
#include "avc/avc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <allegro5/allegro_audio.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "avc/encoder.h"
#include "q7f/q7f.h"
#include "support/audio.h"
#include "support/framework.h"
#include "support/video.h"

namespace fs = std::filesystem;

namespace {

const auto *const capture_environment = testing::AddGlobalTestEnvironment(new q7f_test::AudioCaptureEnvironment);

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
  std::vector<float> buffer(2 * 300 + 1, 0.7f);
  avc_audio_mixer_silence_callback(buffer.data(), 300, nullptr);
  for (size_t i = 0; i < 600; i++) ASSERT_EQ(buffer[i], 0.0f) << i;
  EXPECT_EQ(buffer[600], 0.7f);
}

TEST(AudioCallbacks, TheWriterAppendsLittleEndianStereoAndIgnoresAMissingFile) {
  ASSERT_TRUE(al_init());
  q7f_test::TempDir dir;
  std::string name = dir.file("audio.raw");
  avc_audio_output_file = nullptr;
  float first[] = {1.0f, -1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN()};
  avc_audio_mixer_callback(first, 2, nullptr);

  avc_audio_output_file = al_fopen(name.c_str(), "wb");
  ASSERT_NE(avc_audio_output_file, nullptr);
  avc_audio_mixer_callback(first, 2, nullptr);
  // More values than one conversion chunk holds.
  std::vector<float> long_buffer(2 * 1500, -0.5f);
  long_buffer.back() = 0.25f;
  avc_audio_mixer_callback(long_buffer.data(), 1500, nullptr);
  ASSERT_TRUE(al_fclose(avc_audio_output_file));
  avc_audio_output_file = nullptr;

  std::string bytes = q7f_test::read_file(name);
  ASSERT_EQ(bytes.size(), 8u + 6000u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\xFF\x7F\x00\x80\x00\x40\x00\x00", 8));
  EXPECT_EQ(bytes.substr(8, 2), std::string("\x00\xC0", 2));
  EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\x00\x20", 2));
}

// A run of a given number of ticks whose frames are coloured by tick.
struct SyntheticRun {
  int length = 0;
  ALLEGRO_SAMPLE *beep = nullptr;  // played at the first tick when set
  int ticks = 0;
  int starts = 0;
  int failing_start = 0;  // the start that fails, 0 for none
  bool remove_folder_at_tick_3 = false;
};

bool start_run(void *data) {
  auto *run = static_cast<SyntheticRun *>(data);
  run->ticks = 0;
  return ++run->starts != run->failing_start;
}

bool run_tick(void *data) {
  auto *run = static_cast<SyntheticRun *>(data);
  if (run->remove_folder_at_tick_3 && run->ticks == 3) fs::remove_all(avc_temp_folder());
  if (run->beep && run->ticks == 0) al_play_sample(run->beep, 1, 0, 1, ALLEGRO_PLAYMODE_ONCE, nullptr);
  return run->ticks++ < run->length;
}

ALLEGRO_COLOR tick_colour(int tick) { return al_map_rgb(tick * 8 % 256, 100, 50); }

void draw_tick(void *data) { al_clear_to_color(tick_colour(static_cast<SyntheticRun *>(data)->ticks)); }

// The framework with sound, and every temporary file of the capture in a
// private temporary folder, which must be empty after each test.
class Capture : public q7f_test::FrameworkTest {
 protected:
  void SetUp() override {
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("TMPDIR", temp_.path().c_str(), 1);
    FrameworkTest::SetUp();
  }
  void TearDown() override {
    FrameworkTest::TearDown();
    setenv("PATH", saved_path_.c_str(), 1);
    unsetenv("TMPDIR");
  }
  unsigned flags() const override { return q7f_test::WINDOWED_FLAGS | Q7F_USE_SOUND; }

  bool temp_folder_is_empty() const { return fs::is_empty(temp_.path()); }
  // Puts a fake ffmpeg first on the PATH that runs the given shell lines.
  void fake_encoder(const std::string &lines) {
    std::string program = fakes_.file("ffmpeg");
    ASSERT_TRUE(q7f_test::write_file(program, "#!/bin/sh\n" + lines + "\n"));
    chmod(program.c_str(), 0755);
    setenv("PATH", (fakes_.path() + ":" + saved_path_).c_str(), 1);
  }
  bool capture(SyntheticRun *run, const std::string &output) {
    return avc_start_capture(q7f_display, output.c_str(), start_run, run_tick, draw_tick, 60, 0, run);
  }

  q7f_test::TempDir temp_, fakes_, out_;
  std::string saved_path_;
};

TEST_F(Capture, TheFramePassSavesEveryTickAsANumberedImageOfTheDisplay) {
  SyntheticRun run{.length = 13};
  ASSERT_TRUE(avc_capture_video(q7f_display, run_tick, draw_tick, &run));
  EXPECT_EQ(avc_frame_counter, 13);
  std::string folder = avc_temp_folder();
  EXPECT_EQ(fs::path(folder).parent_path(), fs::path(temp_.path()));
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  ALLEGRO_BITMAP *last = al_load_bitmap((folder + "/avc_0000012.png").c_str());
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(al_get_bitmap_width(last), al_get_display_width(q7f_display));
  EXPECT_EQ(al_get_bitmap_height(last), al_get_display_height(q7f_display));
  unsigned char r, g, b;
  al_unmap_rgb(al_get_pixel(last, 5, 5), &r, &g, &b);
  EXPECT_EQ(r, 13 * 8);
  al_destroy_bitmap(last);
  EXPECT_FALSE(fs::exists(folder + "/avc_0000013.png"));
  avc_cleanup_temp_files();
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(Capture, AWholeCaptureIsH264AndMp3AtTheFrameRateWithOddSizesPadded) {
  ASSERT_TRUE(avc_encoder_available());
  al_resize_display(q7f_display, 33, 17);
  SyntheticRun run{.length = 30};
  std::string output = out_.file("video.mp4");
  ASSERT_TRUE(capture(&run, output));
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
  ASSERT_TRUE(avc_capture_audio(run_tick, 60, &run));
  double seconds = al_get_time() - start;
  al_stop_samples();
  al_destroy_sample(beep);
  EXPECT_NEAR(seconds, 0.5, 0.25);
  EXPECT_EQ(avc_audio_frequency, static_cast<int>(al_get_mixer_frequency(al_get_default_mixer())));
  std::string sound = q7f_test::read_file(std::string(avc_temp_folder()) + "/avc_audio.raw");
  size_t bytes_per_second = static_cast<size_t>(avc_audio_frequency) * 4;
  EXPECT_GT(sound.size(), bytes_per_second / 4);
  EXPECT_NE(sound.find_first_not_of('\0'), std::string::npos);
  avc_cleanup_temp_files();
  EXPECT_TRUE(temp_folder_is_empty());
}

TEST_F(Capture, EveryFailureLeavesNoTemporaryFileAndTheSoundOn) {
  struct Case {
    const char *name;
    const char *encoder;  // the fake's shell lines; null: no ffmpeg on the PATH
    SyntheticRun run;
    int fps;
    int starts;
    bool encoder_runs;
    const char *line;
  };
  const Case cases[] = {
      {"no ffmpeg on the PATH", nullptr, {.length = 5}, 60, 0, false, "not on the PATH"},
      {"ffmpeg ends with status 3", "exit 3", {.length = 5}, 60, 2, true, "Error code: 3"},
      {"ffmpeg is killed", "kill -9 $$", {.length = 5}, 60, 2, true, "Error code: 137"},
      {"the first start fails", "exit 0", {.length = 5, .failing_start = 1}, 60, 1, false, ""},
      {"the second start fails", "exit 0", {.length = 5, .failing_start = 2}, 60, 2, false, ""},
      {"the run has no ticks", "exit 0", {.length = 0}, 60, 1, false, "no frames"},
      {"a frame cannot be saved", "exit 0", {.length = 10, .remove_folder_at_tick_3 = true}, 60, 1, false,
       "Could not save frame 3"},
      {"no frame rate", "exit 0", {.length = 5}, 0, 0, false, ""},
  };
  std::string marker = fakes_.file("encoder-ran");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(marker);
    if (c.encoder) {
      fake_encoder("touch '" + marker + "'\n" + c.encoder);
    } else {
      fs::remove(fakes_.file("ffmpeg"));
      setenv("PATH", fakes_.path().c_str(), 1);
    }
    SyntheticRun run = c.run;
    testing::internal::CaptureStdout();
    bool captured = avc_start_capture(q7f_display, out_.file("video.mp4").c_str(), start_run, run_tick, draw_tick,
                                      c.fps, 0, &run);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(captured);
    EXPECT_EQ(run.starts, c.starts);
    EXPECT_EQ(fs::exists(marker), c.encoder_runs);
    EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
    EXPECT_TRUE(temp_folder_is_empty());
  }
  setenv("PATH", saved_path_.c_str(), 1);

  // The silence of the frame pass is gone: a sound reaches the output again.
  ASSERT_TRUE(q7f_test::write_wav(fakes_.file("beep.wav"), 0.3));
  ALLEGRO_SAMPLE *beep = al_load_sample(fakes_.file("beep.wav").c_str());
  ASSERT_NE(beep, nullptr);
  size_t mark = q7f_test::audio_capture()->mark();
  ASSERT_TRUE(al_play_sample(beep, 1, 0, 1, ALLEGRO_PLAYMODE_ONCE, nullptr));
  EXPECT_TRUE(q7f_test::audio_capture()->wait_for_sound(mark));
  al_stop_samples();
  al_destroy_sample(beep);
}

}  // namespace
