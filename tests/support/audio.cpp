// Sound files for tests and the capture of the mixer's output.
#include "support/audio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

namespace q7f_test {

namespace {

constexpr int RATE = 44100;
constexpr int16_t AMPLITUDE = 8000;
// Louder than any rounding noise, far quieter than the fixtures.
constexpr int LOUDNESS_FLOOR = 1000;

void put16(std::string &out, unsigned value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string &out, uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

// ProTracker stores words big-endian.
void put16be(std::string &out, unsigned value) {
  out += static_cast<char>((value >> 8) & 0xff);
  out += static_cast<char>(value & 0xff);
}

std::unique_ptr<AudioCapture> capture;

}  // namespace

bool write_wav(const std::string &path, double seconds, int frequency) {
  const auto frames = static_cast<uint32_t>(seconds * RATE);
  std::string out = "RIFF";
  put32(out, 36 + frames * 2);
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);         // PCM
  put16(out, 1);         // mono
  put32(out, RATE);
  put32(out, RATE * 2);  // bytes a second
  put16(out, 2);         // bytes a frame
  put16(out, 16);
  out += "data";
  put32(out, frames * 2);
  const int half_period = std::max(1, RATE / frequency / 2);
  for (uint32_t i = 0; i < frames; i++) {
    put16(out, static_cast<uint16_t>((i / half_period) % 2 ? -AMPLITUDE : AMPLITUDE));
  }
  return write_file(path, out);
}

bool write_module(const std::string &path) {
  constexpr unsigned SAMPLE_WORDS = 32;
  constexpr unsigned PERIOD = 428;  // C-2
  std::string out(20, '\0');        // title
  out.replace(0, 4, "test");
  for (int i = 0; i < 31; i++) {
    std::string name(22, '\0');
    out += name;
    const bool used = i == 0;
    put16be(out, used ? SAMPLE_WORDS : 0);  // length in words
    out += '\0';                            // finetune
    out += static_cast<char>(used ? 64 : 0);
    put16be(out, 0);                        // repeat start
    put16be(out, used ? SAMPLE_WORDS : 1);  // repeat length: the whole sample
  }
  out += static_cast<char>(1);     // song length
  out += static_cast<char>(127);   // restart byte
  out += std::string(128, '\0');   // the order list: pattern 0
  out += "M.K.";
  std::string pattern(64 * 4 * 4, '\0');
  // Row 0, channel 0: sample 1 at the period above.
  pattern[0] = static_cast<char>(PERIOD >> 8);
  pattern[1] = static_cast<char>(PERIOD & 0xff);
  pattern[2] = static_cast<char>(1 << 4);
  out += pattern;
  for (unsigned i = 0; i < SAMPLE_WORDS * 2; i++) out += static_cast<char>(i < SAMPLE_WORDS ? 100 : -100);
  return write_file(path, out);
}

AudioCapture::AudioCapture() : wave_(dir_.file("capture.wav")) {
  const std::string conf = dir_.file("alsoft.conf");
  write_file(conf, "[general]\ndrivers=wave\nsample-type=int16\nchannels=stereo\ndither=false\n"
                   "[wave]\nfile=" + wave_ + "\n");
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  // ctest names the silent backend; the variable beats the file.
  setenv("ALSOFT_DRIVERS", "wave", 1);
}

size_t AudioCapture::mark() const { return read_file(wave_).size(); }

bool AudioCapture::wait_for_sound(size_t mark, double timeout_seconds) const {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::duration<double>(timeout_seconds);
  do {
    const std::string data = read_file(wave_);
    // Past the header, whole 16-bit samples only.
    for (size_t i = std::max<size_t>(mark, 128) & ~size_t{1}; i + 1 < data.size(); i += 2) {
      const auto sample = static_cast<int16_t>(static_cast<uint8_t>(data[i]) | (static_cast<uint8_t>(data[i + 1]) << 8));
      if (std::abs(sample) > LOUDNESS_FLOOR) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (clock::now() < deadline);
  return false;
}

std::vector<float> AudioCapture::frames_since(size_t mark) const {
  const std::string data = read_file(wave_);
  // The header's size fields are written only when the device closes, so
  // everything past the "data" tag counts.
  const size_t tag = data.find("data");
  std::vector<float> frames;
  if (tag == std::string::npos || data.size() < tag + 8) return frames;
  const size_t body = tag + 8;
  size_t from = std::max(mark, body);
  from = body + (from - body + 3) / 4 * 4;
  for (size_t i = from; i + 1 < data.size() - (data.size() - body) % 4; i += 2) {
    const auto sample = static_cast<int16_t>(static_cast<uint8_t>(data[i]) | (static_cast<uint8_t>(data[i + 1]) << 8));
    frames.push_back(sample / 32768.0f);
  }
  return frames;
}

AudioCapture *audio_capture() { return capture.get(); }

void AudioCaptureEnvironment::SetUp() { capture = std::make_unique<AudioCapture>(); }

void AudioCaptureEnvironment::TearDown() {}

}  // namespace q7f_test
