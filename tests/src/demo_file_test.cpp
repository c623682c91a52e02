// The demo file's byte layout: the seed, the six-byte tick records and the
// end marker, the pointer clamped to 16 bits, and every damaged file ending
// the demo where its good records end.
#include "src/demo_file.h"

#include <allegro5/allegro_memfile.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A memory file over a byte buffer, closed when it goes away.
class MemoryFile {
 public:
  // Takes the bytes by value and keeps them in bytes_, whose buffer the memory file reads and
  // writes in place, so one class serves both the writer tests and the reader tests.
  explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {
    if (bytes_.empty()) bytes_.push_back('\0');  // a memory file needs a buffer
    file_ = al_open_memfile(bytes_.data(), static_cast<int64_t>(bytes_.size()), "rw");
  }
  // Closes the file only if it was opened; bytes_ is declared first, so it is destroyed after this
  // body has closed the file over it.
  ~MemoryFile() {
    if (file_) al_fclose(file_);
  }
  // Copying is deleted because two copies would close the same ALLEGRO_FILE twice, and a copy's
  // bytes_ would not be the buffer the file points at.
  MemoryFile(const MemoryFile &) = delete;
  MemoryFile &operator=(const MemoryFile &) = delete;
  ALLEGRO_FILE *get() const { return file_; }
  // What was written so far.
  std::string written() const { return bytes_.substr(0, static_cast<size_t>(al_ftell(file_))); }

 private:
  std::string bytes_;
  // Null if al_open_memfile fails; the destructor checks for that before closing.
  ALLEGRO_FILE *file_;
};

TEST(DemoFile, ASeedThreeTicksAndTheEndAreTwentyThreeBytes) {
  // The buffer is larger than the 23 bytes written, and written() cuts it at the file position, so
  // the filler beyond is never compared.
  MemoryFile file(std::string(64, '\xAA'));
  ASSERT_TRUE(mrb_write_demo_seed(file.get(), 0x12345678u));
  ASSERT_TRUE(mrb_write_demo_tick(file.get(), {false, 0, 0}));
  ASSERT_TRUE(mrb_write_demo_tick(file.get(), {true, 300, -2}));
  ASSERT_TRUE(mrb_write_demo_tick(file.get(), {false, -32768, 32767}));
  ASSERT_TRUE(mrb_write_demo_end(file.get()));
  // Four seed bytes, then one six-byte record per tick, then a single end byte: 4 + 3 × 6 + 1 =
  // 23.
  const std::string expected("\x78\x56\x34\x12"
                             "\x01\x00\x00\x00\x00\x00"
                             "\x01\x01\x2C\x01\xFE\xFF"
                             "\x01\x00\x00\x80\xFF\x7F"
                             "\x00",
                             23);
  EXPECT_EQ(file.written(), expected);
}

TEST(DemoFile, ARecordingWithoutTicksIsTheSeedAndTheEnd) {
  MemoryFile file(std::string(16, '\xAA'));
  ASSERT_TRUE(mrb_write_demo_seed(file.get(), 7));
  ASSERT_TRUE(mrb_write_demo_end(file.get()));
  // With no ticks, the layout is just the four seed bytes and the end byte.
  EXPECT_EQ(file.written(), std::string("\x07\x00\x00\x00\x00", 5));
}

TEST(DemoFile, PointerValuesAreTruncatedTowardZeroAndClampedTo16Bits) {
  struct Case {
    float value;
    int16_t stored;
  };
  // Fractions are dropped toward zero (12.9 to 12, -12.9 to -12), values past either end of
  // int16_t stop at 32767 or -32768, NaN stores 0 and infinity stores the top value.
  const Case cases[] = {
      {12.9f, 12},         {-12.9f, -12},         {32767.5f, 32767}, {40000.0f, 32767}, {-32768.9f, -32768},
      {-40000.0f, -32768}, {-100000.0f, -32768}, {NAN, 0},          {INFINITY, 32767},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    // Each value is tried first as x and then as y, so both axes are checked; the other
    // coordinate, 5.5, truncates to 5.
    MRB_DEMO_TICK tick = mrb_make_demo_tick(true, c.value, 5.5f);
    EXPECT_EQ(tick.x, c.stored);
    EXPECT_EQ(tick.y, 5);
    tick = mrb_make_demo_tick(false, 5.5f, c.value);
    EXPECT_EQ(tick.y, c.stored);
    EXPECT_FALSE(tick.touch);
  }
}

