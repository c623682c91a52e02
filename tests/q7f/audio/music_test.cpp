// Tests of the music player: the states a real module and a missing file go
// through, pause, resume, volume and stop on the live stream, replacing one
// music with the next, looping from the sidecar and the file type, fades,
// the halt and resume of drawing, and silence without a sound device.
#include <allegro5/allegro_audio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "q7f/loop.h"
#include "q7f/audio/music.h"
#include "q7f/q7f.h"
#include "support/audio.h"
#include "support/framework.h"
#include "q7f/internal/music.h"

// Allegro's audio libraries are built without frame pointers, so only the
// slow unwinder sees far enough to tell their own leaks (see lsan.supp) from
// the project's. The plain build never calls this.
extern "C" const char *__asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

using q7f_test::TempDir;
using q7f_test::write_file;
using q7f_test::write_module;
using q7f_test::write_wav;

// Allegro reports the play mode of a stream as its internal stream variant.
constexpr int STREAM_PLAYS_ONCE = 0x103;
constexpr int STREAM_LOOPS = 0x104;

// Registering at namespace scope makes the call run during static initialization, before
// RUN_ALL_TESTS, which is when googletest expects environments; googletest then owns the object
// and deletes it at exit, and the pointer is kept only so the call has somewhere to go.
const auto *const capture_environment = testing::AddGlobalTestEnvironment(new q7f_test::AudioCaptureEnvironment);

// Waits until the music thread has finished loading; the state it settled on.
int settled_music_state() {
  // The wait is bounded at 10 s in 5 ms polls; on a timeout the state read can still be
  // Q7F_MUSIC_LOADING, so callers comparing against PLAYING or STOPPED fail instead of hanging.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (q7f_get_music_state() == Q7F_MUSIC_LOADING && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return q7f_get_music_state();
}

// Waits for the given state, for state changes made by the fade thread.
bool reaches_music_state(int state) {
  // Same 10 s bound and 5 ms polls as above; false means the state was not reached in time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (q7f_get_music_state() != state && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return q7f_get_music_state() == state;
}

// A file interface whose opens wait until the test lets them through, so that
// the music thread can be caught while it loads. It also shows that the
// thread opens files through the caller's interface. Files opened through it
// keep pointing at it, so it lives as long as the process.
namespace gate {

// Guards open; changed wakes every open that waits on it.
std::mutex mutex;
std::condition_variable changed;
bool open = true;
// The interface in effect after al_set_standard_file_interface; files is a copy of it with only
// fi_fopen replaced.
const ALLEGRO_FILE_INTERFACE *standard = nullptr;
ALLEGRO_FILE_INTERFACE files = {};

// Runs on whichever thread opens a file through the gate: it blocks while open is false, then
// hands the open to the standard interface, so a released load reads the file as usual.
void *wait_and_open(const char *path, const char *mode) {
  std::unique_lock lock(mutex);
  changed.wait(lock, [] { return open; });
  return standard->fi_fopen(path, mode);
}

// Makes the calling thread's new files wait for the gate, which starts shut.
void use() {
  // Resetting first makes standard the plain interface even when an earlier use() left the gate
  // installed; otherwise files would be copied from itself and wait_and_open would call itself.
  al_set_standard_file_interface();
  standard = al_get_new_file_interface();
  files = *standard;
  files.fi_fopen = wait_and_open;
  // The gate is shut under the lock before the interface is installed, so no open through it can
  // slip past.
  std::lock_guard lock(mutex);
  open = false;
  al_set_new_file_interface(&files);
}

// open stays true afterwards, so every later open passes until the next use().
void let_through() {
  std::lock_guard lock(mutex);
  open = true;
  changed.notify_all();
}

}  // namespace gate

// ---------------------------------------------------------------- loop choice

