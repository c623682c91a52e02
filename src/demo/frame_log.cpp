// The frame log. Lines are flushed as they are written, so a reader sees
// every whole second even when the game is killed.
#include "src/demo/frame_log.h"

#include <cstdio>

namespace {

struct FrameLog {
  std::FILE *file = nullptr;
  double started = -1.0;  // the first tick's time; negative before it
  double last_line = 0.0;
  unsigned long long frames = 0;
  unsigned long long ticks = 0;
};

FrameLog frame_log;

constexpr double LINE_INTERVAL = 1.0;

void write_line(double seconds) {
  std::fprintf(frame_log.file, "%.3f %llu %llu\n", seconds, frame_log.frames, frame_log.ticks);
  std::fflush(frame_log.file);
}

}  // namespace

bool mrb_frame_log_open(const char *path) {
  mrb_frame_log_close();
  frame_log.file = std::fopen(path, "w");
  return frame_log.file != nullptr;
}

void mrb_frame_log_close() {
  if (frame_log.file) std::fclose(frame_log.file);
  frame_log = FrameLog{};
}

void mrb_frame_log_tick(double now) {
  if (!frame_log.file) return;
  frame_log.ticks++;
  if (frame_log.started < 0.0) {
    frame_log.started = frame_log.last_line = now;
    return;
  }
  if (now - frame_log.last_line < LINE_INTERVAL) return;
  frame_log.last_line = now;
  write_line(now - frame_log.started);
}

void mrb_frame_log_frame() {
  if (frame_log.file) frame_log.frames++;
}

