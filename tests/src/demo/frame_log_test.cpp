// The frame log: a line a second of running totals, nothing counted or
// written without a log, and a log that cannot be opened leaves none open.
#include <gtest/gtest.h>

#include <string>

#include "src/demo/frame_log.h"
#include "tests/support/framework.h"

namespace {

using q7f_test::read_file;

TEST(FrameLog, WritesTheTotalsOnceASecondCountedFromTheFirstTick) {
  q7f_test::TempDir dir;
  std::string path = dir.file("frames.log");
  ASSERT_TRUE(mrb_frame_log_open(path.c_str()));
  // Two seconds at 60 ticks a second, a frame drawn after every other tick.
  for (int tick = 0; tick <= 120; tick++) {
    mrb_frame_log_tick(100.0 + tick / 60.0);
    if (tick % 2 == 0) mrb_frame_log_frame();
  }
  EXPECT_EQ(read_file(path), "1.000 30 61\n2.000 60 121\n");
  mrb_frame_log_close();
  // Closed, the log neither counts nor writes.
  mrb_frame_log_tick(200.0);
  mrb_frame_log_frame();
  EXPECT_EQ(read_file(path), "1.000 30 61\n2.000 60 121\n");
}

TEST(FrameLog, AFileThatCannotBeWrittenLeavesNoLogOpen) {
  q7f_test::TempDir dir;
  EXPECT_FALSE(mrb_frame_log_open(dir.file("no such folder/frames.log").c_str()));
  mrb_frame_log_tick(0.0);
  mrb_frame_log_tick(5.0);
  mrb_frame_log_close();
}

}  // namespace
