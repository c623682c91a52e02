// The board reply cache on its own, with the clock given: what it keeps,
// for how long, what a write makes it forget, that a reply a write may
// have overtaken while it was being made is never kept, and that one reader
// renews a busy board before it expires. Then through the routes, with a
// database that answers only when told: while a board is renewed, every
// request for it is answered from memory.
#include "server/board_cache.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "server/routes.h"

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
  // Read before half its life, so that no renewal is under way.
  EXPECT_TRUE(read_through(cache, NORMAL, "second", T0 + 499ms, &got));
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

TEST(BoardCache, OneReaderRenewsAReplyPastHalfItsLifeWhileTheOthersAreServedIt) {
  BoardCache cache(LIFE);
  std::string got;
  read_through(cache, NORMAL, "first", T0, &got);
  BoardCache::Ticket ticket;
  ASSERT_TRUE(cache.find(NORMAL, false, 10, &got, &ticket, T0 + 499ms));
  EXPECT_FALSE(ticket.renew) << "not yet due";

  BoardCache::Ticket renewer;
  ASSERT_TRUE(cache.find(NORMAL, false, 10, &got, &renewer, T0 + 500ms));
  EXPECT_TRUE(renewer.renew) << "the first reader past half its life renews it";
  for (auto at : {500ms, 700ms, 999ms}) {
    SCOPED_TRACE(at.count());
    ASSERT_TRUE(cache.find(NORMAL, false, 10, &got, &ticket, T0 + at));
    EXPECT_FALSE(ticket.renew) << "one renewal at a time";
    EXPECT_EQ(got, "first");
  }
  // Renewed, the board never expires under its readers while they come.
  cache.keep(NORMAL, false, 10, "renewed", renewer, T0 + 520ms);
  ASSERT_TRUE(cache.find(NORMAL, false, 10, &got, &ticket, T0 + LIFE));
  EXPECT_EQ(got, "renewed");
  EXPECT_TRUE(ticket.renew) << "its age counts from when its renewer looked: due again";

  // A renewal running late (the database waits for a processor) keeps the
  // reply served past its life rather than sending every reader there; one
  // that never comes back (the database failed) leaves it to expire at the
  // end of its second life.
  const auto renewed_at = T0 + 500ms;  // when the renewer of "renewed" looked
  ASSERT_TRUE(cache.find(NORMAL, false, 10, &got, &ticket, renewed_at + 2 * LIFE - 1ms));
  EXPECT_EQ(got, "renewed");
  EXPECT_FALSE(ticket.renew) << "still one renewal at a time";
  EXPECT_FALSE(cache.find(NORMAL, false, 10, &got, &ticket, renewed_at + 2 * LIFE));
}

// A store whose boards answer only once the test opens the gate, counting
// the reads; nothing else is used.
class GatedStore : public Store {
 public:
  bool add_user(const std::string &, const std::string &) override { return false; }
  StoreResult set_name(const std::string &, const std::string &) override { return StoreResult::failed; }
  StoreResult submit(const std::string &, const BoardId &, std::uint32_t, const std::string &,
                     std::int64_t) override {
    return StoreResult::failed;
  }
  bool count_rows(std::int64_t *, std::int64_t *) override { return false; }
  bool top(const BoardId &, int, bool, std::vector<ScoreRow> *rows) override {
    std::unique_lock lock(mutex_);
    int read = ++reads_;
    changed_.notify_all();
    // Bounded, so that a failing test ends rather than hangs.
    changed_.wait_for(lock, 30s, [&] { return open_ >= read; });
    *rows = {{"Player " + std::to_string(read), 100, ""}};
    return true;
  }
  // Lets the first `reads` reads answer.
  void open(int reads) {
    std::lock_guard lock(mutex_);
    open_ = reads;
    changed_.notify_all();
  }
  bool wait_for_reads(int reads) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return reads_ >= reads; });
  }
  int reads() {
    std::lock_guard lock(mutex_);
    return reads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int reads_ = 0;
  int open_ = 0;
};

TEST(BoardCache, WhileABoardIsRenewedFromASlowDatabaseEveryRequestIsAnsweredFromMemory) {
  GatedStore store;
  RateLimiter unlimited(0);
  // Every kept reply is due for renewal at once; none expires in the test.
  BoardCache cache(1h, 0ms);
  BoardRenewer renewer(store, cache);
  HttpRequest request{"GET", RETRIEVE_PATH, "127.0.0.1",
                      {{"game", "marblo"}, {"version", "1.0"}, {"mode", "normal"}, {"mode_option", "none"}}};
  // A request's reply, which must come without waiting on the database:
  // a request that went there would wait as long as the renewal.
  auto from_memory = [&] {
    auto reply = std::async(std::launch::async, [&] { return answer_request(request, store, unlimited, cache, &renewer); });
    EXPECT_EQ(reply.wait_for(10s), std::future_status::ready) << "a request waited on the database";
    return reply.get().body;
  };

  store.open(1);
  ASSERT_NE(answer_request(request, store, unlimited, cache, &renewer).body.find("Player 1"), std::string::npos)
      << "the first read is the request's own";
  for (int renewal = 2; renewal <= 3; renewal++) {
    SCOPED_TRACE(renewal);
    std::string kept = "Player " + std::to_string(renewal - 1);
    EXPECT_NE(from_memory().find(kept), std::string::npos);
    ASSERT_TRUE(store.wait_for_reads(renewal)) << "the board was not renewed";
    for (int i = 0; i < 3; i++) EXPECT_NE(from_memory().find(kept), std::string::npos);
    EXPECT_EQ(store.reads(), renewal) << "one renewal at a time";
    // Once the database answers, the renewed reply is served.
    store.open(renewal);
    std::string renewed = "Player " + std::to_string(renewal);
    for (int tries = 0; tries < 1000 && from_memory().find(renewed) == std::string::npos; tries++) {
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_NE(from_memory().find(renewed), std::string::npos);
  }
  store.open(100);
}

}  // namespace
