// Replies of recently read boards, kept in memory so that the usual request,
// the same top ten asked for again and again, costs no database query.
//
// Freshness: a write through this server forgets the boards it changes
// before the writer is answered, so a client never reads its own write
// missing from the board. A write through another server on the same
// database is not seen here; a reply is therefore kept at most
// `time_to_live`, which bounds how long another server's write can stay
// unseen.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "server/store.h"

class BoardCache {
 public:
  using Clock = std::chrono::steady_clock;
  // A zero time to live turns the cache off.
  explicit BoardCache(Clock::duration time_to_live) : time_to_live_(time_to_live) {}

  // What a reader needs to keep the reply it is about to make: it may keep
  // it only when nothing was written since it looked.
  struct Ticket {
    std::uint64_t writes = 0;
    // When the reader looked: its reply can show nothing newer, so its
    // age counts from here, not from when it was made.
    Clock::time_point looked;
  };

  // The kept reply of a board read in that order with that limit into
  // `reply`, or false with a ticket for keeping the reply once it is made.
  bool find(const BoardId &board, bool ascend, int limit, std::string *reply, Ticket *ticket,
            Clock::time_point now = Clock::now());
  // Keeps a reply made from the database after `find` gave `ticket`; a
  // reply that a write may have overtaken in the meantime is not kept.
  // `now` only serves to make room.
  void keep(const BoardId &board, bool ascend, int limit, const std::string &reply, Ticket ticket,
            Clock::time_point now = Clock::now());
  // Call once a write to the board has been committed (or may have been),
  // before its writer is answered.
  void forget(const BoardId &board);
  // For a write that can touch any board, such as a new name.
  void forget_all();

 private:
  struct Entry {
    std::string reply;
    Clock::time_point made;
  };
  // A board's replies by order and limit.
  using Replies = std::unordered_map<int, Entry>;

  void drop_expired(Clock::time_point now);

  Clock::duration time_to_live_;
  std::shared_mutex mutex_;  // guards boards_, entries_ and writes_
  std::unordered_map<std::string, Replies> boards_;
  std::size_t entries_ = 0;
  // Counts the writes forgotten so far; a reader's ticket holds the count
  // it saw.
  std::uint64_t writes_ = 0;
};
