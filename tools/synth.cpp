// Oscillators, noise, filters, loudness and WAV output for the generators.
// Depends only on the standard library.
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace synth {

double note_hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

float Noise::next() {
  state_ = state_ * 1664525u + 1013904223u;
  return float(state_ >> 8) / float(1 << 23) - 1.0f;
}

LowPass::LowPass(double cutoff, double rate) { set_cutoff(cutoff, rate); }

void LowPass::set_cutoff(double cutoff, double rate) { a_ = float(1.0 - std::exp(-2.0 * PI * cutoff / rate)); }

float LowPass::step(float x) {
  y_ += a_ * (x - y_);
  return y_;
}

float peak_of(const Buffer &b) {
  float p = 0;
  for (float v : b) p = std::max(p, std::fabs(v));
  return p;
}

// Silence and quiet tails would make short and long sounds differ in RMS
// although they sound equally loud, so only the body of the sound counts.
float loudness_of(const Buffer &b) {
  const float gate = peak_of(b) * 0.01f;
  double sum = 0;
  size_t n = 0;
  for (float v : b)
    if (std::fabs(v) >= gate) {
      sum += double(v) * v;
      ++n;
    }
  return n ? float(std::sqrt(sum / double(n))) : 0.0f;
}

void normalise(Buffer &b, float rms, float peak) {
  const float l = loudness_of(b), p = peak_of(b);
  if (l <= 0 || p <= 0) return;
  const float gain = std::min(rms / l, peak / p);
  for (float &v : b) v *= gain;
}

namespace {
// A two-pole, two-zero filter section.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double step(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// The loudness meters' weighting (a +4 dB shelf above about 1.7 kHz and a
// high-pass near 38 Hz), so that a low thud and a bright chime levelled
// alike also sound alike.
Buffer k_weighted(const Buffer &b, int rate) {
  double k = std::tan(PI * 1681.974450955533 / rate), q = 0.7071752369554196;
  const double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
  double a0 = 1 + k / q + k * k;
  Biquad shelf{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0, 2 * (k * k - 1) / a0,
               (1 - k / q + k * k) / a0};
  k = std::tan(PI * 38.13547087602444 / rate), q = 0.5003270373238773;
  a0 = 1 + k / q + k * k;
  Biquad high_pass{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
  Buffer out(b.size());
  for (size_t i = 0; i < b.size(); ++i) out[i] = float(high_pass.step(shelf.step(b[i])));
  return out;
}
}  // namespace

float momentary_of(const Buffer &b, int rate) {
  const Buffer w = k_weighted(b, rate);
  const size_t window = size_t(rate) * 2 / 5;
  double sum = 0, loudest = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    sum += double(w[i]) * w[i];
    if (i >= window) sum -= double(w[i - window]) * w[i - window];
    loudest = std::max(loudest, sum);
  }
  return float(std::sqrt(std::max(loudest, 0.0) / double(window)));
}

// The peak between samples too: each gap is filled in at quarter steps by
// a Hann-windowed sinc over 16 neighbours on either side.
float true_peak_of(const Buffer &b) {
  constexpr int TAPS = 16;
  float peak = peak_of(b);
  const int n = int(b.size());
  for (int i = 0; i + 1 < n; ++i)
    for (double offset : {0.25, 0.5, 0.75}) {
      double v = 0;
      for (int k = -TAPS + 1; k <= TAPS; ++k) {
        const int j = i + k;
        if (j < 0 || j >= n) continue;
        const double x = offset - k;
        v += b[size_t(j)] * std::sin(PI * x) / (PI * x) * (0.5 + 0.5 * std::cos(PI * x / TAPS));
      }
      peak = std::max(peak, float(std::fabs(v)));
    }
  return peak;
}

void level(Buffer &b, int rate, float rms, float ceiling) {
  const Buffer original = b;
  float bend_at = ceiling;
  // A bent waveform can still swing past the ceiling between samples; then
  // the bend starts lower.
  for (int pass = 0; pass < 10; ++pass) {
    b = original;
    const float knee = bend_at * 0.7f, room = bend_at - knee;
    // Each bend lowers the loudness a little; a few rounds settle it.
    for (int round = 0; round < 6; ++round) {
      const float now = momentary_of(b, rate);
      if (now <= 0) return;
      for (float &v : b) {
        const float a = std::fabs(v * rms / now);
        const float bent = a <= knee ? a : knee + room * std::tanh((a - knee) / room);
        v = std::copysign(bent, v);
      }
    }
    const float peak = true_peak_of(b);
    if (peak <= ceiling) return;
    bend_at *= ceiling / peak;
  }
  const float peak = true_peak_of(b);
  if (peak > ceiling)
    for (float &v : b) v *= ceiling / peak;
}

void fade_ends(Buffer &b, int in_samples, int out_samples) {
  const int n = int(b.size());
  for (int i = 0; i < std::min(in_samples, n); ++i) b[size_t(i)] *= float(i) / float(in_samples);
  for (int i = 0; i < std::min(out_samples, n); ++i) b[size_t(n - 1 - i)] *= float(i) / float(out_samples);
}

std::vector<int16_t> to_pcm16(const Buffer &b) {
  std::vector<int16_t> out(b.size());
  for (size_t i = 0; i < b.size(); ++i) out[i] = int16_t(std::lround(std::clamp(b[i], -1.0f, 1.0f) * 32767.0f));
  return out;
}

namespace {
struct FileCloser {
  void operator()(FILE *f) const { std::fclose(f); }
};
void put16(std::vector<uint8_t> &o, uint32_t v) {
  o.push_back(uint8_t(v));
  o.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t> &o, uint32_t v) {
  put16(o, v & 0xffff);
  put16(o, v >> 16);
}
}  // namespace

bool write_wav(const std::string &path, const Buffer &b, int rate) {
  const std::vector<int16_t> pcm = to_pcm16(b);
  const uint32_t data_bytes = uint32_t(pcm.size() * 2);
  std::vector<uint8_t> o;
  o.insert(o.end(), {'R', 'I', 'F', 'F'});
  put32(o, 36 + data_bytes);
  o.insert(o.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(o, 16);
  put16(o, 1);  // PCM
  put16(o, 1);  // mono
  put32(o, uint32_t(rate));
  put32(o, uint32_t(rate) * 2);
  put16(o, 2);
  put16(o, 16);
  o.insert(o.end(), {'d', 'a', 't', 'a'});
  put32(o, data_bytes);
  for (int16_t s : pcm) put16(o, uint16_t(s));
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  return std::fwrite(o.data(), 1, o.size(), f.get()) == o.size();
}

}  // namespace synth
