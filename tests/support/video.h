// Video fixtures for tests: what ffprobe reports about a video file, and
// single frames of it taken out as images.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace q7f_test {

// One video's streams as ffprobe counts them (every frame decoded).
struct VideoInfo {
  bool read = false;
  std::string video_codec, pixel_format, frame_rate;
  int width = 0, height = 0, frames = 0;
  double duration = 0;
  std::string audio_codec;
  int channels = 0, audio_rate = 0;
  double audio_duration = 0;
};
VideoInfo probe_video(const std::string &path);

// Writes frame number n (from 0) of the video as a PNG; false on failure.
bool extract_frame(const std::string &video, int n, const std::string &png);

}  // namespace q7f_test
