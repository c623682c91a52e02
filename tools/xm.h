// A writer for FastTracker 2 extended modules (".xm", version 1.04): the
// pattern, instrument and sample records, with 16-bit delta-encoded samples.
// Depends only on the standard library.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace xm {

constexpr uint8_t KEY_OFF = 97;

struct Cell {
  uint8_t note = 0;        // 1 (C-0) to 96, 97 key off, 0 nothing
  uint8_t instrument = 0;  // 1-based, 0 none
  uint8_t volume = 0;      // volume column: 0x10 + 0..64 sets the volume
  uint8_t effect = 0, param = 0;
};

struct Pattern {
  int rows = 64;
  int channels = 8;
  std::vector<Cell> cells;
  Pattern(int r, int c) : rows(r), channels(c), cells(size_t(r) * c) {}
  Cell &at(int row, int channel) { return cells[size_t(row) * channels + channel]; }
};

struct Envelope {
  std::vector<std::pair<uint16_t, uint16_t>> points;  // (tick, value 0..64)
  int sustain = -1;                                    // point index, -1 for none
};

struct Instrument {
  std::string name;
  std::vector<int16_t> sample;
  int loop_start = 0, loop_length = 0;  // in sample frames; length 0 plays once
  int volume = 64;
  int panning = 128;
  int relative_note = 0, finetune = 0;
  Envelope envelope;  // empty: full volume until the note ends
  int fadeout = 0;    // volume fade after key off
  int vibrato_depth = 0, vibrato_rate = 0, vibrato_sweep = 0;
};

struct Module {
  std::string name;
  int channels = 8;
  int speed = 6;    // ticks per row
  int bpm = 125;    // ticks per second are bpm * 2 / 5
  int restart = 0;  // the order the song continues at after its end
  std::vector<uint8_t> order;
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;
};

std::vector<uint8_t> encode(const Module &m);
bool write(const std::string &path, const Module &m);

// The note number of a MIDI note, for samples whose natural pitch is MIDI
// 60 at the rate that note 49 (C-4) plays them.
inline uint8_t from_midi(int midi) { return uint8_t(midi - 11); }

}  // namespace xm
