// The server's HTTP face: the four leaderboard scripts, the public web page,
// the health check, the method and rate checks every request passes first,
// and the request log.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "server/board_cache.h"
#include "server/http_server.h"
#include "server/limits.h"
#include "server/store.h"

inline constexpr const char *GET_USER_KEY_PATH = "/scripts/leaderboards/get_user_key.php";
inline constexpr const char *SET_USER_NAME_PATH = "/scripts/leaderboards/set_user_name.php";
inline constexpr const char *SUBMIT_PATH = "/scripts/leaderboards/update.php";
inline constexpr const char *RETRIEVE_PATH = "/scripts/leaderboards/query.php";

// Reads boards whose kept replies are due for renewal on a thread of its
// own, so that no request waits on the database for a board in memory: when
// the database is slow to answer (a busy machine can leave it waiting a
// second for the processor), requests for the board are still answered
// from memory until its reply expires. It takes one database connection.
class BoardRenewer {
 public:
  BoardRenewer(Store &store, BoardCache &cache);
  // Finishes the read under way; the renewals still waiting are dropped.
  ~BoardRenewer();
  BoardRenewer(const BoardRenewer &) = delete;
  BoardRenewer &operator=(const BoardRenewer &) = delete;

  // Queues a read of the board for the cache, under the ticket its reader
  // was given. Past a bound (a database that no longer answers) renewals are
  // dropped, and their replies left to expire.
  void renew(const BoardId &board, bool ascend, int limit, BoardCache::Ticket ticket);

 private:
  struct Renewal {
    BoardId board;
    bool ascend;
    int limit;
    BoardCache::Ticket ticket;
  };
  void run();

  Store &store_;
  BoardCache &cache_;
  std::mutex mutex_;  // guards due_ and stopping_
  std::condition_variable wake_;
  std::deque<Renewal> due_;
  bool stopping_ = false;
  std::thread thread_;
};

// Answers one request: the method and rate checks first, then the route.
// Boards are read through `cache`, and writes forget what they change;
// without a `renewer` a request renews a board itself.
HttpResponse answer_request(const HttpRequest &request, Store &store, RateLimiter &limiter, BoardCache &cache,
                            BoardRenewer *renewer = nullptr);
// One line on standard error: address, method, path, status. Query
// strings, where keys travel, are never written.
void log_request(const HttpRequest &request, const HttpResponse &response);
