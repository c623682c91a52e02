// The PostgreSQL store, for when one machine is not enough: several server
// processes behind a load balancer share one database. Each request thread
// has its own connection with the statements prepared on it.
#include <libpq-fe.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "server/pool.h"
#include "server/store.h"

namespace {

// Scores are BIGINT because a std::uint32_t score can exceed PostgreSQL's signed four-byte
// INTEGER. Each table's primary key allows one row per user per board, which is the row the submit
// statement's ON CONFLICT targets. Each index lists the board columns that the top statements
// filter on, followed by their ORDER BY columns in the same order. IF NOT EXISTS lets the schema
// run against a database that already has it.
constexpr const char *SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS users (
  id BIGSERIAL PRIMARY KEY,
  key_digest TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS scores (
  user_id BIGINT NOT NULL REFERENCES users(id),
  game TEXT NOT NULL, version TEXT NOT NULL, mode TEXT NOT NULL, mode_option TEXT NOT NULL,
  score BIGINT NOT NULL, extra TEXT NOT NULL, time BIGINT NOT NULL,
  PRIMARY KEY (user_id, game, version, mode, mode_option)
);
-- Each user's lowest score per board, for boards read lowest first (a
-- golf-like game), kept beside the highest so that either order of the
-- same board ranks each user by their own best in that order.
CREATE TABLE IF NOT EXISTS low_scores (
  user_id BIGINT NOT NULL REFERENCES users(id),
  game TEXT NOT NULL, version TEXT NOT NULL, mode TEXT NOT NULL, mode_option TEXT NOT NULL,
  score BIGINT NOT NULL, extra TEXT NOT NULL, time BIGINT NOT NULL,
  PRIMARY KEY (user_id, game, version, mode, mode_option)
);
CREATE INDEX IF NOT EXISTS low_scores_by_rank ON low_scores (game, version, mode, mode_option, score, time, user_id);
-- The usual board is best first: an index in that order gives its top rows
-- without sorting the ties.
CREATE INDEX IF NOT EXISTS scores_by_rank_descending ON scores (game, version, mode, mode_option, score DESC, time, user_id);
)sql";

// Several servers may start at once on a new database: one creates the
// schema while the others wait on this lock.
constexpr const char *SCHEMA_LOCK = "SELECT pg_advisory_lock(8765)";
// These advisory locks belong to the session, so the unlock must run on the connection that took
// the lock, with the same key.
constexpr const char *SCHEMA_UNLOCK = "SELECT pg_advisory_unlock(8765)";

// The name is what PQprepare registers and PQexecPrepared calls on each connection. parameters is
// how many $n values the text takes, all passed as text.
struct StatementText {
  const char *name;
  const char *sql;
  int parameters;
};

// These values index STATEMENT_TEXT, so both must list the statements in the same order.
// STATEMENTS is the count and sizes the array.
enum Statement { ADD_USER, SET_NAME, SUBMIT, TOP_DESCENDING, TOP_ASCENDING, COUNT_ROWS, STATEMENTS };

// PQprepare gets no parameter types, so the server infers them. The ::bigint and ::int casts fix
// the types of the numbers, which arrive as text.
constexpr std::array<StatementText, STATEMENTS> STATEMENT_TEXT = {{
    {"add_user", "INSERT INTO users (key_digest, name) VALUES ($1, $2)", 2},
    {"set_name", "UPDATE users SET name = $2 WHERE key_digest = $1", 2},
    // The user is looked up in the same statement; no row back means the
    // key is unknown, one row means the submission was taken.
    {"submit",
     "WITH u AS (SELECT id FROM users WHERE key_digest = $1), "
     "s AS (INSERT INTO scores (user_id, game, version, mode, mode_option, score, extra, time) "
     "SELECT id, $2, $3, $4, $5, $6::bigint, $7, $8::bigint FROM u "
     "ON CONFLICT (user_id, game, version, mode, mode_option) DO UPDATE "
     "SET score = excluded.score, extra = excluded.extra, time = excluded.time "
     "WHERE excluded.score > scores.score RETURNING 1), "
     "l AS (INSERT INTO low_scores (user_id, game, version, mode, mode_option, score, extra, time) "
     "SELECT id, $2, $3, $4, $5, $6::bigint, $7, $8::bigint FROM u "
     "ON CONFLICT (user_id, game, version, mode, mode_option) DO UPDATE "
     "SET score = excluded.score, extra = excluded.extra, time = excluded.time "
     "WHERE excluded.score < low_scores.score RETURNING 1) "
     "SELECT 1 FROM u",
     8},
    {"top_descending",
     "SELECT u.name, s.score, s.extra FROM scores s JOIN users u ON u.id = s.user_id "
     "WHERE s.game = $1 AND s.version = $2 AND s.mode = $3 AND s.mode_option = $4 "
     "ORDER BY s.score DESC, s.time, s.user_id LIMIT $5::int",
     5},
    {"top_ascending",
     "SELECT u.name, s.score, s.extra FROM low_scores s JOIN users u ON u.id = s.user_id "
     "WHERE s.game = $1 AND s.version = $2 AND s.mode = $3 AND s.mode_option = $4 "
     "ORDER BY s.score, s.time, s.user_id LIMIT $5::int",
     5},
    {"count_rows", "SELECT (SELECT count(*) FROM users), (SELECT count(*) FROM scores)", 0},
}};

