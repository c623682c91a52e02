// The capture's encoder: ffmpeg's argument vectors, the search of the PATH,
// running it as a child process fed through a pipe, and the join that puts
// the finished video under its name. Depends on the capture module for its
// folder, rate and failure reasons.
#include "avc/encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "avc/avc.h"
#include "avc/spawn.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr const char *ENCODER = "ffmpeg";
// yuv420p halves the colour planes, so both sizes must be even.
constexpr const char *PAD_TO_EVEN = "pad=ceil(iw/2)*2:ceil(ih/2)*2";
// Flat colours and sharp edges: a fast preset keeps the encoder ahead of
// the renderer on two cores, and this quality keeps edges clean while
// large flat areas cost almost nothing (figures in bench/README.md).
constexpr const char *PRESET = "veryfast";
constexpr const char *QUALITY = "18";
// The most an unprivileged program may ask for, unless the system says less.
constexpr int PIPE_BYTES = 1 << 20;
// Rows handed to one writev, within every system's IOV_MAX.
constexpr int ROWS_AT_ONCE = 512;

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

bool is_executable_file(const std::string &path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

// ---------------------------------------------------------------- public functions

std::string avc_encoder_status(int status) {
  if (status > 128) return "ffmpeg was stopped by signal " + std::to_string(status - 128);
  return "ffmpeg ended with status " + std::to_string(status);
}

bool avc_encoder_available() {
  const char *path = std::getenv("PATH");
  if (!path) return false;
  std::string folders = path;
  size_t start = 0;
  for (;;) {
    size_t end = folders.find(':', start);
    std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (is_executable_file((folder.empty() ? "." : folder) + "/" + ENCODER)) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

std::vector<std::string> avc_frame_encoder_arguments(int width, int height, const std::string &pixel_format, int fps,
                                                     const std::string &video) {
  // The protocol prefix keeps a name with a colon from being read as an address.
  return {ENCODER,
          "-nostdin",
          "-loglevel",
          "error",
          "-y",
          "-f",
          "rawvideo",
          "-pix_fmt",
          pixel_format,
          "-s",
          std::to_string(width) + "x" + std::to_string(height),
          "-r",
          std::to_string(fps),
          "-i",
          "pipe:0",
          "-vf",
          PAD_TO_EVEN,
          "-c:v",
          "libx264",
          "-preset",
          PRESET,
          "-crf",
          QUALITY,
          "-pix_fmt",
          "yuv420p",
          "-f",
          "mp4",
          "file:" + video};
}

std::vector<std::string> avc_join_arguments(const std::string &video, const std::string &sound, int frequency,
                                            int frames, int fps, const std::string &output) {
  std::vector<std::string> arguments = {ENCODER, "-nostdin", "-loglevel", "error", "-y", "-i", "file:" + video};
  if (frequency > 0) {
    arguments.insert(arguments.end(),
                     {"-f", "s16le", "-ar", std::to_string(frequency), "-ac", "2", "-i", "file:" + sound});
  }
  arguments.insert(arguments.end(), {"-map", "0:v", "-c:v", "copy"});
  if (frequency > 0) {
    // The sound pass is paced by a timer and the mixer, so its length differs
    // a little from the frames'; it is padded with silence or cut to theirs.
    std::string samples = std::to_string(static_cast<long long>(frames) * frequency / fps);
    arguments.insert(arguments.end(), {"-map", "1:a", "-af",
                                       "apad=whole_len=" + samples + ",atrim=end_sample=" + samples, "-c:a", "mp3"});
  }
  arguments.insert(arguments.end(), {"-f", "mp4", "file:" + output});
  return arguments;
}

bool avc_spawn_encoder(const std::vector<std::string> &arguments, bool piped, AVC_ENCODER_PROCESS *process) {
  *process = {};
  if (arguments.empty()) return avc_fail("the encoder was set up wrongly.");
  int pipe_ends[2] = {-1, -1};
  if (piped && pipe2(pipe_ends, O_CLOEXEC) != 0) return avc_fail("could not make a pipe to the encoder.");
  // A frame is megabytes: a larger pipe takes one in fewer rounds of
  // writing and waking the encoder. The default size works too.
  if (piped) fcntl(pipe_ends[1], F_SETPIPE_SZ, PIPE_BYTES);
  pid_t pid = avc_spawn(arguments, {.input = pipe_ends[0]});
  if (piped) close(pipe_ends[0]);
  if (pid < 0) {
    if (piped) close(pipe_ends[1]);
    return avc_fail("could not start " + arguments.front() + ".");
  }
  process->pid = pid;
  process->input = piped ? pipe_ends[1] : -1;
  return true;
}

bool avc_write_encoder(AVC_ENCODER_PROCESS *process, const void *bytes, size_t size) {
  return avc_write_encoder_rows(process, static_cast<const unsigned char *>(bytes), 0, size, 1);
}

bool avc_write_encoder_rows(AVC_ENCODER_PROCESS *process, const unsigned char *top, ptrdiff_t pitch,
                            size_t row_bytes, int rows) {
  iovec pieces[ROWS_AT_ONCE];
  for (int first = 0; first < rows;) {
    int count = std::min(ROWS_AT_ONCE, rows - first);
    for (int i = 0; i < count; i++) {
      pieces[i].iov_base = const_cast<unsigned char *>(top + pitch * static_cast<ptrdiff_t>(first + i));
      pieces[i].iov_len = row_bytes;
    }
    first += count;
    iovec *next = pieces;
    while (count > 0) {
      if (process->input < 0) return false;
      ssize_t written = writev(process->input, next, count);
      if (written < 0) {
        if (errno == EINTR && !avc_capture_stopped()) continue;
        return false;
      }
      // A pipe may take part of the rows, and part of a row.
      auto left = static_cast<size_t>(written);
      while (count > 0 && left >= next->iov_len) {
        left -= next->iov_len;
        next++;
        count--;
      }
      if (count > 0) {
        next->iov_base = static_cast<char *>(next->iov_base) + left;
        next->iov_len -= left;
      }
    }
  }
  return true;
}

int avc_wait_encoder(AVC_ENCODER_PROCESS *process) {
  if (process->input >= 0) close(process->input);
  process->input = -1;
  if (process->pid <= 0) return -1;
  // A stopped capture wants nothing more of the encoder.
  bool stopping = avc_capture_stopped();
  if (stopping) kill(process->pid, SIGTERM);
  int status = 0;
  while (waitpid(process->pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
    if (avc_capture_stopped() && !stopping) {
      kill(process->pid, SIGTERM);
      stopping = true;
    }
  }
  process->pid = -1;
  return avc_exit_status(status);
}

bool avc_encode_video(const char *output, const std::string &capture_folder, int frequency, int frames, int fps) {
  if (!output || !*output || frames <= 0 || fps <= 0 || capture_folder.empty()) {
    return avc_fail("there is nothing to encode.");
  }
  // Beside the output, so that the finished video is renamed into place.
  std::string name = output;
  size_t slash = name.rfind('/');
  std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::string partial = folder + (slash == std::string::npos ? "/." : ".") + base + ".XXXXXX";
  int fd = mkstemp(partial.data());
  if (fd < 0) return avc_fail("could not write into the video's folder.");
  // Readable by others like any file the player saves, not private as made.
  fchmod(fd, 0644);
  close(fd);
  AVC_ENCODER_PROCESS encoder;
  bool joined =
      avc_spawn_encoder(avc_join_arguments(capture_folder + "/" + AVC_VIDEO_FILE, capture_folder + "/" + AVC_AUDIO_FILE,
                                           frequency, frames, fps, partial),
                        false, &encoder);
  int status = joined ? avc_wait_encoder(&encoder) : -1;
  if (joined && avc_capture_stopped()) {
    joined = avc_fail("the capture was stopped.");
  } else if (joined && status != 0) {
    joined = avc_fail("the encoder could not join the pictures and the sound (" + avc_encoder_status(status) + ").");
  }
  if (joined && std::rename(partial.c_str(), output) != 0)
    joined = avc_fail("could not save the video under its name.");
  if (!joined) std::remove(partial.c_str());
  return joined;
}