TEST(DemoFile, EveryDamagedEndingStopsAfterTheLastWholeRecord) {
  // The seed must read back as 0x04030201, so the first byte in the file is the lowest byte of the
  // value.
  const std::string seed("\x01\x02\x03\x04", 4);
  // Every whole record read in the cases below must come back as touch down at (16, 32), which the
  // loop checks for each one.
  const std::string tick("\x01\x01\x10\x00\x20\x00", 6);
  struct Case {
    const char *name;
    std::string bytes;
    int ticks;
  };
  // Each case gives how many ticks a reader gets: a cut record, a lone or unknown marker, or
  // anything after the end marker ends the demo after the last whole record before it.
  const Case cases[] = {
      {"the end marker", seed + tick + tick + std::string(1, '\0'), 2},
      {"no end marker", seed + tick + tick, 2},
      {"a record cut short", seed + tick + tick.substr(0, 4), 1},
      {"a lone marker", seed + tick + "\x01", 1},
      {"an unknown marker", seed + tick + "\x02" + tick.substr(1) + tick, 1},
      {"a marker of 255", seed + "\xFF" + tick.substr(1), 0},
      {"bytes after the end marker", seed + std::string(1, '\0') + tick, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile file(c.bytes);
    uint32_t read_seed = 0;
    ASSERT_TRUE(mrb_read_demo_seed(file.get(), &read_seed));
    EXPECT_EQ(read_seed, 0x04030201u);
    int ticks = 0;
    MRB_DEMO_TICK read{};
    // The cap of 10 stops a reader that never reports the end from looping forever; no case holds
    // more than two ticks.
    while (ticks < 10 && mrb_read_demo_tick(file.get(), &read)) {
      EXPECT_TRUE(read.touch);
      EXPECT_EQ(read.x, 16);
      EXPECT_EQ(read.y, 32);
      ticks++;
    }
    EXPECT_EQ(ticks, c.ticks);
  }
}

TEST(DemoFile, AnyNonZeroTouchByteIsDownAndNegativePointersReadBack) {
  // A touch byte of 7 still counts as down, and the pointer fields read back as signed values, -2
  // and -32768.
  MemoryFile file(std::string("\x01\x07\xFE\xFF\x00\x80", 6));
  MRB_DEMO_TICK tick{};
  ASSERT_TRUE(mrb_read_demo_tick(file.get(), &tick));
  EXPECT_TRUE(tick.touch);
  EXPECT_EQ(tick.x, -2);
  EXPECT_EQ(tick.y, -32768);
}

TEST(DemoFile, AFileShorterThanTheSeedHasNoSeed) {
  for (const std::string &bytes : {std::string(), std::string("\x01\x02\x03", 3)}) {
    SCOPED_TRACE(bytes.size());
    MemoryFile file(bytes);
    // MemoryFile swaps an empty string for one zero byte, so the position is moved past that byte
    // to leave nothing to read.
    if (bytes.empty()) al_fseek(file.get(), 1, ALLEGRO_SEEK_SET);  // nothing left to read
    uint32_t seed = 99;
    EXPECT_FALSE(mrb_read_demo_seed(file.get(), &seed));
  }
  // A null file is refused with false.
  EXPECT_FALSE(mrb_read_demo_seed(nullptr, nullptr));
}

}  // namespace
