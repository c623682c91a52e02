// Tests of the sound effects: sidecar reading, pan and gain from positions,
// one-shot samples that really reach the mixer, the streaming ring, the
// sample queue, and silence without a sound device.
#include <allegro5/allegro_audio.h>
#include <gtest/gtest.h>

#include <string>

#include "q7f/q7f.h"
#include "q7f/audio/sound.h"
#include "support/audio.h"
#include "support/framework.h"

// Allegro's audio libraries are built without frame pointers, so only the
// slow unwinder sees far enough to tell their own leaks (see lsan.supp) from
// the project's. The plain build never calls this.
extern "C" const char *__asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

using q7f_test::TempDir;
using q7f_test::write_file;
using q7f_test::write_wav;

// Allegro reports the play mode of a stream as its internal stream variant.
constexpr int STREAM_PLAYS_ONCE = 0x103;
constexpr int STREAM_LOOPS = 0x104;

// Registered during static initialization, before RUN_ALL_TESTS; googletest owns and deletes the
// environment.
const auto *const capture_environment = testing::AddGlobalTestEnvironment(new q7f_test::AudioCaptureEnvironment);

// ---------------------------------------------------------------- sidecar

class SoundSidecar : public q7f_test::FrameworkTest {
 protected:
  // Reading a sidecar needs neither a display nor sound.
  unsigned flags() const override { return Q7F_NO_DISPLAY; }
  TempDir dir;
};