TEST(MusicLoopChoice, FollowsSidecarGlobalSwitchAndFileType) {
  // start and end are the sidecar loop points, with -1 for none; disabled comes from the sidecar
  // and looping_disabled is the global switch.
  struct Case {
    const char *fn;
    float start, end;
    bool disabled, looping_disabled;
    ALLEGRO_PLAYMODE mode;
    bool set_points;
    double loop_start, loop_end;
  };
  // Handed in as the music's length; a loop over the whole music runs from 0 to LENGTH.
  constexpr double LENGTH = 42.5;
  // Traced from the rows: lower-case module extensions loop with no points, but "title.XM" gets
  // points 0 to 42.5 like a stream; an empty range 5..5 falls back to the whole length for
  // "song.ogg" and to no points for "title.xm"; either disable flag gives ALLEGRO_PLAYMODE_ONCE
  // with no points.
  constexpr Case cases[] = {
      {"data/music/title.xm", -1, -1, false, false, ALLEGRO_PLAYMODE_LOOP, false, 0, 0},
      {"a.it", -1, -1, false, false, ALLEGRO_PLAYMODE_LOOP, false, 0, 0},
      {"a.mod", -1, -1, false, false, ALLEGRO_PLAYMODE_LOOP, false, 0, 0},
      {"a.s3m", -1, -1, false, false, ALLEGRO_PLAYMODE_LOOP, false, 0, 0},
      {"title.XM", -1, -1, false, false, ALLEGRO_PLAYMODE_LOOP, true, 0, LENGTH},
      {"song.ogg", -1, -1, false, false, ALLEGRO_PLAYMODE_LOOP, true, 0, LENGTH},
      {"noextension", -1, -1, false, false, ALLEGRO_PLAYMODE_LOOP, true, 0, LENGTH},
      {"song.ogg", 10, 60, false, false, ALLEGRO_PLAYMODE_LOOP, true, 10, 60},
      {"title.xm", 10, 60, false, false, ALLEGRO_PLAYMODE_LOOP, true, 10, 60},
      {"song.ogg", 5, 5, false, false, ALLEGRO_PLAYMODE_LOOP, true, 0, LENGTH},
      {"title.xm", 5, 5, false, false, ALLEGRO_PLAYMODE_LOOP, false, 0, 0},
      {"song.ogg", 10, 60, true, false, ALLEGRO_PLAYMODE_ONCE, false, 0, 0},
      {"title.xm", -1, -1, false, true, ALLEGRO_PLAYMODE_ONCE, false, 0, 0},
      {"song.ogg", 10, 60, false, true, ALLEGRO_PLAYMODE_ONCE, false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fn);
    // The global switch is read inside the call, so it is set for each row and put back below so
    // later tests do not inherit it.
    q7f_music_looping_disabled = c.looping_disabled;
    const Q7F_MUSIC_LOOP loop = _q7f_choose_music_loop(c.fn, c.start, c.end, c.disabled, LENGTH);
    EXPECT_EQ(loop.mode, c.mode);
    EXPECT_EQ(loop.set_points, c.set_points);
    if (c.set_points) {
      EXPECT_DOUBLE_EQ(loop.start, c.loop_start);
      EXPECT_DOUBLE_EQ(loop.end, c.loop_end);
    }
  }
  q7f_music_looping_disabled = false;
}

// ---------------------------------------------------------------- without sound

TEST(MusicWithoutDevice, EveryCallIsASilentNoOp) {
  // Q7F_USE_SOUND is not asked for, so there is no sound device and every music call must return
  // quietly.
  ASSERT_TRUE(q7f_test::start_framework(Q7F_NO_DISPLAY));
  TempDir dir;
  ASSERT_TRUE(write_module(dir.file("title.mod")));
  // The refused play leaves no stream and the state at stopped; the calls after it run on that
  // empty player.
  EXPECT_FALSE(q7f_play_music(dir.file("title.mod").c_str()));
  EXPECT_EQ(q7f_get_music_state(), Q7F_MUSIC_STOPPED);
  EXPECT_EQ(q7f_stream, nullptr);
  q7f_pause_music();
  q7f_resume_music();
  q7f_fade_out_music(1);
  q7f_stop_music();
  EXPECT_EQ(q7f_get_music_state(), Q7F_MUSIC_STOPPED);
  q7f_test::stop_framework();
}