// unique_ptr calls the deleter only for a non-null result. So each PGresult is cleared once, when
// its Result goes away, on every return path.
struct ResultDeleter {
  void operator()(PGresult *result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Owns one libpq handle. PQfinish closes it when a connect step fails midway, when the pool is
// destroyed, and for the old handle that execute swaps out.
struct Connection {
  PGconn *db = nullptr;
  ~Connection() { PQfinish(db); }
};

// Runs SQL with no parameters, which may hold several statements, as SCHEMA does. libpq's messages
// end with their own newline, so the format adds none.
bool run(PGconn *db, const char *sql) {
  Result result(PQexec(db, sql));
  ExecStatusType status = PQresultStatus(result.get());
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
  std::fprintf(stderr, "database: %s", PQerrorMessage(db));
  return false;
}

// Opens and readies one connection. On any failure the Connection destructor closes the handle and
// null comes back. create_schema is true only for a pool's first connection and false on
// reconnects.
std::unique_ptr<Connection> connect(const std::string &address, bool create_schema) {
  auto connection = std::make_unique<Connection>();
  connection->db = PQconnectdb(address.c_str());
  if (PQstatus(connection->db) != CONNECTION_OK) {
    // The address may hold a password: only the library's message is shown.
    std::fprintf(stderr, "cannot connect to PostgreSQL: %s", PQerrorMessage(connection->db));
    return nullptr;
  }
  // "already exists" notices from the schema are expected; errors are
  // reported where they happen.
  PQsetNoticeProcessor(connection->db, [](void *, const char *) {}, nullptr);
  // The unlock runs whether or not the lock and schema succeeded, before a failure drops the
  // connection.
  if (create_schema) {
    bool created = run(connection->db, SCHEMA_LOCK) && run(connection->db, SCHEMA);
    run(connection->db, SCHEMA_UNLOCK);
    if (!created) return nullptr;
  }
  // Every statement has one good plan whatever its values (the indexes
  // match their lookups and orders), so planning it again on each call, as
  // PostgreSQL would for the boards' LIMIT, only costs time.
  if (!run(connection->db, "SET plan_cache_mode = force_generic_plan")) return nullptr;
  // Statements are prepared on each connection, because a prepared statement belongs to the
  // session that prepared it.
  for (const StatementText &s : STATEMENT_TEXT) {
    Result result(PQprepare(connection->db, s.name, s.sql, s.parameters, nullptr));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
      std::fprintf(stderr, "cannot prepare a query: %s", PQerrorMessage(connection->db));
      return nullptr;
    }
  }
  return connection;
}

// Runs a prepared statement with text parameters; a broken connection is
// re-established once, so that a database restart costs one failed request
// at most.
Result execute(Connection &connection, const std::string &address, Statement which,
               std::initializer_list<std::string> values) {
  // Eight slots hold the most parameters any statement takes, which is submit's eight. The values
  // must number exactly s.parameters. The c_str pointers stay valid because the strings in values
  // live until execute returns.
  std::array<const char *, 8> parameters{};
  std::size_t n = 0;
  for (const std::string &value : values) parameters[n++] = value.c_str();
  const StatementText &s = STATEMENT_TEXT[which];
  // Null lengths and formats send every value as text, and the final 0 asks for text results,
  // which the callers parse.
  Result result(PQexecPrepared(connection.db, s.name, s.parameters, parameters.data(), nullptr, nullptr, 0));
  // The result of the broken call is returned as it is, so this request still fails. The swap puts
  // the fresh handle in place and hands the broken one to fresh, whose destructor closes it. If
  // reconnecting fails, the broken handle stays and the next call tries again.
  if (PQstatus(connection.db) == CONNECTION_BAD) {
    auto fresh = connect(address, false);
    if (fresh) std::swap(connection.db, fresh->db);
  }
  return result;
}

// Writes without RETURNING end in COMMAND_OK, and row-returning statements end in TUPLES_OK.
bool succeeded(const Result &result) {
  ExecStatusType status = PQresultStatus(result.get());
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

class PostgresStore : public Store {
 public:
  // The first connection creates the schema, so the others find it in place. Example: connections
  // 3 gives three pooled handles. Connections 0 leaves the pool empty and open returns false, so
  // open_postgres_store returns null.
  bool open(const std::string &address, int connections) {
    address_ = address;
    for (int i = 0; i < connections; i++) {
      auto connection = connect(address, i == 0);
      if (!connection) return false;
      pool_.add(std::move(connection));
    }
    return !pool_.empty();
  }

  bool add_user(const std::string &key_digest, const std::string &name) override {
    // The lease holds the connection until this method returns, and its destructor gives it back
    // to the pool.
    auto connection = pool_.borrow();
    return succeeded(execute(*connection, address_, ADD_USER, {key_digest, name}));
  }

  StoreResult set_name(const std::string &key_digest, const std::string &name) override {
    auto connection = pool_.borrow();
    Result result = execute(*connection, address_, SET_NAME, {key_digest, name});
    if (!succeeded(result)) return StoreResult::failed;
    // PQcmdTuples gives the affected-row count as text, such as "1". Zero means no user has that
    // key digest.
    return std::atoi(PQcmdTuples(result.get())) > 0 ? StoreResult::done : StoreResult::unknown_key;
  }

  StoreResult submit(const std::string &key_digest, const BoardId &board, std::uint32_t score,
                     const std::string &extra, std::int64_t time) override {
    auto connection = pool_.borrow();
    // score and time go as decimal text and are cast to bigint in the statement. Being one
    // command, the statement changes the high and low tables together or not at all.
    Result result = execute(*connection, address_, SUBMIT,
                            {key_digest, board.game, board.version, board.mode, board.mode_option,
                             std::to_string(score), extra, std::to_string(time)});
    if (!succeeded(result)) return StoreResult::failed;
    // The data-modifying WITH parts run whether or not the final SELECT reads them, so the row
    // from u only tells whether the key exists. Example: with a kept high of 50 and low of 20, a
    // submitted 30 changes neither table yet returns done, while 60 replaces only the high row.
    return PQntuples(result.get()) > 0 ? StoreResult::done : StoreResult::unknown_key;
  }

  bool top(const BoardId &board, int limit, bool ascend, std::vector<ScoreRow> *rows) override {
    auto connection = pool_.borrow();
    Result result = execute(*connection, address_, ascend ? TOP_ASCENDING : TOP_DESCENDING,
                            {board.game, board.version, board.mode, board.mode_option, std::to_string(limit)});
    if (!succeeded(result)) return false;
    // Rows are cleared only after success, so a failed read leaves the caller's vector as it was.
    rows->clear();
    for (int i = 0; i < PQntuples(result.get()); i++) {
      // Scores come back as text and are parsed with strtoul. They were stored from std::uint32_t
      // values, so the cast keeps them whole.
      rows->push_back({PQgetvalue(result.get(), i, 0),
                       static_cast<std::uint32_t>(std::strtoul(PQgetvalue(result.get(), i, 1), nullptr, 10)),
                       PQgetvalue(result.get(), i, 2)});
    }
    return true;
  }

  bool count_rows(std::int64_t *users, std::int64_t *scores) override {
    auto connection = pool_.borrow();
    Result result = execute(*connection, address_, COUNT_ROWS, {});
    // The scalar subqueries give exactly one row, so any other count is treated as a failure.
    if (!succeeded(result) || PQntuples(result.get()) != 1) return false;
    *users = std::strtoll(PQgetvalue(result.get(), 0, 0), nullptr, 10);
    *scores = std::strtoll(PQgetvalue(result.get(), 0, 1), nullptr, 10);
    return true;
  }

 private:
  // Kept for execute, which reconnects with this address when a connection breaks.
  std::string address_;
  ConnectionPool<Connection> pool_;
};

}  // namespace

// Null when any connection or the schema fails; connect has already written the reason to standard
// error.
std::unique_ptr<Store> open_postgres_store(const std::string &address, int connections) {
  auto store = std::make_unique<PostgresStore>();
  if (!store->open(address, connections)) return nullptr;
  return store;
}
