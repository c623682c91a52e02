// The SQLite store: one database file in WAL mode, so that readers never
// wait for the writer, and a connection per request thread with its
// statements prepared once.
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <initializer_list>

#include "server/pool.h"
#include "server/store.h"

namespace {

// Milliseconds a statement waits for a lock held by another connection before failing with
// SQLITE_BUSY. Writers on different request threads queue on this wait.
constexpr int BUSY_TIMEOUT_MS = 5000;

// SQLite's INTEGER holds 64 bits, so a std::uint32_t score fits. The WAL journal mode is stored in
// the database file, so it also holds for connections that never run the schema. Each primary key
// allows one row per user per board, the row the submit upserts target. The indexes follow the top
// statements' filters and orders.
constexpr const char *SCHEMA = R"sql(
PRAGMA journal_mode = WAL;
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY,
  key_digest TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS scores (
  user_id INTEGER NOT NULL REFERENCES users(id),
  game TEXT NOT NULL, version TEXT NOT NULL, mode TEXT NOT NULL, mode_option TEXT NOT NULL,
  score INTEGER NOT NULL, extra TEXT NOT NULL, time INTEGER NOT NULL,
  PRIMARY KEY (user_id, game, version, mode, mode_option)
);
-- Each user's lowest score per board, for boards read lowest first (a
-- golf-like game), kept beside the highest so that either order of the
-- same board ranks each user by their own best in that order.
CREATE TABLE IF NOT EXISTS low_scores (
  user_id INTEGER NOT NULL REFERENCES users(id),
  game TEXT NOT NULL, version TEXT NOT NULL, mode TEXT NOT NULL, mode_option TEXT NOT NULL,
  score INTEGER NOT NULL, extra TEXT NOT NULL, time INTEGER NOT NULL,
  PRIMARY KEY (user_id, game, version, mode, mode_option)
);
CREATE INDEX IF NOT EXISTS low_scores_by_rank ON low_scores (game, version, mode, mode_option, score, time, user_id);
-- The usual board is best first: an index in that order gives its top rows
-- without sorting the ties.
CREATE INDEX IF NOT EXISTS scores_by_rank_descending ON scores (game, version, mode, mode_option, score DESC, time, user_id);
)sql";

// These values index STATEMENT_TEXT and each Connection's statement array, so the order must match
// the text, and STATEMENTS is the count. The transaction commands are prepared like the rest and
// run through Query.
enum Statement {
  ADD_USER,
  SET_NAME,
  FIND_USER,
  BEGIN,
  SUBMIT,
  SUBMIT_LOW,
  COMMIT,
  ROLLBACK,
  TOP_DESCENDING,
  TOP_ASCENDING,
  COUNT_ROWS,
  STATEMENTS
};

// BEGIN IMMEDIATE takes the write lock when the transaction starts, waiting through the busy
// timeout if another connection holds it. Each ?n parameter is bound by its number through Query.
constexpr std::array<const char *, STATEMENTS> STATEMENT_TEXT = {
    "INSERT INTO users (key_digest, name) VALUES (?1, ?2)",
    "UPDATE users SET name = ?2 WHERE key_digest = ?1",
    "SELECT id FROM users WHERE key_digest = ?1",
    "BEGIN IMMEDIATE",
    "INSERT INTO scores (user_id, game, version, mode, mode_option, score, extra, time) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
    "ON CONFLICT (user_id, game, version, mode, mode_option) DO UPDATE "
    "SET score = excluded.score, extra = excluded.extra, time = excluded.time "
    "WHERE excluded.score > scores.score",
    "INSERT INTO low_scores (user_id, game, version, mode, mode_option, score, extra, time) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
    "ON CONFLICT (user_id, game, version, mode, mode_option) DO UPDATE "
    "SET score = excluded.score, extra = excluded.extra, time = excluded.time "
    "WHERE excluded.score < low_scores.score",
    "COMMIT",
    "ROLLBACK",
    "SELECT u.name, s.score, s.extra FROM scores s JOIN users u ON u.id = s.user_id "
    "WHERE s.game = ?1 AND s.version = ?2 AND s.mode = ?3 AND s.mode_option = ?4 "
    "ORDER BY s.score DESC, s.time, s.user_id LIMIT ?5",
    "SELECT u.name, s.score, s.extra FROM low_scores s JOIN users u ON u.id = s.user_id "
    "WHERE s.game = ?1 AND s.version = ?2 AND s.mode = ?3 AND s.mode_option = ?4 "
    "ORDER BY s.score, s.time, s.user_id LIMIT ?5",
    "SELECT (SELECT count(*) FROM users), (SELECT count(*) FROM scores)",
};