// ---------------------------------------------------------------- with sound

class MusicPlayer : public q7f_test::FrameworkTest {
 protected:
  unsigned flags() const override { return Q7F_NO_DISPLAY | Q7F_USE_SOUND; }
  void SetUp() override {
    q7f_test::FrameworkTest::SetUp();
    // Fails at once with a message when sound could not be started, instead of every check below
    // failing on a missing stream.
    ASSERT_TRUE(q7f_flags & Q7F_USE_SOUND) << "no audio output";
    ASSERT_TRUE(write_module(module));
    // The two songs differ in length, 2 s and 1 s, so a test can tell from the stream's length
    // which one is playing.
    ASSERT_TRUE(write_wav(song, 2.0));
    ASSERT_TRUE(write_wav(short_song, 1.0));
  }
  void TearDown() override {
    // The base tear-down runs first; the checks after it show that the framework's tear-down
    // cleared the stream, the thread and both mutexes.
    q7f_test::FrameworkTest::TearDown();
    EXPECT_EQ(q7f_stream, nullptr);
    EXPECT_EQ(q7f_music_thread, nullptr);
    EXPECT_EQ(q7f_music_mutex, nullptr) << "tear-down destroys the mutexes";
    EXPECT_EQ(q7f_music_state_mutex, nullptr);
    // The global switch and the volume outlive the framework, so they are put back for the next
    // test.
    q7f_music_looping_disabled = false;
    q7f_set_music_volume(1.0f);
  }
  // Plays and waits for the music thread; true when the music plays.
  bool play(const std::string &fn) {
    // The && order means the state is waited for only when the play was accepted, and a PLAYING
    // state without a stream still counts as failure.
    return q7f_play_music(fn.c_str()) && settled_music_state() == Q7F_MUSIC_PLAYING && q7f_stream;
  }
  // dir is declared before the names because members are initialized in declaration order and each
  // name is built from dir.file.
  TempDir dir;
  const std::string module = dir.file("title.mod");
  const std::string song = dir.file("song.wav");
  const std::string short_song = dir.file("short.wav");
};

TEST_F(MusicPlayer, StateGoesThroughLoadingToPlayingOrStopped) {
  struct Case {
    const char *name;
    int state;
  };
  constexpr Case cases[] = {{"title.mod", Q7F_MUSIC_PLAYING}, {"missing.xm", Q7F_MUSIC_STOPPED}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Stops the previous row's music so each row starts from STOPPED.
    q7f_stop_music();
    // Installed on this thread just before the play, so the music thread's open is held at the
    // gate.
    gate::use();
    const bool started = q7f_play_music(dir.file(c.name).c_str());
    // This thread goes back to the standard interface at once, so the test's own files never wait
    // on the gate.
    al_set_standard_file_interface();
    // LOADING is observable here only because the music thread's open is still held.
    EXPECT_EQ(q7f_get_music_state(), Q7F_MUSIC_LOADING);
    // Released before ASSERT_TRUE, so a failed assertion cannot return with the music thread
    // blocked for good.
    gate::let_through();
    ASSERT_TRUE(started);
    // "missing.xm" is still accepted by q7f_play_music; its failed load shows only as the settled
    // state STOPPED and no stream.
    EXPECT_EQ(settled_music_state(), c.state);
    EXPECT_EQ(q7f_stream != nullptr, c.state == Q7F_MUSIC_PLAYING);
  }
}

