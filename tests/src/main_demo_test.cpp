// Demos in the marblo program as a player makes them, on a screen with a
// window manager: a game played with the mouse through the menus and
// recorded, its playback that ends by itself with the same best score, and
// its capture to a video whose frames are the ones playback showed.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_script.h"
#include "support/framework.h"
#include "support/game_play.h"
#include "support/game_program.h"
#include "support/process.h"
#include "support/video.h"

namespace fs = std::filesystem;
using namespace q7f_test;

namespace {

const bool screen_ready = start_private_screen_with_window_manager();

using Clock = std::chrono::steady_clock;

// One life, so that the first ball of another colour ends the game and the
// demo stays a few hundred ticks long; no uploads, no music, setup done.
constexpr const char *USER_DATA =
    "[Game Data]\nSetup Done=true\nUpload Scores=false\nMusic Enabled=false\nGame Mode=0\nUser Name=Demo\n"
    "start_lives=1\n";
// A window rather than the whole screen keeps the capture's frames small.
constexpr const char *SETTINGS = "[Q7F]\nforce_window=true\n";
constexpr int FRAME_RATE = 60;
// Frames of the video and of the window differ where H.264 and the halved
// colour planes of yuv420p smear sharp edges: allow 3 % of the pixels to
// differ by more than 48 levels in a channel.
constexpr int PIXEL_TOLERANCE = 48;
constexpr double DIFFERING_SHARE = 0.03;
// Steps of chasing balls of the player's colour, so that the demo scores,
// before the pointer goes for a ball of another colour: a demo of a few
// hundred ticks.
constexpr int CHASE_STEPS = 60;
// How long the recording plays: the chase, then the run at another colour.
// On a busy machine the screen is read only a few times a second, so the
// recording goes on, up to the longer limit, until it has aimed at a ball.
constexpr int RECORDING_SECONDS = 6;
constexpr int LONGEST_RECORDING_SECONDS = 20;
// Frames are first matched on every eighth pixel of each way.
constexpr int SHRINK = 8;

void pause_for(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Moves the pointer to points of the 540 x 520 virtual display without
// asking the window's size each time, so that a sweep is smooth.
class Pointer {
 public:
  explicit Pointer(unsigned long window) : id_(std::to_string(window)) {
    int width = 0, height = 0;
    window_size(window, &width, &height);
    scale_ = std::min(width / 540.0f, height / 520.0f);
    left_ = (width - 540 * scale_) / 2;
    top_ = (height - 520 * scale_) / 2;
  }
  void move(float x, float y) const {
    run_command({"xdotool", "mousemove", "--window", id_, std::to_string(static_cast<int>(left_ + x * scale_)),
                 std::to_string(static_cast<int>(top_ + y * scale_))});
  }

 private:
  std::string id_;
  float scale_ = 1, left_ = 0, top_ = 0;
};

// A raw rgb24 file as 0xRRGGBB pixels.
WindowImage raw_image(const std::string &file, int width, int height) {
  WindowImage image;
  std::string bytes = read_file(file);
  if (bytes.size() != static_cast<size_t>(width) * height * 3) return image;
  image.width = width;
  image.height = height;
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
    auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
    image.pixels.push_back(byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2));
  }
  return image;
}

// Every frame of the video, cropped to the window's size (the encoder pads
// odd sizes) and shrunk to every SHRINK-th pixel. The crop comes after the
// change to RGB: in yuv420p it rounds odd sizes down.
std::vector<WindowImage> shrunk_frames(const std::string &video, int width, int height) {
  TempDir folder;
  std::string raw = folder.file("frames.raw");
  int w = width / SHRINK, h = height / SHRINK;
  std::string filter = "format=rgb24,crop=" + std::to_string(width) + ":" + std::to_string(height) + ":0:0,scale=" +
                       std::to_string(w) + ":" + std::to_string(h) + ":flags=neighbor";
  std::vector<WindowImage> frames;
  if (run_program({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", video, "-vf", filter, "-f", "rawvideo",
                   "-pix_fmt", "rgb24", raw}) != 0) {
    return frames;
  }
  std::string bytes = read_file(raw);
  size_t size = static_cast<size_t>(w) * h * 3;
  for (size_t start = 0; start + size <= bytes.size(); start += size) {
    std::string one = folder.file("one.raw");
    write_file(one, bytes.substr(start, size));
    frames.push_back(raw_image(one, w, h));
  }
  return frames;
}