// Statements are finalized before the close, because sqlite3_close will not close a handle that
// still has unfinalized statements. Both calls accept null, so a Connection dropped partway
// through connect is cleaned up too.
struct Connection {
  sqlite3 *db = nullptr;
  std::array<sqlite3_stmt *, STATEMENTS> statement{};
  ~Connection() {
    for (sqlite3_stmt *s : statement) sqlite3_finalize(s);
    sqlite3_close(db);
  }
};

// A prepared statement in use: bound, stepped, and reset when done, so that
// the next request finds it clean.
class Query {
 public:
  // Borrows the connection's prepared statement without owning it. Only one Query per statement
  // may be live at a time, since they would share its bindings.
  Query(Connection &connection, Statement which) : statement_(connection.statement[which]) {}
  // Reset ends the statement's run and releases its read of the database. clear_bindings drops the
  // pointers to caller strings bound with SQLITE_STATIC.
  ~Query() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  Query(const Query &) = delete;
  Query &operator=(const Query &) = delete;
  // SQLITE_STATIC tells SQLite not to copy, so value must stay alive and unchanged until the step
  // is done. The callers' strings outlive each Query. After the first failed bind, ok_ turns false
  // and later binds are skipped.
  Query &text(int index, const std::string &value) {
    ok_ = ok_ && sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()),
                                   SQLITE_STATIC) == SQLITE_OK;
    return *this;
  }
  Query &integer(int index, sqlite3_int64 value) {
    ok_ = ok_ && sqlite3_bind_int64(statement_, index, value) == SQLITE_OK;
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return ok_ ? sqlite3_step(statement_) : SQLITE_ERROR; }
  sqlite3_int64 column_integer(int column) const { return sqlite3_column_int64(statement_, column); }
  // A NULL column gives a null pointer and becomes an empty string. The byte count is read after
  // the text so that it matches the text's encoding.
  std::string column_text(int column) const {
    const unsigned char *text = sqlite3_column_text(statement_, column);
    return text ? std::string(reinterpret_cast<const char *>(text), sqlite3_column_bytes(statement_, column)) : "";
  }

 private:
  sqlite3_stmt *statement_;
  bool ok_ = true;
};

