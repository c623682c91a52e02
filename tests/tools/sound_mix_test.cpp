// Tests of how the generated music and effects sound as the game's mixer
// plays them: each tune and each effect goes through the framework's own
// player into Allegro's default mixer, whose output OpenAL Soft's "wave"
// backend captures; libebur128 measures loudness, range, true peak and the
// stereo image, a short FFT the spectrum. The test runs with a sped-up clock
// (see tests/CMakeLists.txt), so a minute of music takes a quarter minute.
// Depends on the build's data/ (MARBLO_BINARY_DIR), q7f and libebur128.
#include <allegro5/allegro_audio.h>
#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "q7f/audio/music.h"
#include "q7f/q7f.h"
#include "q7f/audio/sound.h"
#include "support/audio.h"
#include "support/framework.h"

// Allegro's audio libraries are built without frame pointers, so only the
// slow unwinder tells their own leaks (see lsan.supp) from the project's.
extern "C" const char *__asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

const auto *const capture_environment = testing::AddGlobalTestEnvironment(new q7f_test::AudioCaptureEnvironment);

constexpr int RATE = 44100;

std::string data_path(const std::string &relative) {
  const char *dir = std::getenv("MARBLO_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/data/" + relative;
}

void rest(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

struct StateDeleter {
  void operator()(ebur128_state *s) const { ebur128_destroy(&s); }
};
using Meter = std::unique_ptr<ebur128_state, StateDeleter>;
Meter meter(unsigned channels, int mode) { return Meter(ebur128_init(channels, RATE, mode)); }

double decibels(double linear) { return 20 * std::log10(std::max(linear, 1e-9)); }

// Interleaved stereo frames.
using Stereo = std::vector<float>;
size_t frame_count(const Stereo &s) { return s.size() / 2; }

// The frames from the first that is not silent.
Stereo from_first_sound(const Stereo &s) {
  size_t i = 0;
  while (i + 1 < s.size() && s[i] == 0 && s[i + 1] == 0) i += 2;
  return Stereo(s.begin() + std::ptrdiff_t(i), s.end());
}

// Every measurement that the mix is held to.
struct Measured {
  double integrated = 0, range = 0, true_peak = 0;  // LUFS, LU, dBTP
  double loudest_short_term = -HUGE_VAL;            // LUFS, 3 s windows
  double loudest_momentary = -HUGE_VAL;             // LUFS, 400 ms windows
  double mid = 0, side = 0;  // LUFS of (L+R)/2 and (L-R)/2 played on both speakers
};

Measured measure(const Stereo &s) {
  Meter all = meter(2, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_S | EBUR128_MODE_M);
  Meter mid = meter(2, EBUR128_MODE_I), side = meter(2, EBUR128_MODE_I);
  Measured m;
  constexpr size_t STEP = RATE / 100;  // windows are read every 10 ms
  std::vector<float> mids, sides;
  for (size_t f = 0; f < frame_count(s); f += STEP) {
    const size_t n = std::min(STEP, frame_count(s) - f);
    ebur128_add_frames_float(all.get(), &s[2 * f], n);
    mids.clear();
    sides.clear();
    for (size_t i = f; i < f + n; ++i) {
      const float l = s[2 * i], r = s[2 * i + 1];
      mids.insert(mids.end(), 2, (l + r) / 2);
      sides.insert(sides.end(), 2, (l - r) / 2);
    }
    ebur128_add_frames_float(mid.get(), mids.data(), n);
    ebur128_add_frames_float(side.get(), sides.data(), n);
    double v;
    if (f >= size_t(3 * RATE) && ebur128_loudness_shortterm(all.get(), &v) == EBUR128_SUCCESS) m.loudest_short_term = std::max(m.loudest_short_term, v);
    if (ebur128_loudness_momentary(all.get(), &v) == EBUR128_SUCCESS) m.loudest_momentary = std::max(m.loudest_momentary, v);
  }
  ebur128_loudness_global(all.get(), &m.integrated);
  ebur128_loudness_range(all.get(), &m.range);
  double left = 0, right = 0;
  ebur128_true_peak(all.get(), 0, &left);
  ebur128_true_peak(all.get(), 1, &right);
  m.true_peak = decibels(std::max(left, right));
  ebur128_loudness_global(mid.get(), &m.mid);
  ebur128_loudness_global(side.get(), &m.side);
  return m;
}

// The true peak of mono 16-bit samples, in dBTP.
double true_peak_of(const int16_t *data, unsigned n) {
  Meter m = meter(1, EBUR128_MODE_TRUE_PEAK);
  std::vector<float> v(n);
  for (unsigned i = 0; i < n; ++i) v[i] = data[i] / 32768.0f;
  ebur128_add_frames_float(m.get(), v.data(), n);
  double peak = 0;
  ebur128_true_peak(m.get(), 0, &peak);
  return decibels(peak);
}

// In-place radix-2 FFT; the size is a power of two.
void fft(std::vector<std::complex<double>> &a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * M_PI / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1;
      for (size_t k = 0; k < len / 2; ++k, wk *= w) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// Energy in dB below 200 Hz, from 200 Hz to 5 kHz and above 5 kHz, both
// channels, Hann-windowed blocks.
struct Bands {
  double low, mid, high;
};
Bands bands_of(const Stereo &s) {
  constexpr size_t N = 4096;
  double energy[3] = {0, 0, 0};
  std::vector<std::complex<double>> block(N);
  for (int channel = 0; channel < 2; ++channel)
    for (size_t f = 0; f + N <= frame_count(s); f += N) {
      for (size_t i = 0; i < N; ++i) block[i] = s[2 * (f + i) + size_t(channel)] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / N));
      fft(block);
      for (size_t k = 1; k < N / 2; ++k) {
        const double hz = double(k) * RATE / N;
        energy[hz < 200 ? 0 : hz <= 5000 ? 1 : 2] += std::norm(block[k]);
      }
    }
  auto db = [](double e) { return 10 * std::log10(std::max(e, 1e-30)); };
  return {db(energy[0]), db(energy[1]), db(energy[2])};
}

class SoundMix : public q7f_test::FrameworkTest {
 protected:
  unsigned flags() const override { return Q7F_NO_DISPLAY | Q7F_USE_SOUND; }
  void SetUp() override {
    q7f_test::FrameworkTest::SetUp();
    ASSERT_TRUE(q7f_flags & Q7F_USE_SOUND) << "no audio output";
    ASSERT_NE(q7f_test::audio_capture(), nullptr);
  }
};

// A tune as the game plays it, one whole pass and a little past its loop;
// `length` receives the pass's length in seconds as the stream reports it.
Stereo play_tune(const std::string &file, double *length) {
  const q7f_test::AudioCapture &capture = *q7f_test::audio_capture();
  const size_t mark = capture.mark();
  *length = 0;
  if (!q7f_play_music(file.c_str())) return {};
  for (int i = 0; i < 2000 && q7f_get_music_state() == Q7F_MUSIC_LOADING; ++i) rest(0.005);
  if (q7f_get_music_state() != Q7F_MUSIC_PLAYING) return {};
  *length = al_get_audio_stream_length_secs(q7f_stream);
  // Past the loop: the position comes back round to the start.
  double last = 0;
  for (int i = 0; i < int(*length * 200) + 4000; ++i) {
    const double position = al_get_audio_stream_position_secs(q7f_stream);
    if (position + 1 < last) break;
    last = position;
    rest(0.005);
  }
  rest(0.5);
  q7f_stop_music();
  return from_first_sound(capture.frames_since(mark));
}

struct Tune {
  const char *file;
};
constexpr Tune tunes[] = {{"verge_of_happiness_remix.xm"}, {"going_for_it.xm"}};

// When the sped-up capture outruns the mixer on a busy machine, OpenAL Soft
// plays whole buffers of digital silence in between and the mix carries on
// after them. Music and effects never hold both channels at exactly zero
// for 64 frames, so such runs are taken out; the number taken out.
int remove_dropouts(Stereo &s) {
  constexpr size_t SHORTEST = 64;
  Stereo kept;
  kept.reserve(s.size());
  size_t zeros = 0;
  int dropouts = 0;
  for (size_t f = 0; f < frame_count(s); ++f) {
    if (s[2 * f] == 0 && s[2 * f + 1] == 0) {
      ++zeros;
      continue;
    }
    if (zeros >= SHORTEST && !kept.empty()) ++dropouts;
    if (zeros < SHORTEST) kept.insert(kept.end(), 2 * zeros, 0.0f);
    zeros = 0;
    kept.insert(kept.end(), {s[2 * f], s[2 * f + 1]});
  }
  s = std::move(kept);
  return dropouts;
}

// The largest change from one sample to the next in either channel, over
// frames [from, to).
float largest_step(const Stereo &s, size_t from, size_t to) {
  float step = 0;
  for (size_t f = std::max<size_t>(from, 1); f < to; ++f)
    for (size_t c = 0; c < 2; ++c) step = std::max(step, std::fabs(s[2 * f + c] - s[2 * (f - 1) + c]));
  return step;
}

// One pass of a tune as the game plays it, with what was measured of it.
struct Played {
  double length = 0;  // seconds before the loop, as the stream reports it
  Stereo all;         // the pass and a little past its loop
  Stereo pass;
  Measured measured;
};

// Both tunes are played once per run; the tests share what was heard.
const std::vector<Played> &played_tunes() {
  static std::vector<Played> played;
  if (!played.empty()) return played;
  for (const Tune &t : tunes) {
    Played p;
    // A capture without drop-outs is preferred; a few frames can go missing
    // around one, which the measurements do not notice.
    int fewest = -1;
    for (int attempt = 0; attempt < 3 && fewest != 0; ++attempt) {
      double length = 0;
      Stereo heard = play_tune(data_path(std::string("music/") + t.file), &length);
      const int dropouts = remove_dropouts(heard);
      if (fewest < 0 || dropouts < fewest) {
        fewest = dropouts;
        p.all = std::move(heard);
        p.length = length;
      }
    }
    const size_t frames = size_t(p.length * RATE);
    if (frame_count(p.all) > frames) p.pass.assign(p.all.begin(), p.all.begin() + std::ptrdiff_t(2 * frames));
    p.measured = measure(p.pass);
    played.push_back(std::move(p));
  }
  return played;
}

// Loud enough without clipping, sections that breathe, a wide image that
// still works in mono, a full spectrum, a minute or more before the loop,
// and a loop that joins without a click.
TEST_F(SoundMix, EachTuneIsLoudWideFullAndBreathesAndLoopsWithoutAClick) {
  const std::vector<Played> &played = played_tunes();
  for (size_t i = 0; i < played.size(); ++i) {
    const Played &p = played[i];
    SCOPED_TRACE(tunes[i].file);
    const size_t pass = frame_count(p.pass);
    ASSERT_GE(p.length, 60.0);
    ASSERT_GT(frame_count(p.all), pass + RATE / 10) << "the capture stopped before the loop";
    const Measured &m = p.measured;
    EXPECT_NEAR(m.integrated, -16.0, 1.0);
    EXPECT_LE(m.true_peak, -1.0);
    EXPECT_GE(m.range, 4.0);
    EXPECT_GE(m.side, m.mid - 15.0) << "side under mid";
    EXPECT_NEAR(m.mid, m.integrated, 1.0) << "mono fold-down";
    const Bands b = bands_of(p.pass);
    const double loudest = std::max({b.low, b.mid, b.high});
    EXPECT_GE(b.low, loudest - 20.0) << "low band";
    EXPECT_GE(b.mid, loudest - 20.0) << "mid band";
    EXPECT_GE(b.high, loudest - 20.0) << "high band";
    // The capture starts within a few milliseconds of the tune, so the loop
    // lies within 20 ms of one pass after the first sound.
    const size_t near = RATE / 50;
    EXPECT_LE(largest_step(p.all, pass - near, pass + near), largest_step(p.all, 1, pass - near)) << "click at the loop";
    std::printf("%s: %.1f s, %.1f LUFS, LRA %.1f LU, %.1f dBTP, short-term up to %.1f LUFS, mid %.1f, side %.1f LUFS, "
                "bands %.1f / %.1f / %.1f dB\n",
                tunes[i].file, p.length, m.integrated, m.range, m.true_peak, m.loudest_short_term, m.mid, m.side, b.low, b.mid, b.high);
  }
}

struct Effect {
  const char *file;
  bool menu = false;  // a menu sound, meant to sit under the music
};
constexpr Effect effects[] = {{"sfx0005.wav"},      {"sfx0000.wav"},        {"sfx0001.wav"},
                              {"sfx0004.wav"},      {"score_up.wav"},       {"sfx0008.wav"},
                              {"menu_move.wav", true}, {"menu_confirm.wav", true}, {"menu_back.wav", true}};

struct SampleDeleter {
  void operator()(ALLEGRO_SAMPLE *s) const { al_destroy_sample(s); }
};

// Each effect as the game plays it (gain 1, centre): under full scale; the
// game's effects as loud as one another and clearly above the loudest moment
// of either tune, the menus' sounds clearly under it.
TEST_F(SoundMix, EffectsMatchOneAnotherAndStandAboveTheMusicAndMenuSoundsSitUnderIt) {
  double loudest_music_short_term = -HUGE_VAL;
  for (const Played &p : played_tunes()) loudest_music_short_term = std::max(loudest_music_short_term, p.measured.loudest_short_term);
  ASSERT_GT(loudest_music_short_term, -70.0) << "the tunes were not heard";
  const q7f_test::AudioCapture &capture = *q7f_test::audio_capture();
  std::vector<double> levels;
  for (const Effect &e : effects) {
    SCOPED_TRACE(e.file);
    std::unique_ptr<ALLEGRO_SAMPLE, SampleDeleter> sample(al_load_sample(data_path(std::string("sounds/") + e.file).c_str()));
    ASSERT_TRUE(sample);
    const unsigned n = al_get_sample_length(sample.get());
    EXPECT_LE(true_peak_of(static_cast<const int16_t *>(al_get_sample_data(sample.get())), n), -1.0);
    const size_t mark = capture.mark();
    ASSERT_TRUE(q7f_play_sample(sample.get(), 1.0f, 0.0f, 1.0f));
    rest(double(n) / al_get_sample_frequency(sample.get()) + 0.3);
    Stereo heard = from_first_sound(capture.frames_since(mark));
    remove_dropouts(heard);
    const Measured m = measure(heard);
    if (e.menu) {
      EXPECT_GT(m.loudest_momentary, -70.0) << "heard";
      EXPECT_LE(m.loudest_momentary, loudest_music_short_term - 3.0);
    } else {
      levels.push_back(m.loudest_momentary);
      EXPECT_GE(m.loudest_momentary, loudest_music_short_term + 3.0);
    }
    std::printf("%s: momentary up to %.1f LUFS (music up to %.1f LUFS short-term)\n", e.file, m.loudest_momentary, loudest_music_short_term);
  }
  const auto [quietest, loudest] = std::minmax_element(levels.begin(), levels.end());
  EXPECT_LE(*loudest - *quietest, 3.0);
}

}  // namespace