TEST_F(MusicPlayer, ModuleStreamsLoopedIntoTheMixer) {
  const size_t mark = q7f_test::audio_capture()->mark();
  ASSERT_TRUE(play(module));
  // A module with no sidecar loops.
  EXPECT_EQ(static_cast<int>(al_get_audio_stream_playmode(q7f_stream)), STREAM_LOOPS);
  EXPECT_TRUE(al_get_audio_stream_attached(q7f_stream));
  EXPECT_TRUE(al_get_audio_stream_playing(q7f_stream));
  EXPECT_TRUE(q7f_test::audio_capture()->wait_for_sound(mark));
}

TEST_F(MusicPlayer, PauseResumeVolumeAndStopActOnTheLiveStream) {
  // The sidecar is the music's name with ".ini", so title.ini belongs to title.mod.
  ASSERT_TRUE(write_file(dir.file("title.ini"), "[settings]\ngain=2\n"));
  ASSERT_TRUE(play(module));
  EXPECT_FLOAT_EQ(q7f_music_gain, 2.0f);
  EXPECT_FLOAT_EQ(al_get_audio_stream_gain(q7f_stream), 2.0f);

  q7f_pause_music();
  EXPECT_EQ(q7f_get_music_state(), Q7F_MUSIC_PAUSED);
  EXPECT_FALSE(al_get_audio_stream_playing(q7f_stream));
  q7f_resume_music();
  EXPECT_EQ(q7f_get_music_state(), Q7F_MUSIC_PLAYING);
  EXPECT_TRUE(al_get_audio_stream_playing(q7f_stream));

  q7f_set_music_volume(0.25f);
  EXPECT_FLOAT_EQ(q7f_get_music_volume(), 0.25f);
  // The stream gain is the volume times the sidecar gain: 0.25 × 2 = 0.5.
  EXPECT_FLOAT_EQ(al_get_audio_stream_gain(q7f_stream), 0.5f);

  q7f_stop_music();
  EXPECT_EQ(q7f_stream, nullptr);
  EXPECT_EQ(q7f_get_music_state(), Q7F_MUSIC_STOPPED);
  // Once stopped, pause and resume must not bring the state back.
  q7f_pause_music();
  q7f_resume_music();
  EXPECT_EQ(q7f_get_music_state(), Q7F_MUSIC_STOPPED);
}

TEST_F(MusicPlayer, NewMusicVolumeWaitsForTheNextMusic) {
  ASSERT_TRUE(play(module));
  // The new volume is only stored: the playing stream keeps 1.0, and the next play applies 0.5;
  // song.wav has no sidecar, so its gain is 0.5 × 1.
  q7f_set_new_music_volume(0.5f);
  EXPECT_FLOAT_EQ(q7f_get_music_volume(), 1.0f);
  EXPECT_FLOAT_EQ(al_get_audio_stream_gain(q7f_stream), 1.0f);
  ASSERT_TRUE(play(song));
  EXPECT_FLOAT_EQ(q7f_get_music_volume(), 0.5f);
  EXPECT_FLOAT_EQ(al_get_audio_stream_gain(q7f_stream), 0.5f);
}

TEST_F(MusicPlayer, TwoPlaysInARowLeaveTheSecondMusicAlone) {
  ASSERT_TRUE(q7f_play_music(short_song.c_str()));
  // The second play follows without waiting for the first load; the 2 s length proves the
  // surviving stream is song.wav, not the 1 s short.wav.
  ASSERT_TRUE(q7f_play_music(song.c_str()));
  ASSERT_EQ(settled_music_state(), Q7F_MUSIC_PLAYING);
  ASSERT_NE(q7f_stream, nullptr);
  EXPECT_NEAR(al_get_audio_stream_length_secs(q7f_stream), 2.0, 0.01);
}

