// Starting the capture's child processes (the encoder, the copy recording
// the sound) with an argument vector, never through a shell, so that no
// file name can change what runs, and reading how they ended.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Where a child's standard streams go: its input from a descriptor of this
// program (-1: this program's own), its output and errors into files opened
// for it (null: this program's own).
struct AVC_CHILD_STREAMS {
  int input = -1;
  const char *output = nullptr;
  const char *errors = nullptr;
};

// Starts the program named first, found on the PATH, with the default
// handling of the signals a capture changes. Its pid, or -1 when it could
// not start.
pid_t avc_spawn(const std::vector<std::string> &arguments, const AVC_CHILD_STREAMS &streams);
// A status from waitpid as an exit status: 128 + the signal when it was
// killed, -1 when it neither exited nor was killed.
int avc_exit_status(int wait_status);
