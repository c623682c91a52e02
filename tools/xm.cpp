// Serialises FastTracker 2 modules. Field sizes follow the format's fixed
// layout; every length is little-endian.
#include "xm.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace xm {

namespace {

class Out {
 public:
  std::vector<uint8_t> bytes;
  void u8(int v) { bytes.push_back(uint8_t(v)); }
  void u16(int v) {
    u8(v & 0xff);
    u8((v >> 8) & 0xff);
  }
  void u32(uint32_t v) {
    u16(int(v & 0xffff));
    u16(int(v >> 16));
  }
  // A text padded with `pad` to a fixed width and cut when longer.
  void text(const std::string &s, size_t width, char pad = 0) {
    for (size_t i = 0; i < width; ++i) u8(i < s.size() ? s[i] : pad);
  }
  void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
};

// Empty cells take one byte; others carry a mask of the fields that follow.
std::vector<uint8_t> pack(const Pattern &p) {
  Out o;
  for (const Cell &c : p.cells) {
    const uint8_t mask = uint8_t(0x80 | (c.note ? 1 : 0) | (c.instrument ? 2 : 0) | (c.volume ? 4 : 0) | (c.effect ? 8 : 0) | (c.param ? 16 : 0));
    o.u8(mask);
    if (c.note) o.u8(c.note);
    if (c.instrument) o.u8(c.instrument);
    if (c.volume) o.u8(c.volume);
    if (c.effect) o.u8(c.effect);
    if (c.param) o.u8(c.param);
  }
  return o.bytes;
}

constexpr uint32_t HEADER_SIZE = 276;      // from the size field to the end of the order table
constexpr uint32_t INSTRUMENT_SIZE = 263;  // the full instrument header that FastTracker 2 writes
constexpr uint32_t SAMPLE_HEADER_SIZE = 40;

void write_envelope(Out &o, const Envelope &e) {
  for (size_t i = 0; i < 12; ++i) {
    o.u16(i < e.points.size() ? e.points[i].first : 0);
    o.u16(i < e.points.size() ? e.points[i].second : 0);
  }
}

void write_instrument(Out &o, const Instrument &ins) {
  const size_t start = o.bytes.size();
  o.u32(INSTRUMENT_SIZE);
  o.text(ins.name, 22);
  o.u8(0);
  o.u16(1);  // one sample
  o.u32(SAMPLE_HEADER_SIZE);
  o.zeros(96);  // every key plays sample 0
  write_envelope(o, ins.envelope);
  write_envelope(o, Envelope{});
  o.u8(int(std::min<size_t>(ins.envelope.points.size(), 12)));
  o.u8(0);
  o.u8(std::max(ins.envelope.sustain, 0));
  o.u8(0);
  o.u8(0);
  o.u8(0);
  o.u8(0);
  o.u8(0);
  const bool env_on = !ins.envelope.points.empty();
  o.u8((env_on ? 1 : 0) | (env_on && ins.envelope.sustain >= 0 ? 2 : 0));
  o.u8(0);
  o.u8(0);  // sine vibrato
  o.u8(ins.vibrato_sweep);
  o.u8(ins.vibrato_depth);
  o.u8(ins.vibrato_rate);
  o.u16(ins.fadeout);
  o.zeros(INSTRUMENT_SIZE - (o.bytes.size() - start));

  const bool loops = ins.loop_length > 0;
  o.u32(uint32_t(ins.sample.size() * 2));
  o.u32(uint32_t(loops ? ins.loop_start * 2 : 0));
  o.u32(uint32_t(loops ? ins.loop_length * 2 : 0));
  o.u8(ins.volume);
  o.u8(uint8_t(int8_t(ins.finetune)));
  o.u8((loops ? 1 : 0) | 0x10);  // forward loop, 16-bit
  o.u8(ins.panning);
  o.u8(uint8_t(int8_t(ins.relative_note)));
  o.u8(0);
  o.text(ins.name, 22);
}

// Samples are stored as differences between neighbours, wrapping at 16 bits.
void write_sample(Out &o, const std::vector<int16_t> &s) {
  int16_t previous = 0;
  for (int16_t v : s) {
    o.u16(uint16_t(v - previous));
    previous = v;
  }
}

struct FileCloser {
  void operator()(FILE *f) const { std::fclose(f); }
};

}  // namespace

std::vector<uint8_t> encode(const Module &m) {
  Out o;
  o.text("Extended Module: ", 17);
  o.text(m.name, 20);
  o.u8(0x1a);
  o.text("Marblo tools", 20);
  o.u16(0x0104);
  o.u32(HEADER_SIZE);
  o.u16(int(m.order.size()));
  o.u16(m.restart);
  o.u16(m.channels);
  o.u16(int(m.patterns.size()));
  o.u16(int(m.instruments.size()));
  o.u16(1);  // linear frequency table
  o.u16(m.speed);
  o.u16(m.bpm);
  for (size_t i = 0; i < 256; ++i) o.u8(i < m.order.size() ? m.order[i] : 0);

  for (const Pattern &p : m.patterns) {
    const std::vector<uint8_t> data = pack(p);
    o.u32(9);
    o.u8(0);
    o.u16(p.rows);
    o.u16(int(data.size()));
    o.bytes.insert(o.bytes.end(), data.begin(), data.end());
  }
  for (const Instrument &ins : m.instruments) {
    write_instrument(o, ins);
    write_sample(o, ins.sample);
  }
  return o.bytes;
}

bool write(const std::string &path, const Module &m) {
  const std::vector<uint8_t> bytes = encode(m);
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  return std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
}

}  // namespace xm
