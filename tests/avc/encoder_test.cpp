// The capture's encoder: its argument vector and finding ffmpeg on the PATH.
#include "avc/encoder.h"

#include <allegro5/allegro.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "avc/avc.h"
#include "support/framework.h"
#include "support/video.h"

namespace {

using Arguments = std::vector<std::string>;

TEST(EncoderArguments, JoinFramesAndSoundIntoH264AndMp3WithOddSizesPadded) {
  struct Case {
    const char *name;
    std::string folder;
    int frequency;
    std::string output;
    Arguments expected;
  };
  const Arguments video_out = {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-vcodec", "libx264", "-pix_fmt", "yuv420p"};
  auto join = [](std::initializer_list<Arguments> parts) {
    Arguments all;
    for (const Arguments &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const Arguments head = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-r", "60", "-f", "image2", "-i"};
  const Case cases[] = {
      {"with sound",
       "/tmp/avc_ab12CD",
       44100,
       "/home/p/Videos/Marblo/myvideo.mp4",
       join({head,
             {"/tmp/avc_ab12CD/avc_%07d.png", "-f", "s16le", "-ar", "44100", "-ac", "2", "-i",
              "file:/tmp/avc_ab12CD/avc_audio.raw"},
             video_out,
             {"-af", "apad", "-shortest", "-acodec", "mp3", "file:/home/p/Videos/Marblo/myvideo.mp4"}})},
      {"without sound", "/tmp/avc_x", 0, "/v/a.mp4",
       join({head, {"/tmp/avc_x/avc_%07d.png"}, video_out, {"file:/v/a.mp4"}})},
      {"with a percent sign, spaces and quotes in the names", "/tmp/100% 'x'/avc_q", 0, "/v/$(rm -rf ~) \"a\".mp4",
       join({head, {"/tmp/100%% 'x'/avc_q/avc_%07d.png"}, video_out, {"file:/v/$(rm -rf ~) \"a\".mp4"}})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(avc_encoder_arguments(c.folder, 60, c.frequency, c.output), c.expected);
  }
}

// The sound pass follows the mixer's clock, so its file is a little shorter
// or longer than the frames; the video's sound track must last exactly as
// long as its pictures either way, or players drift apart at the end.
TEST(EncoderOutput, TheSoundTrackLastsAsLongAsThePictures) {
  struct Case {
    const char *name;
    double sound_seconds;
  };
  constexpr Case cases[] = {{"sound shorter than the pictures", 0.1}, {"sound longer than the pictures", 2.0}};
  constexpr int FRAMES = 30, FPS = 60, RATE = 44100;
  ASSERT_TRUE(al_init());
  q7f_test::TempDir temp, out;
  setenv("TMPDIR", temp.path().c_str(), 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = avc_temp_folder();
    ASSERT_FALSE(folder.empty());
    ASSERT_EQ(q7f_test::run_program({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                     "testsrc=size=64x48:rate=60", "-frames:v", std::to_string(FRAMES),
                                     folder + "/avc_%07d.png"}),
              0);
    // A steady tone, 16-bit stereo, as the mixer callback writes it.
    std::string sound;
    for (int i = 0; i < static_cast<int>(c.sound_seconds * RATE); i++) {
      char value = (i / 50) % 2 ? 0x20 : -0x20;
      sound += {0, value, 0, value};
    }
    ASSERT_TRUE(q7f_test::write_file(folder + "/avc_audio.raw", sound));
    avc_audio_frequency = RATE;
    std::string output = out.file("video.mp4");
    ASSERT_TRUE(avc_encode_video(output.c_str(), FPS));
    avc_cleanup_temp_files();
    q7f_test::VideoInfo video = q7f_test::probe_video(output);
    ASSERT_TRUE(video.read);
    EXPECT_EQ(video.frames, FRAMES);
    // One MP3 frame (1,152 samples, 26 ms) of slack for the encoder's blocks.
    EXPECT_NEAR(video.audio_duration, video.duration, 0.03);
  }
  unsetenv("TMPDIR");
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST(EncoderSearch, FindsOnlyAnExecutableFileOnThePath) {
  std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  q7f_test::TempDir empty, folder_named_ffmpeg, not_executable, executable;
  std::filesystem::create_directory(folder_named_ffmpeg.file("ffmpeg"));
  ASSERT_TRUE(q7f_test::write_file(not_executable.file("ffmpeg"), "#!/bin/sh\n"));
  chmod(not_executable.file("ffmpeg").c_str(), 0644);
  ASSERT_TRUE(q7f_test::write_file(executable.file("ffmpeg"), "#!/bin/sh\n"));
  chmod(executable.file("ffmpeg").c_str(), 0755);
  struct Case {
    std::string path;
    bool found;
  };
  const Case cases[] = {
      {empty.path(), false},
      {folder_named_ffmpeg.path() + ":" + not_executable.path(), false},
      {"", false},
      {empty.path() + "::" + executable.path(), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    setenv("PATH", c.path.c_str(), 1);
    EXPECT_EQ(avc_encoder_available(), c.found);
  }
  setenv("PATH", saved.c_str(), 1);
}

}  // namespace