WindowImage shrunk(const WindowImage &image) {
  WindowImage small;
  small.width = image.width / SHRINK;
  small.height = image.height / SHRINK;
  for (int y = 0; y < small.height; y++) {
    for (int x = 0; x < small.width; x++) {
      small.pixels.push_back(image.pixels[static_cast<size_t>(y * SHRINK) * image.width + x * SHRINK]);
    }
  }
  return small;
}

// Frame n of the video at full size, cropped to the window's size.
WindowImage full_frame(const std::string &video, int n, int width, int height) {
  TempDir folder;
  std::string raw = folder.file("frame.raw");
  std::string filter = "select=eq(n\\," + std::to_string(n) + "),format=rgb24,crop=" + std::to_string(width) + ":" +
                       std::to_string(height) + ":0:0";
  if (run_program({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", video, "-vf", filter, "-frames:v", "1", "-f",
                   "rawvideo", "-pix_fmt", "rgb24", raw}) != 0) {
    return {};
  }
  return raw_image(raw, width, height);
}

bool has_capture_leftovers(const std::string &folder) {
  for (const auto &entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("avc_", 0) == 0) return true;
  }
  return false;
}

// True while a copy of the program records the sound of a capture whose
// folder is in this temporary folder.
bool sound_copy_running(const std::string &folder) {
  for (const auto &entry : fs::directory_iterator("/proc")) {
    std::string arguments = read_file((entry.path() / "cmdline").string());
    if (arguments.find("--capture_sound_into") != std::string::npos &&
        arguments.find(folder + "/avc_") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The ticks of a demo file with a header that ends with its end marker; -1
// for anything else.
int count_demo_ticks(const std::string &bytes) {
  constexpr size_t HEADER = 14, TICK = 11, EVENT = 12;
  if (bytes.compare(0, 8, "MRBLDEMO") != 0 || bytes.size() < HEADER + 1) return -1;
  int ticks = 0;
  size_t at = HEADER;
  while (at < bytes.size() && bytes[at] == '\x01' && at + TICK <= bytes.size()) {
    at += TICK + EVENT * static_cast<unsigned char>(bytes[at + TICK - 1]);
    ticks++;
  }
  return at + 1 == bytes.size() && bytes[at] == '\0' ? ticks : -1;
}

// The line a recording and a playback end with, empty when there is none.
std::string demo_end_line(const std::string &output) {
  size_t at = output.find("The demo ended after ");
  return at == std::string::npos ? "" : output.substr(at, output.find('\n', at) - at);
}

// The score a demo's end line names, -1 when it names none.
int score_in(const std::string &line) {
  size_t at = line.find("with a score of ");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 16);
}

// The lives a demo's end line names, -1 when it names none.
int lives_in(const std::string &line) {
  size_t at = line.find(" and ");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 5);
}

// Moves the pointer by window pixels from wherever it is, as a hand on the
// mouse does while relative steering keeps bringing it back to the middle.
void move_by(int dx, int dy) {
  run_command({"xdotool", "mousemove_relative", "--", std::to_string(dx), std::to_string(dy)});
}

// Waits up to a few seconds for the window to show what `seen` looks for.
template <typename Seen>
bool shows_within(unsigned long window, int milliseconds, Seen seen) {
  for (auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds); Clock::now() < deadline;
       pause_for(100)) {
    if (seen(capture_window(window))) return true;
  }
  return false;
}

