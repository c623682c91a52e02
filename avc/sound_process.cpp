// The copy of the program that records a capture's sound: starting it,
// watching it, stopping it, reading why it failed, and, on its side, seeing
// the capture go. Depends on the capture module for its failure reasons and
// file names.
#include "avc/sound_process.h"

#include <X11/Xlib.h>
#include <allegro5/allegro_x.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "avc/avc.h"
#include "avc/spawn.h"
#include "q7f/core/debug.h"

// ---------------------------------------------------------------- internal functions

namespace {

// The copy did not start: the capture records the sound itself, so this is
// logged, not kept as the capture's failure.
bool not_started(const std::string &reason) {
  q7f_debug_message("The sound could not be recorded beside the frames: %s\n", reason.c_str());
  return false;
}

// The last line of the file that holds more than white space.
std::string last_line(const std::string &path) {
  std::ifstream file(path);
  std::string line, last;
  while (std::getline(file, line)) {
    if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
  }
  return last;
}

}  // namespace

// ---------------------------------------------------------------- public functions

bool avc_spawn_sound_process(const std::vector<std::string> &arguments, const std::string &folder,
                             AVC_SOUND_PROCESS *process) {
  *process = {};
  if (arguments.empty()) return not_started("the sound pass was set up wrongly.");
  std::vector<std::string> words = arguments;
  words.push_back(folder);
  int pipe_ends[2] = {-1, -1};
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return not_started("could not make a pipe to the sound pass.");
  std::string log = folder + "/" + AVC_SOUND_LOG_FILE;
  pid_t pid = avc_spawn(words, {.input = pipe_ends[0], .output = "/dev/null", .errors = log.c_str()});
  close(pipe_ends[0]);
  if (pid < 0) {
    close(pipe_ends[1]);
    return not_started("could not start " + words.front() + " for the sound.");
  }
  process->pid = pid;
  process->held_input = pipe_ends[1];
  return true;
}

bool avc_sound_process_ended(AVC_SOUND_PROCESS *process) {
  if (process->pid <= 0) return true;
  int status = 0;
  pid_t ended = waitpid(process->pid, &status, WNOHANG);
  if (ended == 0 || (ended < 0 && errno == EINTR)) return false;
  process->status = ended == process->pid ? avc_exit_status(status) : -1;
  process->pid = -1;
  return true;
}

void avc_stop_sound_process(AVC_SOUND_PROCESS *process) {
  if (process->pid > 0) {
    kill(process->pid, SIGTERM);
    int status = 0;
    pid_t ended;
    while ((ended = waitpid(process->pid, &status, 0)) < 0 && errno == EINTR) {
    }
    process->status = ended == process->pid ? avc_exit_status(status) : -1;
    process->pid = -1;
  }
  if (process->held_input >= 0) close(process->held_input);
  process->held_input = -1;
}

std::string avc_sound_process_failure(const AVC_SOUND_PROCESS &process, const std::string &folder) {
  std::string reason = process.status > 128 ? "was stopped by signal " + std::to_string(process.status - 128)
                                             : "ended with status " + std::to_string(process.status);
  std::string said = last_line(folder + "/" + AVC_SOUND_LOG_FILE);
  return "the sound pass " + reason + (said.empty() ? "." : " (" + said + ")");
}

void avc_hide_window(ALLEGRO_DISPLAY *display) {
  if (!display) return;
  XID window = al_get_x_window_id(display);
  // A connection of its own: the library keeps its own to itself.
  Display *server = window ? XOpenDisplay(nullptr) : nullptr;
  if (!server) return;
  // Withdrawn, not just unmapped, so that a window manager forgets it too.
  XWithdrawWindow(server, window, DefaultScreen(server));
  XCloseDisplay(server);
}

bool avc_capture_gone() {
  pollfd input = {STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, 0) <= 0) return false;
  if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
  char byte;
  return read(STDIN_FILENO, &byte, 1) == 0;
}
