// Audio fixtures for tests: sound files written on the spot (a 16-bit PCM
// WAV tone and a small ProTracker module) and a capture of everything the
// mixer plays, through OpenAL Soft's "wave" backend.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/framework.h"

namespace q7f_test {

// A mono 16-bit PCM WAV at 44,100 Hz holding a square wave.
bool write_wav(const std::string &path, double seconds, int frequency = 440);
// A one-pattern, four-channel ProTracker module (".mod") that plays a looped
// square-wave instrument.
bool write_module(const std::string &path);

// Sends the mixer's output into a WAV file. OpenAL Soft reads its
// configuration once per process, so this must exist before audio is first
// installed: use AudioCaptureEnvironment, which sets it up before any test.
class AudioCapture {
 public:
  AudioCapture();
  AudioCapture(const AudioCapture &) = delete;
  AudioCapture &operator=(const AudioCapture &) = delete;
  // How far the capture has got; later sounds are looked for after it.
  size_t mark() const;
  // Waits up to the given time for a sample louder than the floor after
  // the mark; true when one arrived.
  bool wait_for_sound(size_t mark, double timeout_seconds = 5.0) const;
  // The interleaved stereo frames written after the mark, from 16-bit
  // samples scaled to -1..1.
  std::vector<float> frames_since(size_t mark) const;

 private:
  TempDir dir_;
  std::string wave_;
};

// The process's one capture; null until the environment has been set up.
AudioCapture *audio_capture();

// Registers the capture as a GoogleTest environment of the test program.
class AudioCaptureEnvironment : public testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace q7f_test