class ProgramDemo : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screen_ready);
    ASSERT_TRUE(write_file(settings_file(), SETTINGS));
    ASSERT_TRUE(write_file(user_data_file(), USER_DATA));
    setenv("TMPDIR", temp_.path().c_str(), 1);
    demo_ = files_.file("d.dem");
  }
  void TearDown() override { unsetenv("TMPDIR"); }
  std::string best_score() const { return setting_line(read_file(user_data_file()), "High Score"); }
  // Plays the demo back from the player data it was recorded with: it ends
  // by itself, leaves that data byte for byte as it was, and says where it
  // ended; the line, or empty.
  std::string replay(int seconds) {
    EXPECT_TRUE(write_file(user_data_file(), USER_DATA));
    std::string output = files_.file("played.txt");
    Game game({"--play_demo", demo_}, true, output);
    EXPECT_EQ(game.exit_status(std::chrono::seconds(seconds)), 0) << read_file(output);
    EXPECT_EQ(read_file(user_data_file()), USER_DATA);
    return demo_end_line(read_file(output));
  }

  TempDir files_, temp_;
  std::string demo_;
};

TEST_F(ProgramDemo, ARecordedGameReplaysByItselfAndCapturesToAVideoOfTheSameFrames) {
  // Recording: the first press and "Play" on the title, a click that
  // starts the game, the pointer steered onto balls of the player's colour
  // (circling where none is seen), then onto one of another colour, which
  // ends a life or the game, for a while; then the close button. A demo's
  // game stores no best score, so the recording just runs its time.
  {
    Game game({"--record_demo", demo_});
    unsigned long window = game.title_window();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(start_first_life(window)) << "no life started";
    Pointer pointer(window);
    float player_x = 270, player_y = 220;
    auto deadline = Clock::now() + std::chrono::seconds(RECORDING_SECONDS);
    auto longest = Clock::now() + std::chrono::seconds(LONGEST_RECORDING_SECONDS);
    int step = 0, resumed = 0, aimed = 0;
    for (; Clock::now() < deadline || (aimed == 0 && Clock::now() < longest); step++) {
      float angle = step * 0.12f, radius = 40 + step * 1.5f;
      float x = 270 + std::min(radius, 230.0f) * std::cos(angle), y = 220 + std::min(radius, 190.0f) * std::sin(angle);
      WindowImage image = capture_window(window);
      // A life still waiting is started, and a pause resumed, with a click at
      // the start point; the end of the game dims the bar too.
      if (!bar_is_lit(image) || life_waiting(image)) {
        click_virtual(window, START_X, START_Y);
        resumed++;
        continue;
      }
      // A blue player cannot be told from level 1's blue field, nor can its
      // own kind: it aims at another colour from the start. On a busy
      // machine the chase's steps can outlast the recording's longest time.
      bool chase = step < CHASE_STEPS && !player_looks_like_the_field(image);
      aimed += chase ? own_colour_ball(image, player_x, player_y, &x, &y)
                     : other_colour_ball(image, player_x, player_y, &x, &y);
      pointer.move(x, y);
      player_x = x;
      player_y = y;
      pause_for(30);
    }
    EXPECT_GT(aimed, 0) << step << " steps, " << resumed << " resumed";
    EXPECT_EQ(game.close(), 0);
  }
  EXPECT_TRUE(best_score().empty()) << read_file(user_data_file());
  std::string bytes = read_file(demo_);
  int ticks = count_demo_ticks(bytes);
  ASSERT_GT(ticks, 100) << "header, whole ticks and the end marker";

  // Playback from the same player data ends by itself and leaves that data
  // byte for byte as it was; a few of the frames it shows are kept for the
  // video.
  ASSERT_TRUE(write_file(user_data_file(), USER_DATA));
  std::vector<WindowImage> shown;
  {
    Game game({"--play_demo", demo_});
    unsigned long window = game.window();
    ASSERT_NE(window, 0u);
    int status = -1;
    auto deadline = Clock::now() + std::chrono::seconds(ticks / FRAME_RATE + 120);
    while (status < 0 && Clock::now() < deadline) {
      WindowImage image = capture_window(window);
      if (drawn(image) && shown.size() < 4) shown.push_back(std::move(image));
      status = game.exit_status(std::chrono::seconds(1));
    }
    EXPECT_EQ(status, 0) << "playback did not end by itself";
  }
  EXPECT_EQ(read_file(user_data_file()), USER_DATA);

  // The capture: a video of every tick in the videos folder of the HOME,
  // and nothing of the capture left in the temporary folder.
  ASSERT_TRUE(write_file(user_data_file(), USER_DATA));
  fs::path videos = fs::path(std::getenv("HOME")) / "Videos" / "Marblo";
  fs::remove_all(videos);
  TempDir output_folder;
  std::string output = output_folder.file("output.txt");
  {
    Game game({"--capture_demo", demo_}, true, output);
    EXPECT_EQ(game.exit_status(std::chrono::seconds(600)), 0) << read_file(output);
  }
  std::string video = (videos / "myvideo.mp4").string();
  EXPECT_NE(read_file(output).find("Video saved as " + video), std::string::npos) << read_file(output);
  EXPECT_NE(read_file(output).find("recorded beside the frames"), std::string::npos) << read_file(output);
  EXPECT_FALSE(has_capture_leftovers(temp_.path()));
  EXPECT_EQ(read_file(user_data_file()), USER_DATA);
  VideoInfo info = probe_video(video);
  ASSERT_TRUE(info.read);
  EXPECT_EQ(info.video_codec, "h264");
  EXPECT_EQ(info.pixel_format, "yuv420p");
  EXPECT_EQ(info.frame_rate, "60/1");
  EXPECT_EQ(info.width % 2, 0);
  EXPECT_EQ(info.height % 2, 0);
  EXPECT_NEAR(info.frames, ticks, 1);
  EXPECT_NEAR(info.duration, static_cast<double>(ticks) / FRAME_RATE, 0.05);
  EXPECT_EQ(info.audio_codec, "mp3");
  EXPECT_EQ(info.channels, 2);
  EXPECT_NEAR(info.audio_duration, info.duration, 0.05);

  // Each frame playback showed is a frame of the video: the closest of them
  // on a coarse grid, then compared whole.
  ASSERT_FALSE(shown.empty());
  int width = shown.front().width, height = shown.front().height;
  std::vector<WindowImage> frames = shrunk_frames(video, width, height);
  ASSERT_EQ(static_cast<int>(frames.size()), info.frames);
  for (const WindowImage &image : shown) {
    WindowImage small = shrunk(image);
    int closest = 0;
    double least = 2;
    for (size_t n = 0; n < frames.size(); n++) {
      double share = share_of_differing_pixels(small, frames[n], PIXEL_TOLERANCE);
      if (share < least) {
        least = share;
        closest = static_cast<int>(n);
      }
    }
    SCOPED_TRACE("closest frame " + std::to_string(closest));
    EXPECT_LT(share_of_differing_pixels(image, full_frame(video, closest, width, height), PIXEL_TOLERANCE),
              DIFFERING_SHARE);
  }
}

