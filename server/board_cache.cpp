// The board reply cache. Readers share the lock; a reply is made outside it,
// so a slow query never holds up the readers of other boards.
#include "server/board_cache.h"

namespace {

// Replies kept at most: a reply is at most 100 rows of bounded text, so
// this bounds the cache to a few megabytes whatever boards clients ask for.
constexpr std::size_t MAX_ENTRIES = 1024;

// The board as one text; no field holds a control character, so the
// separator cannot occur inside one.
std::string board_key(const BoardId &board) {
  constexpr char SEPARATOR = '\x1f';
  std::string key = board.game;
  for (const std::string *field : {&board.version, &board.mode, &board.mode_option}) {
    key += SEPARATOR;
    key += *field;
  }
  return key;
}

int order_key(bool ascend, int limit) { return limit * 2 + (ascend ? 1 : 0); }

}  // namespace

bool BoardCache::find(const BoardId &board, bool ascend, int limit, std::string *reply, Ticket *ticket,
                      Clock::time_point now) {
  if (time_to_live_ <= Clock::duration::zero()) return false;
  std::string key = board_key(board);
  {
    std::shared_lock lock(mutex_);
    *ticket = {writes_, now};
    const Entry *entry = live_entry(key, ascend, limit, now);
    if (!entry) return false;
    *reply = entry->reply;
    if (now - entry->made < renew_after_ || entry->renewing) return true;
  }
  // Due for renewal: rare (once a renewal period a board), so the one
  // reader to claim it may take the lock for itself.
  std::lock_guard lock(mutex_);
  Entry *entry = live_entry(key, ascend, limit, now);
  if (entry && !entry->renewing) {
    entry->renewing = true;
    *ticket = {writes_, now, true};
  }
  return true;
}

BoardCache::Entry *BoardCache::live_entry(const std::string &key, bool ascend, int limit, Clock::time_point now) {
  auto replies = boards_.find(key);
  if (replies == boards_.end()) return nullptr;
  auto entry = replies->second.find(order_key(ascend, limit));
  if (entry == replies->second.end() || expired(entry->second, now)) return nullptr;
  return &entry->second;
}

bool BoardCache::expired(const Entry &entry, Clock::time_point now) const {
  Clock::duration age = now - entry.made;
  // A renewal under way is given a second lifetime to come back, so that a
  // database slow to answer for a moment is not asked by every request.
  return age >= (entry.renewing ? 2 * time_to_live_ : time_to_live_);
}

void BoardCache::keep(const BoardId &board, bool ascend, int limit, const std::string &reply, Ticket ticket,
                      Clock::time_point now) {
  if (time_to_live_ <= Clock::duration::zero()) return;
  std::string key = board_key(board);
  std::lock_guard lock(mutex_);
  // A write since the reader looked may have been committed after its query
  // read the board, and would then be missing from this reply.
  if (ticket.writes != writes_) return;
  if (entries_ >= MAX_ENTRIES) drop_expired(now);
  if (entries_ >= MAX_ENTRIES) return;
  auto [entry, added] = boards_[key].insert_or_assign(order_key(ascend, limit), Entry{reply, ticket.looked});
  if (added) entries_++;
}

void BoardCache::forget(const BoardId &board) {
  std::string key = board_key(board);
  std::lock_guard lock(mutex_);
  writes_++;
  if (auto replies = boards_.find(key); replies != boards_.end()) {
    entries_ -= replies->second.size();
    boards_.erase(replies);
  }
}

void BoardCache::forget_all() {
  std::lock_guard lock(mutex_);
  writes_++;
  boards_.clear();
  entries_ = 0;
}

void BoardCache::drop_expired(Clock::time_point now) {
  for (auto board = boards_.begin(); board != boards_.end();) {
    std::erase_if(board->second, [&](const auto &item) {
      bool gone = expired(item.second, now);
      if (gone) entries_--;
      return gone;
    });
    board = board->second.empty() ? boards_.erase(board) : std::next(board);
  }
}
