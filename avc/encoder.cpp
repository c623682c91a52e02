// The capture's encoder: ffmpeg's argument vector, the search of the PATH and
// running it as a child process. Never through a shell, so no file name can
// change what runs. Depends on the capture module for its folder and rate.
#include "avc/encoder.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "avc/avc.h"
#include "q7f/debug.h"

extern char **environ;

// ---------------------------------------------------------------- constants

namespace {

constexpr const char *ENCODER = "ffmpeg";
constexpr const char *FRAME_FILES = "avc_%07d.png";
constexpr const char *AUDIO_FILE = "avc_audio.raw";
// yuv420p halves the colour planes, so both sizes must be even.
constexpr const char *PAD_TO_EVEN = "pad=ceil(iw/2)*2:ceil(ih/2)*2";

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

// The image sequence reader reads "%" as the start of a number pattern.
std::string escape_percent(const std::string &text) {
  std::string escaped;
  for (char c : text) {
    escaped += c;
    if (c == '%') escaped += '%';
  }
  return escaped;
}

bool is_executable_file(const std::string &path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The child's exit status, 128 + the signal when it was killed, -1 when it
// could not be waited for.
int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

// ---------------------------------------------------------------- public functions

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

std::vector<std::string> avc_encoder_arguments(const std::string &folder, int fps, int frequency,
                                               const std::string &output) {
  std::vector<std::string> arguments = {ENCODER, "-nostdin", "-loglevel", "error", "-y",
                                        "-r", std::to_string(fps), "-f", "image2",
                                        "-i", escape_percent(folder) + "/" + FRAME_FILES};
  if (frequency > 0) {
    arguments.insert(arguments.end(), {"-f", "s16le", "-ar", std::to_string(frequency), "-ac", "2", "-i",
                                       "file:" + folder + "/" + AUDIO_FILE});
  }
  arguments.insert(arguments.end(), {"-vf", PAD_TO_EVEN, "-vcodec", "libx264", "-pix_fmt", "yuv420p"});
  // The sound pass is paced by a timer and the mixer, so its length differs a
  // little from the frames'; silence pads it and the frames set the length.
  if (frequency > 0) arguments.insert(arguments.end(), {"-af", "apad", "-shortest", "-acodec", "mp3"});
  // The protocol prefix keeps a name with a colon from being read as an address.
  arguments.push_back("file:" + output);
  return arguments;
}

bool avc_encode_video(const char *output, int fps) {
  if (!output || !*output || fps <= 0 || !*avc_temp_folder()) return false;
  std::vector<std::string> arguments = avc_encoder_arguments(avc_temp_folder(), fps, avc_audio_frequency, output);
  std::vector<char *> argv;
  for (std::string &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, ENCODER, nullptr, nullptr, argv.data(), environ) != 0) {
    q7f_debug_message("Could not start %s.\n", ENCODER);
    return false;
  }
  int status = wait_for(pid);
  if (status == 0) return true;
  q7f_debug_message("Error code: %d\n", status);
  return false;
}