// Relative steering recorded through the real program: a pause by Escape
// while the first life waits; the pointer wanders and the click starts that
// life right where it is; then the mouse steers by its motion alone (the
// game brings the pointer back to the middle every tick) across the field.
// The playback ends with the same ticks, score, level and lives.
TEST_F(ProgramDemo, RelativeSteeringAndAPauseReplayToTheSameScoreAndALifeStartsAtTheClick) {
  ASSERT_TRUE(write_file(settings_file(), std::string(SETTINGS) + "[App Config]\nMouse Sensitivity=1.0\n"));
  std::string recorded = files_.file("recorded.txt");
  {
    Game game({"--record_demo", demo_}, true, recorded);
    unsigned long window = game.title_window();
    ASSERT_NE(window, 0u);
    click_virtual(window, 270, 300);
    bool waiting = false;
    for (int attempt = 0; attempt < 5 && !waiting; attempt++) {
      click_virtual(window, 270, 380);
      waiting = shows_within(window, 3000, life_waiting);
    }
    ASSERT_TRUE(waiting);
    // A pause by Escape while the life waits, where no ball can end it, with
    // motion that steers nothing.
    int width = 0, height = 0;
    window_size(window, &width, &height);
    float scale = std::min(width / 540.0f, height / 520.0f);
    ASSERT_TRUE(press(window, "Escape"));
    EXPECT_TRUE(shows_within(window, 5000, [](const WindowImage &image) { return !bar_is_lit(image); }));
    for (int i = 0; i < 5; i++) move_by(static_cast<int>(20 * scale), 0);
    ASSERT_TRUE(press(window, "Escape"));
    EXPECT_TRUE(shows_within(window, 5000, life_waiting)) << "resumed";
    // Far from the start point and back: were the motion kept, the life
    // would start near the top edge, where "Play" to the start point leads.
    Pointer pointer(window);
    for (float y : {420.0f, 60.0f, 300.0f}) {
      pointer.move(100, y);
      pause_for(100);
    }
    auto running = [](const WindowImage &image) { return bar_is_lit(image) && !life_waiting(image); };
    auto start_life = [&] {
      for (int attempt = 0; attempt < 5; attempt++) {
        click_virtual(window, START_X, START_Y);
        if (shows_within(window, 1500, running)) return true;
      }
      return false;
    };
    ASSERT_TRUE(start_life());
    WindowImage first = capture_window(window);
    EXPECT_GT(player_colour_share(first, START_X, START_Y, 10), 0.5) << describe_play(first);


    // A quick sweep of the field row by row, steered by motion alone, meets
    // balls: one of the player's colour scores, another ends the one life.
    float player_x = START_X, player_y = START_Y;
    int moves = 0;
    for (float row : {100.0f, 220.0f, 340.0f}) {
      for (float x : {40.0f, 500.0f}) {
        for (int step = 0; step < 20 && (std::fabs(player_x - x) > 1 || std::fabs(player_y - row) > 1); step++) {
          int px = static_cast<int>(std::clamp(x - player_x, -40.0f, 40.0f) * scale);
          int py = static_cast<int>(std::clamp(row - player_y, -40.0f, 40.0f) * scale);
          move_by(px, py);
          player_x += px / scale;
          player_y += py / scale;
          moves++;
          pause_for(10);
        }
      }
    }
    EXPECT_GT(moves, 30);
    EXPECT_EQ(game.close(), 0);
  }
  std::string line = demo_end_line(read_file(recorded));
  ASSERT_FALSE(line.empty()) << read_file(recorded);
  EXPECT_TRUE(score_in(line) > 0 || lives_in(line) == 0) << "the sweep met balls: " << line;
  int ticks = count_demo_ticks(read_file(demo_));
  ASSERT_GT(ticks, 0);
  EXPECT_EQ(replay(ticks / FRAME_RATE + 60), line);
}

