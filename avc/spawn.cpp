// Child processes of the capture: posix_spawnp with the file actions and
// signal defaults they need.
#include "avc/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// ---------------------------------------------------------------- internal functions

namespace {

// The file actions and attributes of a spawn, released however it ends.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup &) = delete;
  SpawnSetup &operator=(const SpawnSetup &) = delete;
};

}  // namespace

// ---------------------------------------------------------------- public functions

pid_t avc_spawn(const std::vector<std::string> &arguments, const AVC_CHILD_STREAMS &streams) {
  if (arguments.empty()) return -1;
  std::vector<std::string> words = arguments;
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  SpawnSetup setup;
  // The child gets the default signal handling the capture changed.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGTERM, SIGINT}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF);
  if (streams.input >= 0) posix_spawn_file_actions_adddup2(&setup.actions, streams.input, STDIN_FILENO);
  if (streams.output) {
    posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, streams.output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  if (streams.errors) {
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, streams.errors, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  pid_t pid = 0;
  int error = posix_spawnp(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
  return error == 0 ? pid : -1;
}

int avc_exit_status(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}
