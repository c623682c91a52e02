// The demo file's byte layout: the header, the tick records with their motion
// and events and the end marker, the pointer clamped to 16 bits, files made
// before the header, and every damaged file ending the demo where its good
// records end.
#include "src/demo/demo_file.h"

#include <allegro5/allegro_memfile.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A memory file over a byte buffer, closed when it goes away.
class MemoryFile {
 public:
  // The bytes are copied into bytes_, and the memory file works over that buffer, so writes land
  // in bytes_ and cannot go past its fixed size.
  explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {
    if (bytes_.empty()) bytes_.push_back('\0');  // a memory file needs a buffer
    file_ = al_open_memfile(bytes_.data(), static_cast<int64_t>(bytes_.size()), "rw");
  }
  ~MemoryFile() {
    if (file_) al_fclose(file_);
  }
  MemoryFile(const MemoryFile &) = delete;
  MemoryFile &operator=(const MemoryFile &) = delete;
  ALLEGRO_FILE *get() const { return file_; }
  // What was written so far.
  std::string written() const { return bytes_.substr(0, static_cast<size_t>(al_ftell(file_))); }

 private:
  std::string bytes_;
  ALLEGRO_FILE *file_;
};

TEST(DemoFile, TheHeaderATickWithEventsAndTheEndAreTheDocumentedBytes) {
  // The buffer is filled with 0xAA so that any byte left unwritten would stand out in the
  // comparison.
  MemoryFile file(std::string(128, '\xAA'));
  ASSERT_TRUE(mrb_write_demo_header(file.get(), 0x12345678u));
  MRB_DEMO_TICK plain = mrb_make_demo_tick(false, 0, 0);
  ASSERT_TRUE(mrb_write_demo_tick(file.get(), plain));
  // A touch at x 300 and y -2; the motion values are set by hand after the tick is made.
  MRB_DEMO_TICK busy = mrb_make_demo_tick(true, 300, -2);
  busy.dx = -8;
  busy.dy = 300;
  ASSERT_TRUE(mrb_add_demo_event(&busy, {MRB_DEMO_KEY_CHAR, ALLEGRO_KEY_A, 0x1F600, 0x81, true}));
  ASSERT_TRUE(mrb_add_demo_event(&busy, {MRB_DEMO_FOCUS_LOST, 0, 0, 0, false}));
  ASSERT_TRUE(mrb_add_demo_event(
      &busy, mrb_make_demo_input_event(0.5f, -1.0f, MRB_DEMO_INPUT_MOVE_X_PRESSED | MRB_DEMO_INPUT_BUTTON)));
  ASSERT_TRUE(mrb_write_demo_tick(file.get(), busy));
  ASSERT_TRUE(mrb_write_demo_end(file.get()));
  // The expected length adds up the pieces: a 14-byte header, two 11-byte ticks, three 12-byte
  // events making 36, and a 1-byte end marker, 73 bytes in all.
  const std::string expected("MRBLDEMO\x02\x00\x78\x56\x34\x12"
                             "\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                             "\x01\x01\x2C\x01\xFE\xFF\xF8\xFF\x2C\x01\x03"
                             "\x03\x01\x00\x00\xF6\x01\x00\x81\x00\x00\x00\x01"
                             "\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                             "\x06\x05\x00\x00\x00\x00\x3F\x00\x00\x80\xBF\x00"
                             "\x00",
                             14 + 11 + 11 + 36 + 1);
  EXPECT_EQ(file.written(), expected);

  // The exact bytes expected above are read back, so writing and reading are checked against the
  // same layout.
  MemoryFile back(expected);
  MRB_DEMO_HEADER header{};
  ASSERT_EQ(mrb_read_demo_header(back.get(), &header), MrbDemoOpen::OK);
  EXPECT_EQ(header.version, 2);
  EXPECT_EQ(header.seed, 0x12345678u);
  MRB_DEMO_TICK read{};
  ASSERT_EQ(mrb_read_demo_tick(back.get(), header.version, &read), MrbDemoRead::TICK);
  EXPECT_EQ(read.events, 0);
  ASSERT_EQ(mrb_read_demo_tick(back.get(), header.version, &read), MrbDemoRead::TICK);
  EXPECT_TRUE(read.touch && read.has_motion);
  EXPECT_EQ(read.x, 300);
  EXPECT_EQ(read.dx, -8);
  EXPECT_EQ(read.dy, 300);
  ASSERT_EQ(read.events, 3);
  EXPECT_EQ(read.event[0], busy.event[0]);
  EXPECT_EQ(read.event[1], busy.event[1]);
  EXPECT_EQ(read.event[2], busy.event[2]);
  // The input event's x and y come back exactly as 0.5 and -1.0.
  EXPECT_EQ(mrb_demo_input_x(read.event[2]), 0.5f);
  EXPECT_EQ(mrb_demo_input_y(read.event[2]), -1.0f);
  EXPECT_EQ(mrb_read_demo_tick(back.get(), header.version, &read), MrbDemoRead::END);
}