// A game played with the keys alone, menus included, started with Space and
// steered with the arrows, replays to the same end.
TEST_F(ProgramDemo, AGamePlayedWithTheKeysAloneReplaysToTheSameEnd) {
  std::string recorded = files_.file("recorded.txt");
  {
    Game game({"--record_demo", demo_}, true, recorded);
    unsigned long window = game.title_window();
    ASSERT_NE(window, 0u);
    // The first press opens the main page with "Play" chosen; Space starts
    // the life in the middle.
    for (const char *key : {"Return", "Return"}) {
      ASSERT_TRUE(press(window, key));
      pause_for(500);
    }
    ASSERT_TRUE(shows_within(window, 5000, life_waiting));
    ASSERT_TRUE(press(window, "space"));
    ASSERT_TRUE(shows_within(window, 5000, [](const WindowImage &image) { return !life_waiting(image); }));
    std::string id = std::to_string(window);
    for (const char *key : {"Right", "Up", "Left", "Down"}) {
      run_command({"xdotool", "keydown", "--window", id, key});
      pause_for(250);
      run_command({"xdotool", "keyup", "--window", id, key});
    }
    EXPECT_EQ(game.close(), 0);
  }
  std::string line = demo_end_line(read_file(recorded));
  ASSERT_NE(line.find(" with a score of "), std::string::npos) << read_file(recorded);
  int ticks = count_demo_ticks(read_file(demo_));
  ASSERT_GT(ticks, 0);
  EXPECT_EQ(replay(ticks / FRAME_RATE + 60), line);
}