TEST_F(MusicPlayer, LoopingFollowsSidecarAndFileType) {
  struct Case {
    const char *sidecar;
    bool module;
    int mode;
  };
  // "TRUE" and "true" disable looping, "yes" does not.
  constexpr Case cases[] = {
      {nullptr, true, STREAM_LOOPS},
      {nullptr, false, STREAM_LOOPS},
      {"[loop]\ndisabled=TRUE\n", false, STREAM_PLAYS_ONCE},
      {"[loop]\ndisabled=yes\n", false, STREAM_LOOPS},
      {"[loop]\ndisabled=true\n", true, STREAM_PLAYS_ONCE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sidecar ? c.sidecar : "no sidecar");
    const std::string &fn = c.module ? module : song;
    const std::string sidecar = dir.file(c.module ? "title.ini" : "song.ini");
    // Removes the sidecar of the previous row, so a row without one really has none.
    std::remove(sidecar.c_str());
    if (c.sidecar) {
      ASSERT_TRUE(write_file(sidecar, c.sidecar));
    }
    ASSERT_TRUE(play(fn));
    EXPECT_EQ(static_cast<int>(al_get_audio_stream_playmode(q7f_stream)), c.mode);
  }
}

TEST_F(MusicPlayer, StreamStaysBetweenTheSidecarLoopPoints) {
  // Loop points inside the 2 s song.
  ASSERT_TRUE(write_file(dir.file("song.ini"), "[loop]\nstart=0.5\nend=0.7\n"));
  const size_t mark = q7f_test::audio_capture()->mark();
  ASSERT_TRUE(play(song));
  ASSERT_TRUE(q7f_test::audio_capture()->wait_for_sound(mark));
  // The music starts at 0 and then repeats 0.5 s to 0.7 s; without the loop
  // points the decoder would pass 0.7 s within these polls.
  for (int i = 0; i < 20; i++) {
    // The position is read under q7f_music_mutex because the music thread works on the same
    // stream.
    al_lock_mutex(q7f_music_mutex);
    const double position = al_get_audio_stream_position_secs(q7f_stream);
    al_unlock_mutex(q7f_music_mutex);
    // The 1e-3 allows for the decoder's step; 20 polls of 50 ms cover about 1 s of playback.
    EXPECT_LE(position, 0.7 + 1e-3);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TEST_F(MusicPlayer, DisabledLoopingMakesEveryLaterMusicPlayOnce) {
  ASSERT_TRUE(write_file(dir.file("song.ini"), "[loop]\nstart=0.5\nend=0.7\n"));
  // The global switch overrides both the module's looping and the sidecar's loop points; tear-down
  // turns it off again.
  q7f_disable_music_looping();
  for (const std::string &fn : {module, song, short_song}) {
    ASSERT_TRUE(play(fn));
    EXPECT_EQ(static_cast<int>(al_get_audio_stream_playmode(q7f_stream)), STREAM_PLAYS_ONCE) << fn;
  }
}

TEST_F(MusicPlayer, FadeStartsFromTheVolumeAndEndsInSilence) {
  // The fade should start from this volume, not from 1.
  q7f_set_new_music_volume(0.5f);
  ASSERT_TRUE(play(module));
  q7f_fade_out_music(1.0f);
  float last = 0.5f;
  for (int i = 0; i < 10; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The fade thread may destroy the stream at any time, so it is read under the mutex and a
    // missing stream counts as gain 0.
    al_lock_mutex(q7f_music_mutex);
    const float gain = q7f_stream ? al_get_audio_stream_gain(q7f_stream) : 0.0f;
    al_unlock_mutex(q7f_music_mutex);
    EXPECT_LE(gain, last);
    last = gain;
  }
  // Ten polls of 20 ms cover only part of the 1 s fade; the gain must have fallen yet stay
  // non-increasing.
  EXPECT_LT(last, 0.5f);
  EXPECT_TRUE(reaches_music_state(Q7F_MUSIC_STOPPED));
  al_lock_mutex(q7f_music_mutex);
  EXPECT_EQ(q7f_stream, nullptr);
  al_unlock_mutex(q7f_music_mutex);
}

TEST_F(MusicPlayer, StopOrNewMusicEndsARunningFade) {
  ASSERT_TRUE(play(module));
  // A fade of 10 ms, cut short by the stop that follows at once.
  q7f_fade_out_music(0.01f);
  q7f_stop_music();
  EXPECT_EQ(q7f_stream, nullptr);
  EXPECT_EQ(q7f_get_music_state(), Q7F_MUSIC_STOPPED);

  ASSERT_TRUE(play(module));
  q7f_fade_out_music(0.01f);
  ASSERT_TRUE(play(song));
  // 100 ms is well past the 10 ms fade, so a fade carried over to the new music would have lowered
  // its gain or stopped it by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(q7f_get_music_state(), Q7F_MUSIC_PLAYING);
  EXPECT_FLOAT_EQ(al_get_audio_stream_gain(q7f_stream), 1.0f);
}

TEST_F(MusicPlayer, RefusesNamesThatDoNotFit) {
  // Q7F_MUSIC_FILENAME_SIZE characters leave no room for the terminator.
  const std::string long_name(Q7F_MUSIC_FILENAME_SIZE, 'a');
  EXPECT_FALSE(q7f_play_music(long_name.c_str()));
  EXPECT_FALSE(q7f_play_music(nullptr));
  EXPECT_EQ(q7f_get_music_state(), Q7F_MUSIC_STOPPED);
  // A refused play starts no music thread.
  EXPECT_EQ(q7f_music_thread, nullptr);
}

// ---------------------------------------------------------------- halt and resume

class MusicAroundDrawingHalt : public MusicPlayer {
 protected:
  // Windowed, so a display exists to be the source of the events below.
  unsigned flags() const override { return q7f_test::WINDOWED_FLAGS | Q7F_USE_SOUND; }
  // Builds the event by hand and hands it straight to q7f_event_handler, with the framework's
  // display as its source as a real event from that display would have.
  void send(ALLEGRO_EVENT_TYPE type) {
    ALLEGRO_EVENT event = {};
    event.type = type;
    event.display.source = q7f_display;
    q7f_event_handler(&event);
  }
};

TEST_F(MusicAroundDrawingHalt, HaltPausesAndResumeRestartsTheMusic) {
  ASSERT_TRUE(play(module));
  send(ALLEGRO_EVENT_DISPLAY_HALT_DRAWING);
  EXPECT_EQ(q7f_get_music_state(), Q7F_MUSIC_PAUSED);
  EXPECT_FALSE(al_get_audio_stream_playing(q7f_stream));
  send(ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING);
  EXPECT_EQ(q7f_get_music_state(), Q7F_MUSIC_PLAYING);
  EXPECT_TRUE(al_get_audio_stream_playing(q7f_stream));
}

TEST_F(MusicAroundDrawingHalt, AHaltWhileANewTrackLoadsPausesThatTrack) {
  gate::use();
  ASSERT_TRUE(q7f_play_music(module.c_str()));
  al_set_standard_file_interface();
  send(ALLEGRO_EVENT_DISPLAY_HALT_DRAWING);  // must not wait for the load
  // Releasing the load after the halt lets the track finish loading into PAUSED instead of
  // PLAYING.
  gate::let_through();
  EXPECT_EQ(settled_music_state(), Q7F_MUSIC_PAUSED);
  ASSERT_NE(q7f_stream, nullptr);
  EXPECT_FALSE(al_get_audio_stream_playing(q7f_stream));
  send(ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING);
  EXPECT_EQ(q7f_get_music_state(), Q7F_MUSIC_PLAYING);
  EXPECT_TRUE(al_get_audio_stream_playing(q7f_stream));
}

TEST_F(MusicAroundDrawingHalt, HaltWithoutMusicLeavesItStopped) {
  send(ALLEGRO_EVENT_DISPLAY_HALT_DRAWING);
  send(ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING);
  EXPECT_EQ(q7f_get_music_state(), Q7F_MUSIC_STOPPED);
  EXPECT_EQ(q7f_stream, nullptr);
}

}  // namespace
