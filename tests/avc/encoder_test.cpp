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

// Each case compares the whole built argument vector with the full expected list, so any change in
// a flag, its order or its spelling fails here.
TEST(EncoderArguments, RawFramesFromThePipeAndAJoinWithTheSoundCutToThePictures) {
  struct Case {
    const char *name;
    Arguments arguments, expected;
  };
  // Every command starts with these five words: ffmpeg never reads the terminal, prints only
  // errors and overwrites its output.
  const Arguments head = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
  // Flattens the head and the rest of a case into one vector, in order.
  auto join = [](std::initializer_list<Arguments> parts) {
    Arguments all;
    for (const Arguments &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // The pad filter rounds each odd size up to even, 945x911 to 946x912, as yuv420p needs. The
  // sound case trims and pads to 90 / 60 * 44100 = 66150 samples. A rate of 0 drops the sound
  // input and its map entirely. Paths keep spaces, quotes and $( ) exactly as given behind
  // "file:", with nothing quoted or escaped.
  const Case cases[] = {
      {"the frame pass, odd sizes padded",
       avc_frame_encoder_arguments(945, 911, "bgra", 60, "/tmp/avc_ab12CD/avc_video.mp4"),
       join({head,
             {"-f", "rawvideo", "-pix_fmt", "bgra", "-s", "945x911", "-r", "60", "-i", "pipe:0", "-vf",
              "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt",
              "yuv420p", "-f", "mp4", "file:/tmp/avc_ab12CD/avc_video.mp4"}})},
      {"a join with sound: 90 frames at 60/s are 66150 samples at 44100/s",
       avc_join_arguments("/t/v.mp4", "/t/a.raw", 44100, 90, 60, "/home/p/Videos/Marblo/.myvideo.mp4.x"),
       join({head,
             {"-i", "file:/t/v.mp4", "-f", "s16le", "-ar", "44100", "-ac", "2", "-i", "file:/t/a.raw", "-map", "0:v",
              "-c:v", "copy", "-map", "1:a", "-af", "apad=whole_len=66150,atrim=end_sample=66150", "-c:a", "mp3",
              "-f", "mp4", "file:/home/p/Videos/Marblo/.myvideo.mp4.x"}})},
      {"a join without sound", avc_join_arguments("/t/v.mp4", "/t/a.raw", 0, 90, 60, "/v/a.mp4"),
       join({head, {"-i", "file:/t/v.mp4", "-map", "0:v", "-c:v", "copy", "-f", "mp4", "file:/v/a.mp4"}})},
      {"names with spaces, quotes and a command",
       avc_join_arguments("/tmp/100% 'x'/v.mp4", "/t/a.raw", 0, 1, 60, "/v/$(rm -rf ~) \"a\".mp4"),
       join({head,
             {"-i", "file:/tmp/100% 'x'/v.mp4", "-map", "0:v", "-c:v", "copy", "-f", "mp4",
              "file:/v/$(rm -rf ~) \"a\".mp4"}})},
  };
  for (const Case &c : cases) {
    // Names the case in any failure printed inside the loop.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.arguments, c.expected);
  }
}

// The sound pass follows the mixer's clock, so its file is a little shorter
// or longer than the frames; the video's sound track must last exactly as
// long as its pictures either way, or players drift apart at the end. The
// video appears under its name only once it is whole.
TEST(EncoderOutput, TheSoundTrackLastsAsLongAsThePicturesAndTheVideoTakesItsNameWhole) {
  struct Case {
    const char *name;
    // Length of the raw sound file written: 0.1 s and 2.0 s against half a second of pictures.
    double sound_seconds;
  };
  constexpr Case cases[] = {{"sound shorter than the pictures", 0.1}, {"sound longer than the pictures", 2.0}};
  // 30 frames at 60/s make 0.5 s of pictures, and 0.5 s of sound is 22050 samples at 44100/s.
  constexpr int FRAMES = 30, FPS = 60, RATE = 44100;
  ASSERT_TRUE(al_init());
  // temp becomes TMPDIR, so the folders avc_temp_folder makes land where the end of the test can
  // check that they are gone; out holds only the finished video.
  q7f_test::TempDir temp, out;
  setenv("TMPDIR", temp.path().c_str(), 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = avc_temp_folder();
    ASSERT_FALSE(folder.empty());
    // ffmpeg's test source writes the 30 picture frames straight into the video file the frame
    // pass would leave.
    ASSERT_EQ(q7f_test::run_program({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                     "testsrc=size=64x48:rate=60", "-frames:v", std::to_string(FRAMES),
                                     folder + "/" + AVC_VIDEO_FILE}),
              0);
    // A steady tone, 16-bit stereo, as the mixer callback writes it.
    std::string sound;
    // 0.1 s gives 4410 samples of 4 bytes each, two little-endian 16-bit channels of ±0x2000. The
    // sign flips every 50 samples.
    for (int i = 0; i < static_cast<int>(c.sound_seconds * RATE); i++) {
      char value = (i / 50) % 2 ? 0x20 : -0x20;
      sound += {0, value, 0, value};
    }
    ASSERT_TRUE(q7f_test::write_file(folder + "/" + AVC_AUDIO_FILE, sound));
    std::string output = out.file("video.mp4");
    // An empty file already holds the output's name, so the encode must replace it; the count
    // below also catches any working file left beside it.
    ASSERT_TRUE(q7f_test::write_file(output, ""));
    ASSERT_TRUE(avc_encode_video(output.c_str(), folder, RATE, FRAMES, FPS));
    // Must run before the check that TMPDIR ends up empty.
    avc_cleanup_temp_files();
    q7f_test::VideoInfo video = q7f_test::probe_video(output);
    ASSERT_TRUE(video.read);
    EXPECT_EQ(video.frames, FRAMES);
    // One MP3 frame (1,152 samples, 26 ms) of slack for the encoder's blocks.
    EXPECT_NEAR(video.audio_duration, video.duration, 0.03);
    // The video itself is the only entry allowed in the output folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1) << "no partial file left";
  }
  unsetenv("TMPDIR");
  // Cleanup has to remove every temp folder made in both cases.
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

// Frames go to the encoder row by row straight from the locked pixels,
// which the renderer may store bottom up or with padding after each row,
// and a frame is larger than the pipe holds.
TEST(EncoderInput, RowsArriveTopFirstWholeAndInOrder) {
  struct Case {
    const char *name;
    int rows;
    // row_bytes are the bytes sent per row; padding follows each row in memory and must never be
    // sent.
    size_t row_bytes, padding;
    bool bottom_up;
  };
  // 1201 rows of 3781 bytes are about 4.5 MB, far more than a pipe buffers at once, so the writes
  // must keep going until all is taken.
  constexpr Case cases[] = {
      {"rows stored top down", 7, 12, 0, false},
      {"rows stored bottom up with padding", 5, 10, 6, true},
      {"more than a pipe holds, in odd rows", 1201, 3781, 3, true},
  };
  q7f_test::TempDir temp;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    size_t pitch = c.row_bytes + c.padding;
    // Filling with '#' makes any padding byte that gets sent show up in the received file.
    std::string stored(pitch * static_cast<size_t>(c.rows), '#'), expected;
    for (int row = 0; row < c.rows; row++) {
      std::string bytes;
      // Each row's letters start 7 further on than the row before, e.g. row 1 begins with 'h', so
      // rows sent out of order differ from the expected text.
      for (size_t i = 0; i < c.row_bytes; i++) bytes += static_cast<char>('a' + (row * 7 + i) % 26);
      expected += bytes;
      // Bottom up, row 0 sits in the last stored slot.
      int place = c.bottom_up ? c.rows - 1 - row : row;
      stored.replace(pitch * static_cast<size_t>(place), c.row_bytes, bytes);
    }
    const auto *first = reinterpret_cast<const unsigned char *>(stored.data());
    ptrdiff_t step = static_cast<ptrdiff_t>(pitch);
    // first must point at the top row. Bottom up that is the last slot, and a negative step walks
    // back through memory: 5 rows at pitch 16 start at offset 64, step -16.
    if (c.bottom_up) {
      first += pitch * static_cast<size_t>(c.rows - 1);
      step = -step;
    }
    std::string received = temp.file("received");
    AVC_ENCODER_PROCESS process;
    // dd copies its standard input unchanged into the received file, so the file shows exactly the
    // bytes written.
    ASSERT_TRUE(avc_spawn_encoder({"dd", "of=" + received, "status=none"}, true, &process));
    EXPECT_TRUE(avc_write_encoder_rows(&process, first, step, c.row_bytes, c.rows));
    // Waiting lets dd finish its file before it is read.
    EXPECT_EQ(avc_wait_encoder(&process), 0);
    EXPECT_TRUE(q7f_test::read_file(received) == expected);
  }
}

TEST(EncoderSearch, FindsOnlyAnExecutableFileOnThePath) {
  // An unset PATH is saved as empty and put back at the end.
  std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  q7f_test::TempDir empty, folder_named_ffmpeg, not_executable, executable;
  // A folder named ffmpeg must not count as the program.
  std::filesystem::create_directory(folder_named_ffmpeg.file("ffmpeg"));
  ASSERT_TRUE(q7f_test::write_file(not_executable.file("ffmpeg"), "#!/bin/sh\n"));
  chmod(not_executable.file("ffmpeg").c_str(), 0644);
  ASSERT_TRUE(q7f_test::write_file(executable.file("ffmpeg"), "#!/bin/sh\n"));
  chmod(executable.file("ffmpeg").c_str(), 0755);
  struct Case {
    std::string path;
    bool found;
  };
  // Neither a folder nor a file without execute permission counts. An empty PATH finds nothing,
  // and an empty element in the middle does not stop the search reaching the executable after it.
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