TEST_F(SoundSidecar, ReadsEveryKeyWithItsClampingAndDefaults) {
  struct Case {
    const char *text;
    float start, end;
    bool disabled;
    float gain;
  };
  // Traced from the rows: disabled is true only for "true" in any case, not "yes" or "1"; gain is
  // clamped to 0..10, so 25 gives 10 and -3 gives 0; "loud", nan and infinities read as 0; an
  // empty file still writes the defaults 0, 0, false and 1.
  constexpr Case cases[] = {
      {"[loop]\ndisabled=TRUE\n", 0, 0, true, 1},
      {"[loop]\ndisabled=true\n", 0, 0, true, 1},
      {"[loop]\ndisabled=yes\n", 0, 0, false, 1},
      {"[loop]\ndisabled=1\n", 0, 0, false, 1},
      {"[loop]\nstart=2.5\nend=10\n", 2.5f, 10, false, 1},
      {"[loop]\nend=4\n", 0, 4, false, 1},
      {"[settings]\ngain=25\n", 0, 0, false, 10},
      {"[settings]\ngain=-3\n", 0, 0, false, 0},
      {"[settings]\ngain=0.5\n", 0, 0, false, 0.5f},
      {"[settings]\ngain=loud\n", 0, 0, false, 0},
      {"[settings]\ngain=nan\n[loop]\nstart=inf\nend=-inf\n", 0, 0, false, 0},
      {"", 0, 0, false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(write_file(dir.file("theme.ini"), c.text));
    // The outputs start at values that differ from every expectation, so each check proves the
    // call wrote its value.
    float start = -1, end = -1, gain = -1;
    bool disabled = !c.disabled;
    // The sidecar is found by swapping the extension, theme.xm for theme.ini.
    EXPECT_TRUE(_q7f_get_sample_settings(dir.file("theme.xm").c_str(), &start, &end, &disabled, &gain));
    EXPECT_FLOAT_EQ(start, c.start);
    EXPECT_FLOAT_EQ(end, c.end);
    EXPECT_EQ(disabled, c.disabled);
    EXPECT_FLOAT_EQ(gain, c.gain);
  }
}

TEST_F(SoundSidecar, MissingFileLeavesTheCallersDefaults) {
  float start = -1, end = -1, gain = 7;
  bool disabled = true;
  // A missing sidecar and a null name both return false and leave every output as the caller set
  // it.
  EXPECT_FALSE(_q7f_get_sample_settings(dir.file("quiet.wav").c_str(), &start, &end, &disabled, &gain));
  EXPECT_FALSE(_q7f_get_sample_settings(nullptr, &start, &end, &disabled, &gain));
  EXPECT_EQ(start, -1);
  EXPECT_EQ(end, -1);
  EXPECT_TRUE(disabled);
  EXPECT_EQ(gain, 7);
}

TEST_F(SoundSidecar, NullOutArgumentsAreSkipped) {
  ASSERT_TRUE(write_file(dir.file("theme.ini"), "[settings]\ngain=3\n"));
  float gain = 0;
  // Outputs passed as null are skipped, so a caller may ask for the gain alone.
  EXPECT_TRUE(_q7f_get_sample_settings(dir.file("theme.ogg").c_str(), nullptr, nullptr, nullptr, &gain));
  EXPECT_FLOAT_EQ(gain, 3);
}

// ---------------------------------------------------------------- positions

class SoundPosition : public testing::Test {
 protected:
  // The sound volume is process-wide, so it is put back after each test.
  void TearDown() override { q7f_set_sound_volume(1.0f); }
};

TEST_F(SoundPosition, PanIsTheHorizontalDirectionToTheSound) {
  struct Case {
    float x1, y1, x2, y2, pan;
  };
  // Pan is the horizontal distance over the full distance: (10, 10) gives 10 / √200 ≈ 0.7071,
  // straight up or down gives 0, and a sound at the listener's own point gives -1.
  constexpr Case cases[] = {
      {0, 0, 10, 0, 1}, {0, 0, -10, 0, -1}, {0, 0, 0, 10, 0}, {5, 5, 5, -20, 0},
      {0, 0, 10, 10, 0.70710678f}, {3, 3, 3, 3, -1},
  };
  for (const Case &c : cases) {
    EXPECT_NEAR(q7f_get_sound_position(c.x1, c.y1, c.x2, c.y2), c.pan, 1e-5) << c.x2 << "," << c.y2;
  }
}

TEST_F(SoundPosition, GainFallsToNothingAtTheMaximumDistance) {
  q7f_set_sound_volume(0.8f);
  EXPECT_FLOAT_EQ(q7f_get_sound_volume(), 0.8f);
  struct Case {
    float x2, y2, max_distance, gain;
  };
  // Gain is the sound volume scaled by 1 − distance / max_distance, floored at 0: (30, 40) lies 50
  // away, so 0.8 × 0.5 = 0.4; 150 and exactly 100 give 0, and a max_distance of 0 gives 0.
  constexpr Case cases[] = {
      {50, 0, 100, 0.4f}, {0, 150, 100, 0}, {30, 40, 100, 0.4f}, {0, 0, 100, 0.8f}, {100, 0, 100, 0}, {0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    EXPECT_NEAR(q7f_get_sound_gain(0, 0, c.x2, c.y2, c.max_distance), c.gain, 1e-5) << c.x2 << "," << c.y2;
  }
}

// ---------------------------------------------------------------- without sound

TEST(SoundWithoutDevice, EveryCallIsASilentNoOp) {
  ASSERT_TRUE(q7f_test::start_framework(Q7F_NO_DISPLAY));
  TempDir dir;
  ASSERT_TRUE(write_wav(dir.file("beep.wav"), 0.1));
  // Confirms the framework really runs without sound before testing the silent path.
  ASSERT_EQ(q7f_flags & Q7F_USE_SOUND, 0u);
  int dummy = 0;
  auto *sample = reinterpret_cast<ALLEGRO_SAMPLE *>(&dummy);  // never touched without sound
  EXPECT_FALSE(q7f_play_sample(sample, 1, 0, 1));
  EXPECT_EQ(q7f_stream_sample(dir.file("beep.wav").c_str(), 1, 0), nullptr);
  EXPECT_FALSE(q7f_queue_sample(sample));
  // A refused queue call leaves the count at 0.
  EXPECT_EQ(q7f_queued_samples, 0);
  q7f_poll_sound_queue();
  q7f_clear_sample_queue();
  EXPECT_EQ(q7f_get_queue_sample(), nullptr);
  q7f_test::stop_framework();
}

// ---------------------------------------------------------------- with sound

class SoundPlayback : public q7f_test::FrameworkTest {
 protected:
  unsigned flags() const override { return Q7F_NO_DISPLAY | Q7F_USE_SOUND; }
  void SetUp() override {
    q7f_test::FrameworkTest::SetUp();
    // Fails at once with a message when sound could not be started.
    ASSERT_TRUE(q7f_flags & Q7F_USE_SOUND) << "no audio output";
    ASSERT_TRUE(write_wav(dir.file("beep.wav"), 0.3));
    sample = al_load_sample(dir.file("beep.wav").c_str());
    ASSERT_NE(sample, nullptr);
  }
  void TearDown() override {
    // Every playing sample is stopped before the framework goes down, and the sample is destroyed
    // only after the tear-down.
    al_stop_samples();
    q7f_test::FrameworkTest::TearDown();
    if (sample) al_destroy_sample(sample);
    q7f_set_sound_volume(1.0f);
  }
  TempDir dir;
  ALLEGRO_SAMPLE *sample = nullptr;
};

TEST_F(SoundPlayback, PlayedSampleReachesTheMixerAtTheSoundVolume) {
  q7f_set_sound_volume(0.0f);
  size_t mark = q7f_test::audio_capture()->mark();
  ASSERT_TRUE(q7f_play_sample(sample, 1, 0, 1));
  // At volume 0 the mixer gets nothing audible within 0.5 s; the same sample at 1.0 must then be
  // heard.
  EXPECT_FALSE(q7f_test::audio_capture()->wait_for_sound(mark, 0.5));
  q7f_set_sound_volume(1.0f);
  mark = q7f_test::audio_capture()->mark();
  ASSERT_TRUE(q7f_play_sample(sample, 1, 0, 1));
  EXPECT_TRUE(q7f_test::audio_capture()->wait_for_sound(mark));
}

TEST_F(SoundPlayback, EachPlayedSampleGetsItsOwnId) {
  ASSERT_TRUE(q7f_play_sample(sample, 1, 0, 1));
  // The id is copied, so the next play cannot change first.
  const ALLEGRO_SAMPLE_ID first = q7f_sample_id;
  ASSERT_TRUE(q7f_play_sample(sample, 1, 0, 1));
  EXPECT_NE(q7f_sample_id._id, first._id);
  EXPECT_FALSE(q7f_play_sample(nullptr, 1, 0, 1));
}

TEST_F(SoundPlayback, SixteenSamplesPlayAtOnceAndNoMore) {
  // Sixteen plays at low gain succeed and the seventeenth is refused.
  for (int i = 0; i < 16; i++) EXPECT_TRUE(q7f_play_sample(sample, 1, 0, 0.1f)) << i;
  EXPECT_FALSE(q7f_play_sample(sample, 1, 0, 0.1f));
}

TEST_F(SoundPlayback, StreamedSoundLoopsOnlyBetweenSidecarLoopPoints) {
  struct Case {
    const char *sidecar;
    int mode;
  };
  // Unlike music, a streamed sound with no sidecar plays once; it loops only with a non-empty
  // range that is not disabled, so 0.2..0.2 and disabled=True play once.
  constexpr Case cases[] = {
      {nullptr, STREAM_PLAYS_ONCE},
      {"[loop]\nstart=0.1\nend=0.2\n", STREAM_LOOPS},
      {"[loop]\nstart=0.2\nend=0.2\n", STREAM_PLAYS_ONCE},
      {"[loop]\nstart=0.1\nend=0.2\ndisabled=True\n", STREAM_PLAYS_ONCE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sidecar ? c.sidecar : "no sidecar");
    std::remove(dir.file("beep.ini").c_str());
    if (c.sidecar) {
      ASSERT_TRUE(write_file(dir.file("beep.ini"), c.sidecar));
    }
    ALLEGRO_AUDIO_STREAM *stream = q7f_stream_sample(dir.file("beep.wav").c_str(), 1, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(static_cast<int>(al_get_audio_stream_playmode(stream)), c.mode);
    EXPECT_TRUE(al_get_audio_stream_playing(stream));
    EXPECT_TRUE(al_get_audio_stream_attached(stream));
  }
}

TEST_F(SoundPlayback, StreamedSoundGainCombinesArgumentVolumeAndSidecar) {
  ASSERT_TRUE(write_file(dir.file("beep.ini"), "[settings]\ngain=3\n"));
  q7f_set_sound_volume(0.5f);
  ALLEGRO_AUDIO_STREAM *stream = q7f_stream_sample(dir.file("beep.wav").c_str(), 0.4f, -0.5f);
  ASSERT_NE(stream, nullptr);
  // The gain is the argument times the sound volume times the sidecar gain: 0.4 × 0.5 × 3 = 0.6;
  // the pan is passed through unchanged.
  EXPECT_FLOAT_EQ(al_get_audio_stream_gain(stream), 0.6f);
  EXPECT_FLOAT_EQ(al_get_audio_stream_pan(stream), -0.5f);
}

TEST_F(SoundPlayback, StreamRingReusesItsSlotsAfterThirtyTwo) {
  ASSERT_TRUE(write_wav(dir.file("tick.wav"), 0.02));
  const std::string tick = dir.file("tick.wav");
  ALLEGRO_AUDIO_STREAM *first = q7f_stream_sample(tick.c_str(), 1, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(_q7f_sample_stream[0], first);
  // After Q7F_SAMPLE_STREAM_SLOTS streams the slot index wraps back to 0, so the next stream
  // replaces slot 0 and the index moves to 1.
  for (int i = 1; i < Q7F_SAMPLE_STREAM_SLOTS; i++) ASSERT_NE(q7f_stream_sample(tick.c_str(), 1, 0), nullptr);
  EXPECT_EQ(_q7f_sample_stream_slot, 0);
  ALLEGRO_AUDIO_STREAM *again = q7f_stream_sample(tick.c_str(), 1, 0);
  EXPECT_EQ(_q7f_sample_stream[0], again);
  EXPECT_EQ(_q7f_sample_stream_slot, 1);

  // Clean-up empties every slot and resets the index.
  _q7f_clean_up_sound_data();
  for (ALLEGRO_AUDIO_STREAM *stream : _q7f_sample_stream) EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(_q7f_sample_stream_slot, 0);
}

TEST_F(SoundPlayback, UnstreamableFileYieldsNullAndKeepsTheSlot) {
  ASSERT_TRUE(write_file(dir.file("broken.wav"), "RIFF but not really"));
  EXPECT_EQ(q7f_stream_sample(dir.file("missing.wav").c_str(), 1, 0), nullptr);
  EXPECT_EQ(q7f_stream_sample(dir.file("broken.wav").c_str(), 1, 0), nullptr);
  EXPECT_EQ(q7f_stream_sample(nullptr, 1, 0), nullptr);
  // A missing file, a file that cannot be decoded and a null name all return null without moving
  // the slot index.
  EXPECT_EQ(_q7f_sample_stream_slot, 0);
}

TEST_F(SoundPlayback, QueueTakesThirtyTwoSamplesAndRefusesMore) {
  for (int i = 0; i < Q7F_SAMPLE_QUEUE_SIZE; i++) ASSERT_TRUE(q7f_queue_sample(sample)) << i;
  EXPECT_FALSE(q7f_queue_sample(sample));
  // A null sample is refused as well.
  EXPECT_FALSE(q7f_queue_sample(nullptr));
  EXPECT_EQ(q7f_queued_samples, Q7F_SAMPLE_QUEUE_SIZE);
  q7f_clear_sample_queue();
  EXPECT_EQ(q7f_queued_samples, 0);
  // Clearing resets the count and empties every entry.
  for (ALLEGRO_SAMPLE *queued : q7f_sample_queue) EXPECT_EQ(queued, nullptr);
}

TEST_F(SoundPlayback, QueuePlaysOneSampleAfterAnother) {
  ALLEGRO_SAMPLE *second = al_load_sample(dir.file("beep.wav").c_str());
  ASSERT_NE(second, nullptr);
  q7f_set_sound_volume(0.25f);
  ASSERT_TRUE(q7f_queue_sample(sample));
  ASSERT_TRUE(q7f_queue_sample(second));

  // The first poll starts the head sample at the sound volume and moves the rest forward, so
  // second is now at index 0.
  q7f_poll_sound_queue();
  ASSERT_NE(q7f_queue_sample_instance, nullptr);
  EXPECT_EQ(al_get_sample_data(al_get_sample(q7f_queue_sample_instance)), al_get_sample_data(sample));
  EXPECT_FLOAT_EQ(al_get_sample_instance_gain(q7f_queue_sample_instance), 0.25f);
  EXPECT_EQ(q7f_queued_samples, 1);
  EXPECT_EQ(q7f_sample_queue[0], second);

  // The head still plays, so the next one waits.
  ALLEGRO_SAMPLE_INSTANCE *head = q7f_queue_sample_instance;
  q7f_poll_sound_queue();
  EXPECT_EQ(q7f_queue_sample_instance, head);
  EXPECT_EQ(q7f_queued_samples, 1);

  // Stopping the head by hand lets the next poll start the waiting sample.
  al_stop_sample_instance(head);
  q7f_poll_sound_queue();
  ASSERT_NE(q7f_queue_sample_instance, nullptr);
  EXPECT_EQ(al_get_sample_data(al_get_sample(q7f_queue_sample_instance)), al_get_sample_data(second));
  EXPECT_EQ(q7f_queued_samples, 0);

  q7f_clear_sample_queue();
  // Clearing also drops the playing instance.
  EXPECT_EQ(q7f_queue_sample_instance, nullptr);
  // second was loaded by this test, so the test destroys it.
  al_destroy_sample(second);
}

}  // namespace
