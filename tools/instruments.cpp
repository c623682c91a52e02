// Additive and noise synthesis of the music's instruments. A pitched
// waveform repeats every 128 samples, so that loops of whole periods are
// seamless; played at 33,452 Hz (C-4 raised two octaves) that is about
// middle C, two cents flat, which every pitched instrument shares.
#include "instruments.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "synth.h"

namespace instruments {

namespace {

using synth::PI;

// Every pitched sample's length and loop length are whole multiples of this period.
constexpr int PERIOD = 128;
constexpr double RATE = 33452;     // 8,363 Hz two octaves up
constexpr int RELATIVE_NOTE = 24;  // two octaves, to match that rate

// The vector is scaled so that its peak sits at 0.95 of full scale; all-zero input is left
// unscaled, avoiding division by zero.
std::vector<int16_t> to_sample(std::vector<float> v) {
  const float peak = synth::peak_of(v);
  if (peak > 0)
    for (float &x : v) x *= 0.95f / peak;
  return synth::to_pcm16(v);
}

// Sums harmonics k = 1.. of a 128-sample period, each with an amplitude
// that may change over time (sample index n), for `length` samples.
std::vector<float> additive(int length, int harmonics, const std::function<double(int, int)> &amplitude, int cycles_per_loop = 0,
                            int loop_length = 0) {
  std::vector<float> v(size_t(length), 0.0f);
  for (int n = 0; n < length; ++n) {
    double s = 0;
    for (int k = 1; k <= harmonics; ++k) {
      const double a = amplitude(k, n);
      // Zero amplitudes skip both sine evaluations.
      if (a == 0) continue;
      s += a * std::sin(2 * PI * k * n / PERIOD);
      // A second voice that runs one cycle ahead over the loop: a slow, seamless chorus.
      if (loop_length) s += 0.7 * a * std::sin(2 * PI * k * double(cycles_per_loop + 1) * n / loop_length);
    }
    v[size_t(n)] = float(s);
  }
  return v;
}

xm::Instrument pitched(const char *name, std::vector<float> v, int loop_start, int loop_length) {
  xm::Instrument ins;
  ins.name = name;
  ins.sample = to_sample(std::move(v));
  ins.loop_start = loop_start;
  ins.loop_length = loop_length;
  // An offset of 24 semitones makes the sample play at RATE for its base note.
  ins.relative_note = RELATIVE_NOTE;
  return ins;
}

// A bright attack that settles into a steady tone before the loop begins.
double settling(double start, double steady, int n, double tau) { return steady + (start - steady) * std::exp(-n / tau); }

std::vector<float> noise_hit(double seconds, uint32_t seed, const std::function<double(double, double, double)> &shape) {
  synth::Noise noise(seed);
  // The low-passed part lets a shape subtract it from white and keep only the content above about
  // 1800 Hz.
  synth::LowPass low(1800, RATE);
  std::vector<float> v(size_t(seconds * RATE));
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = double(i) / RATE;
    const double white = noise.next();
    const double lowpart = low.step(float(white));
    v[i] = float(shape(t, white, lowpart));
  }
  return v;
}

xm::Instrument drum(const char *name, std::vector<float> v) {
  xm::Instrument ins;
  ins.name = name;
  ins.sample = to_sample(std::move(v));
  ins.relative_note = RELATIVE_NOTE;
  return ins;
}

}  // namespace

xm::Instrument pad(int attack_ticks) {
  constexpr int LOOP = PERIOD * 128;
  // Harmonic k has amplitude k^-1.5, the same for all n.
  auto v = additive(LOOP, 20, [](int k, int) { return 1.0 / std::pow(k, 1.5); }, 128, LOOP);
  xm::Instrument ins = pitched("pad", std::move(v), 0, LOOP);
  ins.envelope = {{{0, 0}, {uint16_t(attack_ticks), 64}}, 1};
  ins.fadeout = 900;
  ins.volume = 48;
  return ins;
}

xm::Instrument electric_piano() {
  // The loop starts at 8192, where the settling terms have decayed: harmonic 14's tau of 120 is
  // long spent, and harmonic 2's leaves e^-9.1 of its excess.
  constexpr int LENGTH = PERIOD * 96, LOOP = PERIOD * 32;
  auto v = additive(LENGTH, 14, [](int k, int n) {
    switch (k) {
      case 1: return 1.0;
      case 2: return settling(0.35, 0.12, n, 900);
      case 3: return settling(0.25, 0.03, n, 700);
      case 14: return settling(0.12, 0.0, n, 120);
      // Harmonics 4 to 7 decay to nothing with tau 400; harmonics 8 to 13 stay silent.
      default: return k <= 7 ? settling(0.12 / k, 0.0, n, 400) : 0.0;
    }
  });
  xm::Instrument ins = pitched("electric piano", std::move(v), LENGTH - LOOP, LOOP);
  ins.envelope = {{{0, 64}, {6, 50}, {30, 30}, {90, 14}, {220, 4}, {400, 0}}, -1};
  ins.fadeout = 1200;
  return ins;
}

