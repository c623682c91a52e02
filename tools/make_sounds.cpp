// The sound-effect generator: synthesizes the game's six effects and the
// three of its menus, and writes
// them as 16-bit PCM WAV files into data/sounds/. Depends on synth.
//   marblo_sounds OUTPUT_FOLDER
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "synth.h"

namespace {

using synth::Buffer;
using synth::PI;

constexpr int RATE = 44100;
// Every effect is brought to the same loudness over its loudest 400 ms, loud
// enough to stand out over the music, its peaks (between samples too) at
// most -1.5 dBFS.
constexpr float LOUDNESS = 0.5f, PEAK = 0.84f;
// The menus' sounds answer every step through a page while the title tune
// plays: they sit well under the music, heard but never louder than it.
constexpr float MENU_LOUDNESS = 0.06f;

// A square wave built from its first odd harmonics, so nothing aliases.
double soft_square(double phase) {
  double v = 0;
  for (int k = 1; k <= 7; k += 2) v += std::sin(k * phase) / k;
  return v * 0.9;
}

// Renders seconds of sound from a function of time.
Buffer render(double seconds, const std::function<double(double)> &f) {
  Buffer b(size_t(seconds * RATE));
  for (size_t i = 0; i < b.size(); ++i) b[i] = float(f(double(i) / RATE));
  return b;
}

// A note whose pitch may move: phase accumulates the instantaneous frequency.
struct Voice {
  double phase = 0;
  double step(double hz) {
    phase += 2 * PI * hz / RATE;
    return phase;
  }
};

double attack(double t, double time) { return t < time ? t / time : 1.0; }

// A ball collected: a quick upward blip and its brighter answer.
Buffer collect() {
  Voice v;
  return render(0.3, [&](double t) {
    const bool answer = t >= 0.09;
    const double local = answer ? t - 0.09 : t;
    const double from = answer ? 1350 : 900, to = answer ? 2250 : 1500;
    const double hz = from * std::pow(to / from, std::min(local / 0.05, 1.0));
    return soft_square(v.step(hz)) * 0.6 * attack(local, 0.002) * std::exp(-local / (answer ? 0.08 : 0.05));
  });
}

// A bell: a sine with two inharmonic partials that fade sooner.
double bell(double t, double hz) {
  if (t < 0) return 0;
  const double w = 2 * PI * hz * t;
  return (std::sin(w) * std::exp(-t / 0.4) + 0.45 * std::sin(2.76 * w) * std::exp(-t / 0.16) + 0.2 * std::sin(5.4 * w) * std::exp(-t / 0.07)) *
         attack(t, 0.003);
}

// A level begins: a rising four-note chime.
Buffer level_start() {
  const double notes[] = {72, 76, 79, 84};
  return render(1.0, [&](double t) {
    double s = 0;
    for (int i = 0; i < 4; ++i) s += bell(t - 0.085 * i, synth::note_hz(notes[i]));
    return s;
  });
}

// The player dies: a falling, wobbling buzz over a soft thud.
Buffer death() {
  Voice v;
  synth::Noise noise(0x5eed0001u);
  synth::LowPass thud(400, RATE), tone(2200, RATE);
  return render(0.8, [&](double t) {
    const double hz = 560 * std::pow(80.0 / 560.0, t / 0.7) * (1 + 0.04 * std::sin(2 * PI * 11 * t));
    const double ph = v.step(hz);
    const double saw = 2 * (ph / (2 * PI) - std::floor(ph / (2 * PI) + 0.5));
    const double body = tone.step(float(saw)) * attack(t, 0.01) * std::exp(-t / 0.45);
    const double hit = thud.step(noise.next()) * 2.5 * std::exp(-t / 0.05);
    return body * 0.8 + hit;
  });
}

// Play starts: a short whoosh that rises into a tone.
Buffer play_start() {
  Voice v;
  synth::Noise noise(0x5eed0004u);
  // Two filter stages, so that no hiss near the top of the band swings the
  // played wave far past its samples.
  synth::LowPass sweep(300, RATE), smooth(300, RATE);
  return render(0.36, [&](double t) {
    const double cutoff = 300 * std::pow(4000.0 / 300.0, std::min(t / 0.25, 1.0));
    sweep.set_cutoff(cutoff, RATE);
    smooth.set_cutoff(cutoff, RATE);
    const double env = std::sin(PI * std::min(t / 0.36, 1.0));
    const double air = smooth.step(sweep.step(noise.next())) * 1.6;
    const double tone = std::sin(v.step(330 * std::pow(3.0, std::min(t / 0.3, 1.0)))) * 0.5;
    return (air + tone) * env * env;
  });
}

// A combo is banked: a two-tone coin.
Buffer score_up() {
  Voice v;
  return render(0.45, [&](double t) {
    const double hz = t < 0.07 ? synth::note_hz(83) : synth::note_hz(88);
    const double env = t < 0.07 ? 1.0 : std::exp(-(t - 0.07) / 0.12);
    return soft_square(v.step(hz)) * 0.5 * env * attack(t, 0.002);
  });
}

// An extra life: a bright six-note fanfare.
Buffer extra_life() {
  const double notes[] = {76, 79, 88, 84, 86, 91};
  constexpr double STEP = 0.085;
  Voice v;
  return render(6 * STEP + 0.25, [&](double t) {
    const int i = std::min(int(t / STEP), 5);
    const double local = t - i * STEP;
    const double env = i < 5 ? std::exp(-local / 0.09) * 0.6 + 0.4 : std::exp(-local / 0.12);
    return soft_square(v.step(synth::note_hz(notes[i]))) * 0.45 * env * attack(local, 0.003);
  });
}

// The selection moves: one soft, short tick.
Buffer menu_move() {
  Voice v;
  return render(0.07, [&](double t) {
    const double hz = 1400 * std::pow(0.8, t / 0.07);
    return std::sin(v.step(hz)) * attack(t, 0.002) * std::exp(-t / 0.02);
  });
}

// Two short notes a fifth apart, rising (an item is chosen) or falling (a
// page is left), so that the two answers are told apart by ear.
Buffer two_notes(double first, double second) {
  constexpr double STEP = 0.06;
  Voice v;
  return render(2 * STEP + 0.1, [&](double t) {
    const bool later = t >= STEP;
    const double local = later ? t - STEP : t;
    const double hz = synth::note_hz(later ? second : first);
    return soft_square(v.step(hz)) * 0.5 * attack(local, 0.003) * std::exp(-local / (later ? 0.06 : 0.03));
  });
}

Buffer menu_confirm() { return two_notes(79, 86); }
Buffer menu_back() { return two_notes(79, 72); }

struct Effect {
  const char *file;
  std::function<Buffer()> make;
  float loudness = LOUDNESS;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "sounds";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const Effect effects[] = {
      {"sfx0005.wav", level_start}, {"sfx0000.wav", collect}, {"sfx0001.wav", death},
      {"sfx0004.wav", play_start},  {"score_up.wav", score_up}, {"sfx0008.wav", extra_life},
      {"menu_move.wav", menu_move, MENU_LOUDNESS}, {"menu_confirm.wav", menu_confirm, MENU_LOUDNESS},
      {"menu_back.wav", menu_back, MENU_LOUDNESS},
  };
  for (const Effect &e : effects) {
    Buffer b = e.make();
    synth::level(b, RATE, e.loudness, PEAK);
    synth::fade_ends(b, 64, 512);
    const std::string path = (folder / e.file).string();
    if (!synth::write_wav(path, b, RATE)) {
      std::fprintf(stderr, "could not write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
