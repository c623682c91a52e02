// Replies of recently read boards, kept in memory so that the usual request,
// the same top ten asked for again and again, costs no database query.
//
// Freshness: a write through this server forgets the boards it changes
// before the writer is answered, so a client never reads its own write
// missing from the board. A write through another server on the same
// database is not seen here; a reply is therefore kept at most
// `time_to_live`, which bounds how long another server's write can stay
// unseen. A reply past half that time is renewed once, for the first reader
// to find it so, while the others are still served it: a busy board is
// read afresh before it expires, rather than by every request thread at
// once when it does, which let one slow database answer hold up every
// client. While that renewal is under way the reply is served for up to a
// second `time_to_live`, so a renewal held up by a busy machine does not
// send every reader to the database either; the bound for another
// server's write is then twice `time_to_live`.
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
  // A zero time to live turns the cache off. A reply is renewed once it is
  // `renew_after` old (half its time to live when not given).
  explicit BoardCache(Clock::duration time_to_live) : BoardCache(time_to_live, time_to_live / 2) {}
  BoardCache(Clock::duration time_to_live, Clock::duration renew_after)
      : time_to_live_(time_to_live), renew_after_(renew_after) {}

  // What a reader needs to keep the reply it is about to make: it may keep
  // it only when nothing was written since it looked.
  struct Ticket {
    std::uint64_t writes = 0;
    // When the reader looked: its reply can show nothing newer, so its
    // age counts from here, not from when it was made.
    Clock::time_point looked;
    // Set for the one reader that found a kept reply due for renewal: the
    // board is to be read afresh and the reply kept under this ticket (the
    // kept reply, still live, may be served meanwhile).
    bool renew = false;
  };

  // The kept reply of a board read in that order with that limit into
  // `reply`, or false with a ticket for keeping the reply once it is made.
  // Of the readers that find a reply due for renewal, the first is told so
  // in its ticket; until a renewed reply is kept, or the kept one expires
  // (its second lifetime ends), no other is.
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
    bool renewing = false;
  };
  // A board's replies by order and limit.
  using Replies = std::unordered_map<int, Entry>;

  // The reply kept for the board (by its key) in that order with that
  // limit, when it has not expired.
  Entry *live_entry(const std::string &key, bool ascend, int limit, Clock::time_point now);
  bool expired(const Entry &entry, Clock::time_point now) const;
  void drop_expired(Clock::time_point now);

  Clock::duration time_to_live_;
  Clock::duration renew_after_;
  std::shared_mutex mutex_;  // guards boards_, entries_ and writes_
  std::unordered_map<std::string, Replies> boards_;
  std::size_t entries_ = 0;
  // Counts the writes forgotten so far; a reader's ticket holds the count
  // it saw.
  std::uint64_t writes_ = 0;
};