// Files that are not demos the game can play end start-up with a line that
// says so and a failure, and leave the player's data alone.
TEST_F(ProgramDemo, AFileThatIsNoDemoEndsWithALineAndAFailure) {
  struct Case {
    const char *name;
    std::string bytes;
    const char *line;
  };
  const Case cases[] = {
      {"random bytes", std::string("\x9E\x41\xC3\x07\xB2\x5D\x10\xFF\x88\x23\x6A\xE1\x3C\x99\x02\x70", 16),
       "Not a demo file, or one damaged before its first tick."},
      {"a newer version", std::string("MRBLDEMO\x03\x00\x07\x00\x00\x00\x00", 15),
       "The demo file is of format version 3; this game plays versions up to 2."},
      {"only a seed", std::string("\x07\x00\x00\x00", 4), "Not a demo file, or one damaged before its first tick."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(write_file(demo_, c.bytes));
    std::string output = files_.file("output.txt");
    Game game({"--play_demo", demo_}, true, output);
    EXPECT_EQ(game.exit_status(std::chrono::seconds(120)), 1);
    EXPECT_NE(read_file(output).find(c.line), std::string::npos) << read_file(output);
    EXPECT_EQ(read_file(user_data_file()), USER_DATA);
  }
}

// Stopping a capture: Escape in its window or SIGTERM ends it soon with a
// non-zero status and one line saying so, and leaves no temporary file, no
// video, whole or partial, and no copy recording the sound.
TEST_F(ProgramDemo, AStoppedCaptureEndsAtOnceAndLeavesNothingBehind) {
  struct Case {
    const char *name;
    bool escape;
  };
  constexpr Case cases[] = {{"Escape", true}, {"SIGTERM", false}};
  // A minute of pointer movement: far longer than the test waits.
  std::vector<MRB_DEMO_TICK> ticks;
  for (int i = 0; i < 3600; i++) ticks.push_back({false, static_cast<int16_t>(100 + i % 300), 200});
  ASSERT_TRUE(write_file(demo_, demo_bytes(5, ticks)));
  TempDir videos;
  std::string video = videos.file("clip.mp4");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string output = files_.file("output.txt");
    Game game({"--capture_demo", demo_, "--capture_output", video}, true, output);
    unsigned long window = game.window();
    ASSERT_NE(window, 0u);
    // Stopped once the frame pass has said how far it got.
    ASSERT_TRUE(wait_for_text(output, "Rendering", std::chrono::seconds(120))) << read_file(output);
    int status = -1;
    for (int attempt = 0; attempt < 20 && status < 0; attempt++) {
      if (c.escape) {
        press(window, "Escape");
      } else {
        kill(game.pid(), SIGTERM);
      }
      status = game.exit_status(std::chrono::seconds(2));
    }
    EXPECT_GT(status, 0);
    EXPECT_NE(read_file(output).find("Capture failed: the capture was stopped."), std::string::npos)
        << read_file(output);
    EXPECT_TRUE(fs::is_empty(videos.path()));
    EXPECT_TRUE(fs::is_empty(temp_.path()));
    EXPECT_FALSE(sound_copy_running(temp_.path())) << "the copy recording the sound ended with the capture";
  }
}

}  // namespace
