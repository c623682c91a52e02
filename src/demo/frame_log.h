// A running count of the frames drawn and the ticks run, written once a
// second to a file named on the command line ("--frame_log FILE"), so that a
// long run (bench/soak.sh) can show whether the frame rate holds.
#pragma once

// Starts a log into the named file, replacing it; false when it cannot be
// written (the game then runs without one).
bool mrb_frame_log_open(const char *path);
void mrb_frame_log_close();

// Counted only while a log is open. A tick a second or more after the last
// line writes the next: "SECONDS FRAMES TICKS", the seconds since the first
// tick and the totals since the log was opened.
void mrb_frame_log_tick(double now);
void mrb_frame_log_frame();
