// Small sound-synthesis kit shared by the sound and music generators:
// oscillators, a seeded noise source, a one-pole filter, loudness
// normalisation and a 16-bit PCM WAV writer. Depends on nothing but the
// standard library; the same build always produces the same samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

constexpr double PI = 3.14159265358979323846;

using Buffer = std::vector<float>;

// The frequency of a MIDI note number (69 is A 440 Hz).
double note_hz(double midi);

// A deterministic white-noise source (a 32-bit linear congruential generator).
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  float next();  // -1 to 1
 private:
  uint32_t state_;
};

// A one-pole low-pass filter; cutoff in Hz.
class LowPass {
 public:
  LowPass(double cutoff, double rate);
  float step(float x);
  void set_cutoff(double cutoff, double rate);
 private:
  float a_ = 0, y_ = 0;
};

// Scales the buffer so that its loudness (RMS over the part above -40 dB of
// its peak) matches `rms`, never letting the peak pass `peak`.
void normalise(Buffer &b, float rms, float peak);
// The RMS of the loudest 400 ms of the buffer (silence past its ends counts
// in), the span over which a listener hears a short sound's loudness, with
// the loudness meters' weighting of low and high frequencies.
float momentary_of(const Buffer &b, int rate);
// Brings the loudest 400 ms to `rms`, bending the few peaks that would pass
// `ceiling` smoothly under it, so that short, peaky sounds reach the same
// loudness as steady ones without clipping.
void level(Buffer &b, int rate, float rms, float ceiling);
// Short linear fades at both ends, so that a sound never starts or stops with a click.
void fade_ends(Buffer &b, int in_samples, int out_samples);
// Peak and RMS as above, for checks and tests.
float peak_of(const Buffer &b);
float loudness_of(const Buffer &b);
// The peak including what lies between samples once they are played.
float true_peak_of(const Buffer &b);

// Writes mono 16-bit PCM; false when the file cannot be written.
bool write_wav(const std::string &path, const Buffer &b, int rate);
// Converts to 16-bit with rounding and clamping.
std::vector<int16_t> to_pcm16(const Buffer &b);

}  // namespace synth
