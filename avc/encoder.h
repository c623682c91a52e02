// The capture's encoder: ffmpeg, found on the PATH and started with an
// argument vector (never through a shell, so no file name can change what
// runs). The frame pass pipes raw frames into one ffmpeg that encodes them
// as they come; a second one joins that video with the recorded sound.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// True when an executable "ffmpeg" is on the PATH.
bool avc_encoder_available();

// ffmpeg's arguments (its name first) for raw frames of width x height in
// ffmpeg's pixel format ("rgba", "bgra", ...) read from its standard input
// at fps frames a second, encoded into the video file as H.264 in yuv420p
// with odd sizes padded to even ones, tuned for flat-colour screen pictures.
std::vector<std::string> avc_frame_encoder_arguments(int width, int height, const std::string &pixel_format, int fps,
                                                     const std::string &video);

// ffmpeg's arguments for joining the encoded video (copied as it is) with,
// when the frequency is above 0, the raw 16-bit stereo sound at that rate
// as MP3, padded with silence or cut to exactly frames / fps seconds, into
// an MP4 file.
std::vector<std::string> avc_join_arguments(const std::string &video, const std::string &sound, int frequency,
                                            int frames, int fps, const std::string &output);

// A running ffmpeg and the write end of its standard input (-1 when none).
struct AVC_ENCODER_PROCESS {
  pid_t pid = -1;
  int input = -1;
};

// Starts ffmpeg with the arguments, its standard input a pipe from this
// program when piped. False, with the reason kept, when it cannot start.
bool avc_spawn_encoder(const std::vector<std::string> &arguments, bool piped, AVC_ENCODER_PROCESS *process);
// Writes all the bytes into its standard input; false when it no longer
// reads them (it ended or refused).
bool avc_write_encoder(AVC_ENCODER_PROCESS *process, const void *bytes, size_t size);
// Writes rows of row_bytes each, the first at top and each next one pitch
// bytes further (negative for rows stored bottom up), as one stream, without
// copying them first; false as avc_write_encoder.
bool avc_write_encoder_rows(AVC_ENCODER_PROCESS *process, const unsigned char *top, ptrdiff_t pitch,
                            size_t row_bytes, int rows);
// What an exit status of avc_wait_encoder means, as words.
std::string avc_encoder_status(int status);
// Closes its input and waits for it to end; a capture stopped meanwhile
// stops it too. Its exit status, 128 + the signal when it was killed, -1
// when it could not be waited for.
int avc_wait_encoder(AVC_ENCODER_PROCESS *process);

// Joins the video in the capture folder with the sound the audio pass left
// there (raw, at the mixer's frequency; none when it is 0) into a private
// file beside the output, then renames it to the output, so that the output
// name never holds a partial video. False, with the reason kept, when ffmpeg
// fails or the capture is stopped.
bool avc_encode_video(const char *output, const std::string &capture_folder, int frequency, int frames, int fps);