xm::Instrument bass(bool punchy) {
  constexpr int LENGTH = PERIOD * 64, LOOP = PERIOD * 16;
  auto v = additive(LENGTH, 10, [punchy](int k, int n) {
    // Index 0 is never read, because k starts at 1.
    const double steady[] = {0, 1.0, 0.45, 0.2, 0.1, 0.05};
    const double base = k <= 5 ? steady[k] : 0.0;
    // A decaying extra 1/k on every harmonic gives the attack; the punchy version is twice as
    // strong and lasts longer.
    const double bite = (punchy ? 0.6 : 0.3) / k;
    return base + settling(bite, 0.0, n, punchy ? 500 : 300);
  });
  xm::Instrument ins = pitched("bass", std::move(v), LENGTH - LOOP, LOOP);
  if (punchy)
    ins.envelope = {{{0, 64}, {4, 52}, {16, 40}, {60, 24}, {200, 0}}, -1};
  else
    ins.envelope = {{{0, 64}, {30, 46}, {100, 30}, {300, 10}, {500, 0}}, -1};
  ins.fadeout = 2000;
  return ins;
}

xm::Instrument pluck() {
  constexpr int LENGTH = PERIOD * 48, LOOP = PERIOD * 16;
  auto v = additive(LENGTH, 9, [](int k, int n) {
    // Odd harmonics fall off as 1/k², and even ones are absent from the steady tone.
    const double tri = (k % 2) ? 1.0 / (k * k) : 0.0;
    return tri + settling(0.25 / k, 0.0, n, 250);
  });
  xm::Instrument ins = pitched("pluck", std::move(v), LENGTH - LOOP, LOOP);
  ins.envelope = {{{0, 64}, {4, 36}, {14, 14}, {30, 4}, {50, 0}}, -1};
  ins.fadeout = 4000;
  return ins;
}

xm::Instrument lead() {
  constexpr int LOOP = PERIOD * 128;
  // Odd harmonics fall off as 1/k, and even ones are kept at 8% of that.
  auto v = additive(LOOP, 15, [](int k, int) { return (k % 2) ? 1.0 / k : 0.08 / k; }, 128, LOOP);
  xm::Instrument ins = pitched("lead", std::move(v), 0, LOOP);
  ins.envelope = {{{0, 40}, {2, 64}, {12, 50}, {14, 50}}, 3};
  ins.fadeout = 2500;
  ins.vibrato_depth = 3;
  ins.vibrato_rate = 10;
  ins.vibrato_sweep = 40;
  return ins;
}

xm::Instrument kick() {
  double phase = 0;
  // Fixed seeds make every render of the drums identical.
  synth::Noise noise(0x6b69636bu);
  std::vector<float> v(size_t(0.35 * RATE));
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = double(i) / RATE;
    // The pitch glides from 140 Hz toward 45 Hz with a 30 ms time constant; accumulating phase
    // keeps the glide continuous.
    phase += 2 * PI * (45 + 95 * std::exp(-t / 0.03)) / RATE;
    const double click = noise.next() * 0.3 * std::exp(-t / 0.002);
    // The tone decays over 0.2 s and ramps in over the first millisecond; the 2 ms click is added
    // unramped.
    v[i] = float(std::sin(phase) * std::exp(-t / 0.2) * std::min(1.0, t / 0.001) + click);
  }
  synth::fade_ends(v, 0, 300);
  return drum("kick", std::move(v));
}

xm::Instrument snare() {
  auto v = noise_hit(0.25, 0x736e6172u, [](double t, double white, double low) {
    // High-passed noise decaying over 90 ms, plus a 185 Hz tone decaying over 40 ms.
    return (white - low) * 0.8 * std::exp(-t / 0.09) + std::sin(2 * PI * 185 * t) * 0.6 * std::exp(-t / 0.04);
  });
  synth::fade_ends(v, 8, 300);
  return drum("snare", std::move(v));
}

xm::Instrument hat() {
  synth::LowPass high_cut(6000, RATE);
  // high_cut is captured by reference, so its filter state carries from one sample to the next in
  // the order noise_hit calls the shape.
  auto v = noise_hit(0.12, 0x68617421u, [&high_cut](double t, double white, double) {
    // Subtracting the 6 kHz low-pass leaves only the noise above it.
    const double bright = white - high_cut.step(float(white));
    return bright * std::exp(-t / 0.035);
  });
  synth::fade_ends(v, 4, 200);
  return drum("hat", std::move(v));
}

}  // namespace instruments