std::unique_ptr<Connection> connect(const std::string &path, bool create_schema) {
  auto connection = std::make_unique<Connection>();
  // NOMUTEX drops SQLite's per-connection locking. The pool lends each connection to one thread at
  // a time.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  // SQLite usually returns a handle even when opening fails, so its message can be read here and
  // the destructor closes it.
  if (sqlite3_open_v2(path.c_str(), &connection->db, flags, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open database %s: %s\n", path.c_str(), sqlite3_errmsg(connection->db));
    return nullptr;
  }
  sqlite3_busy_timeout(connection->db, BUSY_TIMEOUT_MS);
  // In WAL mode this keeps the database intact through a crash; only the
  // last moments' scores can be lost with the power, and commits need no
  // disk flush each.
  sqlite3_exec(connection->db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  // Only a pool's first connection creates the schema. sqlite3_exec runs the statements in SCHEMA
  // in turn and stops at the first error.
  if (create_schema && sqlite3_exec(connection->db, SCHEMA, nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot set up database %s: %s\n", path.c_str(), sqlite3_errmsg(connection->db));
    return nullptr;
  }
  for (int i = 0; i < STATEMENTS; i++) {
    // PERSISTENT hints that the statement is kept for the connection's life, and -1 reads the text
    // up to its terminating NUL.
    if (sqlite3_prepare_v3(connection->db, STATEMENT_TEXT[i], -1, SQLITE_PREPARE_PERSISTENT,
                           &connection->statement[i], nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "cannot prepare a query: %s\n", sqlite3_errmsg(connection->db));
      return nullptr;
    }
  }
  return connection;
}

class SqliteStore : public Store {
 public:
  // The first connection sets up the schema before the rest open. Example: connections 4 gives
  // four pooled handles, while 0 leaves the pool empty and open returns false.
  bool open(const std::string &path, int connections) {
    for (int i = 0; i < connections; i++) {
      auto connection = connect(path, i == 0);
      if (!connection) return false;
      pool_.add(std::move(connection));
    }
    return !pool_.empty();
  }

  bool add_user(const std::string &key_digest, const std::string &name) override {
    auto connection = pool_.borrow();
    // The temporary Query lives to the end of the full expression, so it is reset right after the
    // step. A duplicate key digest breaks the UNIQUE rule and gives false.
    return Query(*connection, ADD_USER).text(1, key_digest).text(2, name).step() == SQLITE_DONE;
  }

  StoreResult set_name(const std::string &key_digest, const std::string &name) override {
    auto connection = pool_.borrow();
    if (Query(*connection, SET_NAME).text(1, key_digest).text(2, name).step() != SQLITE_DONE) {
      return StoreResult::failed;
    }
    // sqlite3_changes counts the rows the last UPDATE touched, and the finished Query's reset does
    // not change it. Zero means no user has this key digest.
    return sqlite3_changes(connection->db) > 0 ? StoreResult::done : StoreResult::unknown_key;
  }

  StoreResult submit(const std::string &key_digest, const BoardId &board, std::uint32_t score,
                     const std::string &extra, std::int64_t time) override {
    auto connection = pool_.borrow();
    sqlite3_int64 user;
    {
      // The lookup sits in its own block so that it is reset before BEGIN runs, leaving no read
      // open into the write transaction.
      Query find(*connection, FIND_USER);
      int found = find.text(1, key_digest).step();
      if (found == SQLITE_DONE) return StoreResult::unknown_key;
      if (found != SQLITE_ROW) return StoreResult::failed;
      user = find.column_integer(0);
    }
    // Both orders' rows change together or not at all.
    if (Query(*connection, BEGIN).step() != SQLITE_DONE) return StoreResult::failed;
    bool stored = true;
    // Once one insert fails, the && skips stepping the other. A user's first score on a board
    // inserts both rows; after that, the high row is replaced only by a higher score and the low
    // row only by a lower one. Example: with 50 and 20 kept, a 30 changes neither row and still
    // returns done.
    for (Statement which : {SUBMIT, SUBMIT_LOW}) {
      Query insert(*connection, which);
      insert.integer(1, user).text(2, board.game).text(3, board.version).text(4, board.mode);
      insert.text(5, board.mode_option).integer(6, score).text(7, extra).integer(8, time);
      stored = stored && insert.step() == SQLITE_DONE;
    }
    if (stored && Query(*connection, COMMIT).step() == SQLITE_DONE) return StoreResult::done;
    // Runs after a failed insert or COMMIT so that no half-written submission stays; its own
    // result is not checked.
    Query(*connection, ROLLBACK).step();
    return StoreResult::failed;
  }

  bool top(const BoardId &board, int limit, bool ascend, std::vector<ScoreRow> *rows) override {
    auto connection = pool_.borrow();
    Query query(*connection, ascend ? TOP_ASCENDING : TOP_DESCENDING);
    query.text(1, board.game).text(2, board.version).text(3, board.mode).text(4, board.mode_option);
    query.integer(5, limit);
    // If a later step fails, the rows read so far stay in the vector and false is returned.
    rows->clear();
    int result;
    while ((result = query.step()) == SQLITE_ROW) {
      // Scores were stored from std::uint32_t values, so narrowing the 64-bit column keeps them
      // whole.
      rows->push_back({query.column_text(0), static_cast<std::uint32_t>(query.column_integer(1)), query.column_text(2)});
    }
    return result == SQLITE_DONE;
  }

  bool count_rows(std::int64_t *users, std::int64_t *scores) override {
    auto connection = pool_.borrow();
    Query query(*connection, COUNT_ROWS);
    // The scalar subqueries give one row, which is read before the Query resets at the end of
    // scope.
    if (query.step() != SQLITE_ROW) return false;
    *users = query.column_integer(0);
    *scores = query.column_integer(1);
    return true;
  }

 private:
  ConnectionPool<Connection> pool_;
};

}  // namespace

// Null when any connection fails; connect has already written the reason to standard error.
std::unique_ptr<Store> open_sqlite_store(const std::string &path, int connections) {
  auto store = std::make_unique<SqliteStore>();
  if (!store->open(path, connections)) return nullptr;
  return store;
}
