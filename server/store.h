// The leaderboard's storage, as the routes see it: users (a key digest and a
// display name) and each user's best score per board. Stores never see HTTP
// and take every value as a query parameter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One leaderboard: a game, its version, a mode and a mode option.
struct BoardId {
  std::string game, version, mode, mode_option;
};

struct ScoreRow {
  std::string name;
  std::uint32_t score;
  std::string extra;
};

enum class StoreResult { done, unknown_key, failed };

class Store {
 public:
  virtual ~Store() = default;
  virtual bool add_user(const std::string &key_digest, const std::string &name) = 0;
  virtual StoreResult set_name(const std::string &key_digest, const std::string &name) = 0;
  // Keeps the score as the user's highest on that board when it is higher,
  // and as their lowest when it is lower; a score that is neither is taken
  // and changes nothing. `time` orders ties.
  virtual StoreResult submit(const std::string &key_digest, const BoardId &board, std::uint32_t score,
                             const std::string &extra, std::int64_t time) = 0;
  // The best rows: each user's highest, highest first, or with `ascend` each
  // user's lowest, lowest first; ties to the earlier.
  virtual bool top(const BoardId &board, int limit, bool ascend, std::vector<ScoreRow> *rows) = 0;
  virtual bool count_rows(std::int64_t *users, std::int64_t *scores) = 0;
};

// "postgresql://..." (or "postgres://...") opens PostgreSQL, anything else
// names an SQLite file. Null, with a line on standard error, on failure.
std::unique_ptr<Store> open_store(const std::string &database, int connections);
std::unique_ptr<Store> open_sqlite_store(const std::string &path, int connections);
std::unique_ptr<Store> open_postgres_store(const std::string &address, int connections);
