// The capture's encoder: ffmpeg, found on the PATH and started with an
// argument vector, joins the captured frames and sound into an MP4 file.
#pragma once

#include <string>
#include <vector>

// True when an executable "ffmpeg" is on the PATH.
bool avc_encoder_available();

// ffmpeg's arguments (its name first) for frames "avc_%07d.png" in the
// folder at fps frames a second and, when the frequency is above 0, the raw
// 16-bit stereo "avc_audio.raw" at that rate: H.264 in yuv420p, odd frame
// sizes padded to even ones, MP3 sound padded or cut to the video's length.
std::vector<std::string> avc_encoder_arguments(const std::string &folder, int fps, int frequency,
                                               const std::string &output);

// Encodes the capture folder's frames and the last audio pass's sound into
// the output file, replacing it. False, with a line saying why, when ffmpeg
// cannot be started or ends with a non-zero status.
bool avc_encode_video(const char *output, int fps);
