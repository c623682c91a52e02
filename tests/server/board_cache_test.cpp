// The board reply cache on its own, with the clock given: what it keeps,
// for how long, what a write makes it forget, and that a reply a write may
// have overtaken while it was being made is never kept.
#include "server/board_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = BoardCache::Clock;

const BoardId NORMAL = {"marblo", "1.0", "normal", "none"};
const BoardId EASY = {"marblo", "1.0", "easy", "none"};
constexpr auto LIFE = 1000ms;
const Clock::time_point T0 = Clock::time_point{} + 1h;

// Looks the board up and, on a miss, keeps `reply` as the reply made for it.
bool read_through(BoardCache &cache, const BoardId &board, const std::string &reply, Clock::time_point now,
                  std::string *got) {
  BoardCache::Ticket ticket;
  if (cache.find(board, false, 10, got, &ticket, now)) return true;
  cache.keep(board, false, 10, reply, ticket, now);
  *got = reply;
  return false;
}

TEST(BoardCache, ServesAKeptReplyForItsTimeToLiveAndPerOrderAndLimit) {
  BoardCache cache(LIFE);
  std::string got;
  EXPECT_FALSE(read_through(cache, NORMAL, "first", T0, &got));
  EXPECT_TRUE(read_through(cache, NORMAL, "second", T0 + 999ms, &got));
  EXPECT_EQ(got, "first");
  EXPECT_FALSE(read_through(cache, NORMAL, "third", T0 + LIFE, &got)) << "never older than its time to live";
  EXPECT_EQ(got, "third");

  // A reply's age counts from when its reader looked, however long its
  // query then took: it can show nothing newer than that.
  BoardCache::Ticket slow;
  ASSERT_FALSE(cache.find(EASY, false, 10, &got, &slow, T0));
  cache.keep(EASY, false, 10, "slow", slow, T0 + 900ms);
  EXPECT_FALSE(cache.find(EASY, false, 10, &got, &slow, T0 + LIFE));

  BoardCache::Ticket ticket;
  EXPECT_FALSE(cache.find(NORMAL, true, 10, &got, &ticket, T0 + LIFE)) << "lowest first is another reply";
  EXPECT_FALSE(cache.find(NORMAL, false, 5, &got, &ticket, T0 + LIFE)) << "so is another limit";
  EXPECT_FALSE(cache.find({"marblo", "1.0", "normal", "nonE"}, false, 10, &got, &ticket, T0 + LIFE));
}

TEST(BoardCache, AWriteForgetsItsBoardOnlyAndANewNameEveryBoard) {
  BoardCache cache(LIFE);
  std::string got;
  read_through(cache, NORMAL, "normal", T0, &got);
  read_through(cache, EASY, "easy", T0, &got);
  cache.forget(NORMAL);
  EXPECT_FALSE(read_through(cache, NORMAL, "normal after", T0, &got));
  EXPECT_TRUE(read_through(cache, EASY, "unused", T0, &got));
  EXPECT_EQ(got, "easy");
  cache.forget_all();
  EXPECT_FALSE(read_through(cache, EASY, "easy after", T0, &got));
  EXPECT_FALSE(read_through(cache, NORMAL, "normal again", T0, &got));
}

TEST(BoardCache, NeverKeepsAReplyThatAWriteMayHaveOvertaken) {
  // A reader misses, a writer commits and forgets the board while the
  // reader's query still runs on what was there before, then the reader
  // offers its reply: keeping it would hide the write from every later
  // reader, the writer among them.
  BoardCache cache(LIFE);
  std::string got;
  BoardCache::Ticket ticket;
  ASSERT_FALSE(cache.find(NORMAL, false, 10, &got, &ticket, T0));
  cache.forget(EASY);
  cache.keep(NORMAL, false, 10, "before the write", ticket, T0);
  EXPECT_FALSE(cache.find(NORMAL, false, 10, &got, &ticket, T0)) << "a write to any board counts";
  cache.forget_all();
  cache.keep(NORMAL, false, 10, "before the write", ticket, T0);
  EXPECT_FALSE(cache.find(NORMAL, false, 10, &got, &ticket, T0));
}

TEST(BoardCache, HoldsABoundedNumberOfRepliesAndZeroTurnsItOff) {
  BoardCache cache(LIFE);
  std::string got;
  // Far more boards than it keeps: the first ones still live are kept, the
  // rest are served from the database; once those expire, new ones are kept.
  for (int i = 0; i < 5000; i++) read_through(cache, {"g" + std::to_string(i), "", "", ""}, "r", T0, &got);
  EXPECT_TRUE(read_through(cache, {"g0", "", "", ""}, "r", T0, &got));
  EXPECT_FALSE(read_through(cache, {"g4999", "", "", ""}, "r", T0, &got));
  EXPECT_FALSE(read_through(cache, {"new", "", "", ""}, "r", T0 + LIFE, &got));
  EXPECT_TRUE(read_through(cache, {"new", "", "", ""}, "r", T0 + LIFE, &got));

  BoardCache off(0ms);
  read_through(off, NORMAL, "r", T0, &got);
  EXPECT_FALSE(read_through(off, NORMAL, "r", T0, &got));
}

}  // namespace