// Without the signature, the first four bytes are read as an old little-endian seed: 01 02 03 04
// gives 0x04030201, and records begin at byte 4.
TEST(DemoFile, HeadersAreToldFromOldSeedsAndFromJunk) {
  struct Case {
    const char *name;
    std::string bytes;
    MrbDemoOpen opened;
    int version;
    uint32_t seed;
    long next;  // where the first record starts
  };
  const Case cases[] = {
      {"the current version", std::string("MRBLDEMO\x02\x00\x07\x00\x00\x00\x00", 15), MrbDemoOpen::OK, 2, 7, 14},
      {"the first version", std::string("MRBLDEMO\x01\x00\x07\x00\x00\x00\x00", 15), MrbDemoOpen::OK, 1, 7, 14},
      {"a file without a header", std::string("\x01\x02\x03\x04\x00", 5), MrbDemoOpen::OK, 0, 0x04030201u, 4},
      {"a signature cut short is an old seed", "MRBLDEM", MrbDemoOpen::OK, 0, 0x4C42524Du, 4},
      {"a newer version", std::string("MRBLDEMO\x02\x01\x07\x00\x00\x00", 14), MrbDemoOpen::TOO_NEW, 258, 7, -1},
      {"version zero", std::string("MRBLDEMO\x00\x00\x07\x00\x00\x00", 14), MrbDemoOpen::NOT_A_DEMO, 0, 0, -1},
      {"three bytes", "\x01\x02\x03", MrbDemoOpen::NOT_A_DEMO, 0, 0, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile file(c.bytes);
    // The header starts at -1 and 0, so any field the reader did not set would show up in the
    // checks.
    MRB_DEMO_HEADER header{-1, 0};
    ASSERT_EQ(mrb_read_demo_header(file.get(), &header), c.opened);
    // Nothing is promised about the header of a file that is not a demo.
    if (c.opened == MrbDemoOpen::NOT_A_DEMO) continue;
    EXPECT_EQ(header.version, c.version);
    EXPECT_EQ(header.seed, c.seed);
    // A negative next means the reading position is not checked for that case.
    if (c.next >= 0) {
      EXPECT_EQ(al_ftell(file.get()), c.next);
    }
  }
  MRB_DEMO_HEADER header{};
  // A null file is refused rather than read.
  EXPECT_EQ(mrb_read_demo_header(nullptr, &header), MrbDemoOpen::NOT_A_DEMO);
}

// Fractions are dropped toward zero, values beyond the int16 range are clamped to its ends, NaN
// stores 0 and infinity stores 32767.
TEST(DemoFile, PointerValuesAreTruncatedTowardZeroAndClampedTo16Bits) {
  struct Case {
    float value;
    int16_t stored;
  };
  const Case cases[] = {
      {12.9f, 12},         {-12.9f, -12},         {32767.5f, 32767}, {40000.0f, 32767}, {-32768.9f, -32768},
      {-40000.0f, -32768}, {-100000.0f, -32768}, {NAN, 0},          {INFINITY, 32767},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    MRB_DEMO_TICK tick = mrb_make_demo_tick(true, c.value, 5.5f);
    EXPECT_EQ(tick.x, c.stored);
    // The other coordinate, 5.5, is stored as 5 each time.
    EXPECT_EQ(tick.y, 5);
    tick = mrb_make_demo_tick(false, 5.5f, c.value);
    EXPECT_EQ(tick.y, c.stored);
    // Touch follows the first argument alone, whatever the coordinates.
    EXPECT_FALSE(tick.touch);
  }
}

TEST(DemoFile, MotionIsKeptInEighthsTruncatedAndClamped) {
  struct Case {
    float units;
    int16_t steps;
  };
  const Case cases[] = {{1.0f, 8}, {-0.3f, -2}, {0.1f, 0}, {5000.0f, 32767}, {-5000.0f, -32768}, {NAN, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.units);
    EXPECT_EQ(mrb_demo_motion_steps(c.units), c.steps);
  }
}

TEST(DemoFile, ATickHoldsAtMostItsEventsAndAFullTickIsWrittenWhole) {
  MRB_DEMO_TICK tick = mrb_make_demo_tick(false, 1, 2);
  int added = 0;
  // The 100 cap ends the loop even if adding is never refused.
  while (added < 100 && mrb_add_demo_event(&tick, {MRB_DEMO_KEY_DOWN, static_cast<uint16_t>(added), 0, 0, false})) {
    added++;
  }
  EXPECT_EQ(added, MRB_DEMO_MAX_EVENTS);
  MemoryFile file(std::string(1024, '\0'));
  ASSERT_TRUE(mrb_write_demo_tick(file.get(), tick));
  // A full tick takes its fixed size plus MRB_DEMO_MAX_EVENTS events of MRB_DEMO_EVENT_SIZE each.
  EXPECT_EQ(file.written().size(), static_cast<size_t>(MRB_DEMO_TICK_SIZE + MRB_DEMO_MAX_EVENTS * MRB_DEMO_EVENT_SIZE));
  // Rewound so the same bytes can be read back.
  al_fseek(file.get(), 0, ALLEGRO_SEEK_SET);
  MRB_DEMO_TICK read{};
  ASSERT_EQ(mrb_read_demo_tick(file.get(), MRB_DEMO_VERSION, &read), MrbDemoRead::TICK);
  EXPECT_EQ(read.events, MRB_DEMO_MAX_EVENTS);
  EXPECT_EQ(read.event[MRB_DEMO_MAX_EVENTS - 1].keycode, MRB_DEMO_MAX_EVENTS - 1);
}

TEST(DemoFile, EveryDamagedEndingStopsAfterTheLastWholeRecord) {
  // An old tick is 6 bytes with no motion, a current one 11 bytes; its last byte is the event
  // count, which keyed sets to 1.
  const std::string old_tick("\x01\x01\x10\x00\x20\x00", 6);
  const std::string tick("\x01\x01\x10\x00\x20\x00\x00\x00\x00\x00\x00", 11);
  const std::string key_event("\x01\x3B\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12);
  std::string keyed = tick;
  keyed[10] = '\x01';
  std::string too_many = tick;
  // One more event than a tick may hold; the 400 bytes after it must not be read as events.
  too_many[10] = static_cast<char>(MRB_DEMO_MAX_EVENTS + 1);
  std::string bad_kind = key_event, bad_key = key_event;
  bad_kind[0] = '\x06';  // an input state, which the first version did not have
  bad_key[2] = '\x7F';  // key code 32571
  // Input states: x 0.5 and y -1 with the button, then with a NaN, a
  // movement beyond one unit, an unknown flag and the repeat byte set.
  const std::string input_state("\x06\x04\x00\x00\x00\x00\x3F\x00\x00\x80\xBF\x00", 12);
  std::string nan_state = input_state, far_state = input_state, flag_state = input_state,
              repeat_state = input_state, unknown_kind = input_state;
  nan_state[6] = '\x7F';
  nan_state[5] = '\xC0';  // 0x7FC00000
  far_state[6] = '\x40';  // 2.0
  flag_state[1] = '\x10';
  repeat_state[11] = '\x01';
  unknown_kind[0] = '\x07';
  const std::string end(1, '\0');
  struct Case {
    const char *name;
    int version;
    std::string records;
    int ticks;
    MrbDemoRead last;
  };
  const Case cases[] = {
      {"old: the end marker", 0, old_tick + old_tick + end, 2, MrbDemoRead::END},
      {"old: no end marker", 0, old_tick + old_tick, 2, MrbDemoRead::DAMAGED},
      {"old: a record cut short", 0, old_tick + old_tick.substr(0, 4), 1, MrbDemoRead::DAMAGED},
      {"old: a lone marker", 0, old_tick + "\x01", 1, MrbDemoRead::DAMAGED},
      {"old: an unknown marker", 0, old_tick + "\x02" + old_tick.substr(1) + old_tick, 1, MrbDemoRead::DAMAGED},
      {"old: a marker of 255", 0, "\xFF" + old_tick.substr(1), 0, MrbDemoRead::DAMAGED},
      {"old: bytes after the end marker", 0, end + old_tick, 0, MrbDemoRead::END},
      {"the end marker", 1, tick + keyed + key_event + end, 2, MrbDemoRead::END},
      {"nothing at all", 1, "", 0, MrbDemoRead::DAMAGED},
      {"a record cut short", 1, tick + tick.substr(0, 9), 1, MrbDemoRead::DAMAGED},
      {"an event cut short", 1, tick + keyed + key_event.substr(0, 5), 1, MrbDemoRead::DAMAGED},
      {"more events than a tick holds", 1, tick + too_many + std::string(400, '\x01'), 1, MrbDemoRead::DAMAGED},
      {"an unknown event", 1, tick + keyed + bad_kind + end, 1, MrbDemoRead::DAMAGED},
      {"a key code out of range", 1, tick + keyed + bad_key + end, 1, MrbDemoRead::DAMAGED},
      {"an input state", 2, tick + keyed + input_state + end, 2, MrbDemoRead::END},
      {"an input state that is not a number", 2, tick + keyed + nan_state + end, 1, MrbDemoRead::DAMAGED},
      {"a movement beyond one unit", 2, tick + keyed + far_state + end, 1, MrbDemoRead::DAMAGED},
      {"an unknown input flag", 2, tick + keyed + flag_state + end, 1, MrbDemoRead::DAMAGED},
      {"an input state that repeats", 2, tick + keyed + repeat_state + end, 1, MrbDemoRead::DAMAGED},
      {"an unknown event of the second version", 2, tick + keyed + unknown_kind + end, 1, MrbDemoRead::DAMAGED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile file(c.records);
    // MemoryFile keeps one byte for an empty buffer, so the position is moved past it.
    if (c.records.empty()) al_fseek(file.get(), 1, ALLEGRO_SEEK_SET);  // nothing left to read
    int ticks = 0;
    MRB_DEMO_TICK read{};
    MrbDemoRead result = MrbDemoRead::TICK;
    // The limit of 10 ticks stops the loop even if a reader never reports an end.
    while (ticks < 10 && (result = mrb_read_demo_tick(file.get(), c.version, &read)) == MrbDemoRead::TICK) {
      EXPECT_TRUE(read.touch);
      EXPECT_EQ(read.x, 16);
      EXPECT_EQ(read.y, 32);
      // Only version 0 records lack motion.
      EXPECT_EQ(read.has_motion, c.version > 0);
      ticks++;
    }
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_EQ(result, c.last);
  }
}

TEST(DemoFile, AnyNonZeroTouchByteIsDownAndNegativePointersReadBack) {
  // Byte 7 in the touch position still reads as down; the two little-endian coordinates FE FF and
  // 00 80 read as -2 and -32768.
  MemoryFile file(std::string("\x01\x07\xFE\xFF\x00\x80", 6));
  MRB_DEMO_TICK tick{};
  ASSERT_EQ(mrb_read_demo_tick(file.get(), 0, &tick), MrbDemoRead::TICK);
  EXPECT_TRUE(tick.touch);
  EXPECT_EQ(tick.x, -2);
  EXPECT_EQ(tick.y, -32768);
}

}  // namespace
