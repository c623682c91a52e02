// The second copy of the program that records a capture's sound while the
// frame pass renders: started with an argument vector (never through a
// shell), its standard input a pipe that the capture holds open for as long
// as it runs, so that the copy can tell when the capture is gone however it
// ended, its output discarded and its errors kept in the capture folder.
#pragma once

#include <allegro5/allegro.h>
#include <sys/types.h>

#include <string>
#include <vector>

// A running copy and the capture's end of the pipe to it (-1 when none).
struct AVC_SOUND_PROCESS {
  pid_t pid = -1;
  int held_input = -1;
  int status = -1;  // its exit status once it ended, as avc_wait_encoder gives
};

// Starts the program with the arguments and the folder added last, its
// errors written to the log file in that folder. False, with the reason
// logged, when it cannot start.
bool avc_spawn_sound_process(const std::vector<std::string> &arguments, const std::string &folder,
                             AVC_SOUND_PROCESS *process);
// True once it has ended, its status kept; never waits.
bool avc_sound_process_ended(AVC_SOUND_PROCESS *process);
// Ends it if it still runs (SIGTERM, then waits) and closes the pipe.
void avc_stop_sound_process(AVC_SOUND_PROCESS *process);
// Why it failed, from its status and the last line of its log.
std::string avc_sound_process_failure(const AVC_SOUND_PROCESS &process, const std::string &folder);
// In the copy: takes its window off the screen, where it would only cover
// the capture's own; the window keeps its size, which the run's layout
// follows.
void avc_hide_window(ALLEGRO_DISPLAY *display);
// In the copy: true once the capture that started it has ended, which
// closes the other end of its standard input.
bool avc_capture_gone();
