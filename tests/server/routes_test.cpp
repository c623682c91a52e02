// The leaderboard server end to end, through HTTP against the real program:
// the protocol round trip, every refusal (with the stored rows checked to
// be untouched), the rate limit, and the health check. The protocol tests
// run once on SQLite and once on a private PostgreSQL.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/store.h"
#include "common/score_encoding.h"
#include "support/leaderboard_server.h"

namespace {

using q7f_test::LeaderboardServer;
using q7f_test::PostgresCluster;
using q7f_test::TempDir;

// One entry of a query reply, kept as the text the server sent; the defaulted == compares all
// three fields, so whole vectors of rows can be compared with EXPECT_EQ.
struct Row {
  std::string name, score, extra;
  bool operator==(const Row &) const = default;
};

// The entries of a reply as rows; the reply format itself is the client's
// business and has its own tests, so this reads only what the server sends.
std::vector<Row> parse_rows(const std::string &body) {
  // A body with no blank line yields no rows, so the "no reply" text from body() parses as an
  // empty board.
  std::vector<Row> rows;
  // Everything before the first blank line is header and is skipped.
  std::size_t pos = body.find("\r\n\r\n");
  if (pos == std::string::npos) return rows;
  // 4 is the length of "\r\n\r\n", so pos lands on the first entry line.
  pos += 4;
  Row row;
  while (pos < body.size()) {
    std::size_t end = body.find("\r\n", pos);
    // A last line with no CRLF after it is dropped, and so is an entry that has no closing empty
    // line.
    if (end == std::string::npos) break;
    std::string line = body.substr(pos, end - pos);
    pos = end + 2;
    // An empty line closes an entry; resetting row keeps the next entry from inheriting fields it
    // lacks. Lines with any other prefix are ignored.
    if (line.empty()) {
      rows.push_back(row);
      row = {};
    } else if (line.starts_with(" name: ")) {
      // 7 is the length of " name: ".
      row.name = line.substr(7);
    } else if (line.starts_with(" score: ")) {
      // 8 is the length of " score: ", and also of " extra: " below.
      row.score = line.substr(8);
    } else if (line.starts_with(" extra: ")) {
      row.extra = line.substr(8);
    }
  }
  return rows;
}

// A score in the encoded form that update.php accepts and query.php returns, as decimal text.
std::string encoded(int score) { return std::to_string(mrb_leaderboard_obfuscate_score(score)); }

// Percent-encodes every byte that is not an ASCII letter or digit, one byte at a time, so a
// multibyte UTF-8 character becomes several %XX groups; "1' OR" becomes "1%27%20OR". Reading each
// byte as unsigned char keeps std::isalnum defined for bytes above 127.
std::string escape(const std::string &text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      // Room for '%', two uppercase hex digits and the terminator.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

using Counts = std::pair<std::int64_t, std::int64_t>;

// The board most tests use. Changing any one of these four values names a separate board, as the
// easy and 2.0 queries below show.
const char *const BOARD = "game=marblo&version=1.0&mode=normal&mode_option=none";

// One backend under test: where its database lives.
class Backend {
 public:
  virtual ~Backend() = default;
  // Gives the path or address of a database of the given name; an empty string means the backend
  // could not be started.
  virtual std::string database(const std::string &name) = 0;
};

class SqliteBackend : public Backend {
 public:
  // Every database is a file in one folder that lives as long as the backend.
  std::string database(const std::string &name) override { return folder_.file(name + ".db"); }

 private:
  TempDir folder_;
};

class PostgresBackend : public Backend {
 public:
  std::string database(const std::string &name) override {
    // The cluster starts on the first request only, so a run that never asks for PostgreSQL never
    // starts it. A failed start is not retried: every later call returns "", and error_ keeps the
    // reason for the assertion message.
    if (!started_) {
      started_ = true;
      running_ = cluster_.start(&error_);
    }
    return running_ ? cluster_.address(name) : "";
  }
  const std::string &error() const { return error_; }

 private:
  PostgresCluster cluster_;
  bool started_ = false, running_ = false;
  std::string error_;
};

// The server on a fresh database of the backend, an HTTP client to it and
// a store on the same database to count rows behind the server's back.
class ServerTest : public testing::TestWithParam<const char *> {
 protected:
  // The backends are shared by every test of the suite: one temporary folder and at most one
  // cluster, both freed in TearDownTestSuite.
  static void SetUpTestSuite() {
    sqlite_ = new SqliteBackend;
    postgres_ = new PostgresBackend;
  }
  static void TearDownTestSuite() {
    delete sqlite_;
    delete postgres_;
  }

  void SetUp() override {
    // GetParam() is the backend name given in INSTANTIATE_TEST_SUITE_P.
    bool on_postgres = std::string(GetParam()) == "postgres";
    Backend *backend = on_postgres ? static_cast<Backend *>(postgres_) : sqlite_;
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    // Each test gets its own database, named from a hash of the test name. This keeps the name to
    // letters, digits and an underscore, which suits both a file name and a PostgreSQL database
    // name.
    std::string name = std::string("t_") + std::to_string(std::hash<std::string>{}(test->name()) % 1000000007);
    database_ = backend->database(name);
    // Only the PostgreSQL backend can hand back an empty name, so its error is the useful message.
    ASSERT_FALSE(database_.empty()) << postgres_->error();
    // extra_flags() is virtual, so the rate-limited subclass starts the same server with its own
    // limit.
    ASSERT_TRUE(server_.start(database_, extra_flags()));
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_.port());
    // A direct store on the server's database, used only to count rows behind the server's back.
    store_ = open_store(database_, 1);
    ASSERT_TRUE(store_);
  }

  virtual std::vector<std::string> extra_flags() const { return {"--rate-limit", "0"}; }

  httplib::Result get(const std::string &script, const std::string &query) {
    // The '?' is added only when there is a query, so a bare script path is requested as is.
    return client_->Get("/scripts/leaderboards/" + script + (query.empty() ? "" : "?" + query));
  }
  std::string body(const std::string &script, const std::string &query) {
    auto result = get(script, query);
    // A failed request gives "no reply", which never equals "ack" and parses to no rows.
    return result ? result->body : "no reply";
  }

  std::string new_key(const std::string &name) {
    // An empty name sends no user_name parameter at all, rather than an empty one.
    std::string reply = body("get_user_key.php", name.empty() ? "" : "user_name=" + escape(name));
    std::size_t at = reply.find(" user_key: ");
    if (at == std::string::npos) return "";
    // The key runs from just past " user_key: " (11 characters) to the end of that line; an empty
    // return means the reply held no key.
    return reply.substr(at + 11, reply.find("\r\n", at) - at - 11);
  }

  std::string submit(const std::string &key, int score, const std::string &board = BOARD,
                     const std::string &extra = "3") {
    return body("update.php", board + "&user_key=" + key + "&score=" + encoded(score) + "&extra=" + extra);
  }

  std::vector<Row> top(const std::string &query) { return parse_rows(body("query.php", query)); }

  std::pair<std::int64_t, std::int64_t> rows() {
    // The counts start at -1, so a count that count_rows leaves unset shows as -1 instead of a
    // believable zero.
    std::int64_t users = -1, scores = -1;
    store_->count_rows(&users, &scores);
    return {users, scores};
  }

  static SqliteBackend *sqlite_;
  static PostgresBackend *postgres_;
  std::string database_;
  LeaderboardServer server_;
  std::unique_ptr<httplib::Client> client_;
  std::unique_ptr<Store> store_;
};

// Set in SetUpTestSuite and deleted in TearDownTestSuite.
SqliteBackend *ServerTest::sqlite_ = nullptr;
PostgresBackend *ServerTest::postgres_ = nullptr;

TEST_P(ServerTest, IssuesLongRandomKeysThatAreNeverStoredInTheClear) {
  // The second key is asked for without a name, and it still creates a user, as the count of 2
  // below shows.
  std::string first = new_key("Ann"), second = new_key("");
  // 32 lowercase hex digits carry 128 bits.
  EXPECT_EQ(first.size(), 32u) << "128 bits as hexadecimal";
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first, second);
  EXPECT_EQ(rows(), Counts(2, 0));
  if (std::string(GetParam()) == "sqlite") {
    // The SQLite file and its write-ahead log are read raw; the key must not appear in them as
    // plain text. PostgreSQL has no single file to read, so only SQLite is checked.
    std::string file = q7f_test::read_file(database_) + q7f_test::read_file(database_ + "-wal");
    EXPECT_EQ(file.find(first), std::string::npos);
  }
}

TEST_P(ServerTest, RanksBestScoresWithTiesToTheEarlierAndHonoursLimitAndAscend) {
  std::string ann = new_key("Ann"), ben = new_key("Ben"), cat = new_key("Cat"), dan = new_key("Dan");
  // A rename made before any score still shows on the board.
  EXPECT_EQ(body("set_user_name.php", "user_key=" + ben + "&user_name=Benedict"), "ack");
  EXPECT_EQ(submit(ann, 500), "ack");
  EXPECT_EQ(submit(ben, 700, BOARD, "7"), "ack");
  EXPECT_EQ(submit(cat, 500), "ack");
  EXPECT_EQ(submit(dan, 300), "ack");
  EXPECT_EQ(submit(ann, 400, BOARD, "9"), "ack") << "a lower score is taken and changes nothing highest first";
  EXPECT_EQ(submit(dan, 900, BOARD, "12"), "ack");
  EXPECT_EQ(submit(cat, 100, "game=marblo&version=1.0&mode=easy&mode_option=none"), "ack");

  // Ann and Cat tie at 500; Ann ranks first because her score came first.
  const std::vector<Row> expected = {
      {"Dan", encoded(900), "12"}, {"Benedict", encoded(700), "7"}, {"Ann", encoded(500), "3"}, {"Cat", encoded(500), "3"}};
  EXPECT_EQ(top(std::string(BOARD) + "&limit=10"), expected);
  EXPECT_EQ(top(BOARD), expected) << "ten rows when no limit is given";

  struct Case {
    const char *query;
    std::vector<Row> rows;
  };
  // A limit of 0 still returns one row. A limit of 1000 returns the four rows that exist.
  const Case cases[] = {
      {"&limit=2", {expected[0], expected[1]}},
      {"&limit=0", {expected[0]}},
      {"&limit=1000", expected},
      // Lowest first ranks each user by their own lowest score.
      {"&ascend=true&limit=3", {{"Dan", encoded(300), "3"}, {"Ann", encoded(400), "9"}, {"Cat", encoded(500), "3"}}},
      {"&ascend=false&limit=1", {expected[0]}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(top(BOARD + std::string(c.query)), c.rows);
  }
  // Cat's 100 was sent to the easy board, so it shows there alone and leaves the normal board
  // alone.
  EXPECT_EQ(top("game=marblo&version=1.0&mode=easy&mode_option=none"),
            std::vector<Row>({{"Cat", encoded(100), "3"}}));
  EXPECT_TRUE(top("game=marblo&version=2.0&mode=normal&mode_option=none").empty());
  // Seven submissions leave five score rows, one per user and board. The lowest-first results show
  // that each row still keeps the user's lowest score and its extra beside the best.
  EXPECT_EQ(rows(), Counts(4, 5));
}

TEST_P(ServerTest, StoresSqlLookingTextAsPlainText) {
  // A name built to end an SQL statement must come back unchanged.
  const std::string name = "x'); DROP TABLE scores;--";
  std::string key = new_key(name);
  ASSERT_FALSE(key.empty());
  // The extra contains quotes, spaces and '=', so it is percent-encoded here; it comes back
  // decoded.
  EXPECT_EQ(submit(key, 42, BOARD, escape("1' OR '1'='1")), "ack");
  EXPECT_EQ(top(BOARD), std::vector<Row>({{name, encoded(42), "1' OR '1'='1"}}));
}

TEST_P(ServerTest, RefusesBadRequestsWithAnErrorAndChangesNothing) {
  std::string key = new_key("Ann");
  ASSERT_EQ(submit(key, 500), "ack");
  // Counts and the board are taken once, after a good write, so every case below is compared with
  // the same state.
  const auto before = rows();
  const std::vector<Row> board = top(BOARD);
  const std::string keyed = std::string(BOARD) + "&user_key=" + key;

  struct Case {
    const char *what;
    const char *method;
    std::string script, query;
    int status;
  };
  // 400 means a malformed or missing parameter, 403 a well-formed request with a key the server
  // does not know, 405 a method other than GET, and 404 an unknown script.
  const Case cases[] = {
      {"name too long", "GET", "get_user_key.php", "user_name=" + std::string(33, 'n'), 400},
      {"name with a control character", "GET", "get_user_key.php", "user_name=a%01b", 400},
      {"name not UTF-8", "GET", "get_user_key.php", "user_name=%FF%FE", 400},
      {"name overlong UTF-8", "GET", "get_user_key.php", "user_name=%C0%AF", 400},
      {"repeated name", "GET", "get_user_key.php", "user_name=a&user_name=b", 400},
      {"name of spaces only", "GET", "get_user_key.php", "user_name=%20%20", 400},
      {"rename with a right-to-left override", "GET", "set_user_name.php", "user_key=" + key + "&user_name=%E2%80%AEnnA", 400},
      {"rename without a key", "GET", "set_user_name.php", "user_name=Eve", 400},
      {"rename without a name", "GET", "set_user_name.php", "user_key=" + key, 400},
      {"rename with an empty name", "GET", "set_user_name.php", "user_key=" + key + "&user_name=", 400},
      {"rename of an unknown key", "GET", "set_user_name.php", "user_key=0123456789abcdef&user_name=Eve", 403},
      {"rename with an SQL key", "GET", "set_user_name.php", "user_key=%27%20OR%20%271%27%3D%271&user_name=Eve", 403},
      {"submit without a game", "GET", "update.php", "user_key=" + key + "&score=" + encoded(9), 400},
      {"submit without a key", "GET", "update.php", std::string(BOARD) + "&score=" + encoded(9), 400},
      {"submit without a score", "GET", "update.php", keyed, 400},
      {"submit with an unknown key", "GET", "update.php", std::string(BOARD) + "&user_key=feed&score=" + encoded(9), 403},
      {"submit with an SQL key", "GET", "update.php",
       std::string(BOARD) + "&user_key=x%27%3B%20DELETE%20FROM%20scores%3B--&score=" + encoded(9), 403},
      {"score that fails the check", "GET", "update.php", keyed + "&score=" + std::to_string(mrb_leaderboard_obfuscate_score(900) + 1), 400},
      {"negative score", "GET", "update.php", keyed + "&score=-5", 400},
      {"score below the offset", "GET", "update.php", keyed + "&score=11", 400},
      {"score past 32 bits", "GET", "update.php", keyed + "&score=4294967296", 400},
      {"score with SQL", "GET", "update.php", keyed + "&score=1%3B%20DROP%20TABLE%20scores", 400},
      {"repeated score", "GET", "update.php", keyed + "&score=" + encoded(900) + "&score=" + encoded(901), 400},
      {"game of 65 bytes", "GET", "update.php",
       "game=" + std::string(65, 'g') + "&user_key=" + key + "&score=" + encoded(9), 400},
      {"mode not UTF-8", "GET", "update.php", "game=marblo&mode=%FF&user_key=" + key + "&score=" + encoded(9), 400},
      {"extra with a line break", "GET", "update.php", keyed + "&score=" + encoded(900) + "&extra=1%0D%0Ascore", 400},
      {"extra of 65 bytes", "GET", "update.php", keyed + "&score=" + encoded(900) + "&extra=" + std::string(65, 'e'), 400},
      {"query without a game", "GET", "query.php", "limit=10", 400},
      {"query with a word for a limit", "GET", "query.php", std::string(BOARD) + "&limit=ten", 400},
      {"query with SQL in the limit", "GET", "query.php", std::string(BOARD) + "&limit=1%20OR%201%3D1", 400},
      {"query with a bad ascend", "GET", "query.php", std::string(BOARD) + "&ascend=maybe", 400},
      {"submit by POST", "POST", "update.php", keyed + "&score=" + encoded(900), 405},
      {"submit by PUT", "PUT", "update.php", keyed + "&score=" + encoded(900), 405},
      {"key by DELETE", "DELETE", "get_user_key.php", "user_name=Eve", 405},
      {"unknown script", "GET", "delete.php", "", 404},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = "/scripts/leaderboards/" + c.script + (c.query.empty() ? "" : "?" + c.query);
    // Any method that is not GET, POST or PUT is sent as DELETE.
    httplib::Result result = std::string(c.method) == "GET"    ? client_->Get(path)
                             : std::string(c.method) == "POST" ? client_->Post(path, "", "text/plain")
                             : std::string(c.method) == "PUT"  ? client_->Put(path, "", "text/plain")
                                                               : client_->Delete(path);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    EXPECT_TRUE(result->body.starts_with("Error: ")) << result->body;
    // Counts are checked after each case, so SCOPED_TRACE names the first refusal that wrote
    // anything.
    EXPECT_EQ(rows(), before);
  }
  // The board itself is compared once at the end, with rows that include names and extras.
  EXPECT_EQ(top(BOARD), board);
}

TEST_P(ServerTest, ABoardReadRightAfterAnAcknowledgedWriteShowsIt) {
  // Boards are served from memory between writes; each read here follows a
  // read of the same board, so a write the server did not forget would
  // show up as the earlier reply.
  std::string ann = new_key("Ann"), ben = new_key("Ben");
  // A second board, to check that a write to one board does not disturb the cached reply of
  // another.
  const std::string easy = "game=marblo&version=1.0&mode=easy&mode_option=none";
  ASSERT_EQ(submit(ann, 500), "ack");
  ASSERT_EQ(submit(ann, 50, easy), "ack");
  const std::vector<std::string> reads = {BOARD, std::string(BOARD) + "&limit=1", std::string(BOARD) + "&ascend=true",
                                          easy};
  // The replies are thrown away; these reads only fill the server's memory with all four boards.
  for (const std::string &query : reads) top(query);

  // The new user must appear both on the full board and on the cached limit-1 reply.
  ASSERT_EQ(submit(ben, 700), "ack");
  EXPECT_EQ(top(BOARD), std::vector<Row>({{"Ben", encoded(700), "3"}, {"Ann", encoded(500), "3"}}));
  EXPECT_EQ(top(std::string(BOARD) + "&limit=1"), std::vector<Row>({{"Ben", encoded(700), "3"}}));
  // Ann's new low of 200 changes only the lowest-first board, where she moves ahead of Ben.
  ASSERT_EQ(submit(ann, 200), "ack");
  EXPECT_EQ(top(std::string(BOARD) + "&ascend=true"),
            std::vector<Row>({{"Ann", encoded(200), "3"}, {"Ben", encoded(700), "3"}}));
  // The easy board had no write, so its earlier reply is still right.
  EXPECT_EQ(top(easy), std::vector<Row>({{"Ann", encoded(50), "3"}}));

  // A new name shows on every board its user is on.
  for (const std::string &query : reads) top(query);
  // The rename must reach the easy board too, though no score was written there since its last
  // read.
  ASSERT_EQ(body("set_user_name.php", "user_key=" + ann + "&user_name=Annie"), "ack");
  EXPECT_EQ(top(easy), std::vector<Row>({{"Annie", encoded(50), "3"}}));
  EXPECT_EQ(top(std::string(BOARD) + "&ascend=true")[0].name, "Annie");
}

TEST_P(ServerTest, AnotherServerOnTheSameDatabaseShowsAWriteWithinItsCacheTime) {
  LeaderboardServer other;
  // The second server may serve a board up to 300 ms old.
  ASSERT_TRUE(other.start(database_, {"--rate-limit", "0", "--board-cache-ms", "300"}));
  httplib::Client reader("127.0.0.1", other.port());
  auto other_top = [&] {
    auto result = reader.Get("/scripts/leaderboards/query.php?" + std::string(BOARD));
    return parse_rows(result ? result->body : "");
  };
  std::string ann = new_key("Ann");
  ASSERT_EQ(submit(ann, 500), "ack");
  // This read fills the second server's cache with the old board.
  const std::vector<Row> before = other_top();
  ASSERT_EQ(before, std::vector<Row>({{"Ann", encoded(500), "3"}}));

  // Both writes go through the first server, so the second server learns of them only from the
  // database.
  ASSERT_EQ(submit(ann, 900), "ack");
  ASSERT_EQ(body("set_user_name.php", "user_key=" + ann + "&user_name=Annie"), "ack");
  // Waiting the full cache time means the next read must go back to the database and see both the
  // new score and the new name.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(other_top(), std::vector<Row>({{"Annie", encoded(900), "3"}}));
}

// The name generator makes each test name end in /sqlite or /postgres.
INSTANTIATE_TEST_SUITE_P(Stores, ServerTest, testing::Values("sqlite", "postgres"),
                         [](const auto &info) { return std::string(info.param); });

// The same server with a tight rate limit.
class RateLimitedServerTest : public ServerTest {
 protected:
  // Five requests per address are allowed before refusals start.
  std::vector<std::string> extra_flags() const override { return {"--rate-limit", "5"}; }
};

TEST_P(RateLimitedServerTest, RefusesAnAddressPastItsRateOnEveryPath) {
  for (int i = 0; i < 5; i++) {
    // The first five requests, all reads, use up the allowance.
    auto result = get("query.php", BOARD);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200) << i;
  }
  const auto before = rows();
  // The sixth request would create a user; it is refused, and the unchanged counts show it was
  // never carried out.
  auto refused = get("get_user_key.php", "user_name=Eve");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 429);
  EXPECT_EQ(refused->body, "Error: too many requests");
  EXPECT_EQ(rows(), before);
  // The refusal also covers the health check, the page and a path with no route: an unknown path
  // gets 429, not 404.
  for (const char *path : {"/healthz", "/", "/nowhere"}) {
    SCOPED_TRACE(path);
    auto result = client_->Get(path);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 429);
    EXPECT_EQ(result->body, "Error: too many requests");
  }
}

// Only SQLite runs here; the limit does not depend on the store.
INSTANTIATE_TEST_SUITE_P(Stores, RateLimitedServerTest, testing::Values("sqlite"),
                         [](const auto &info) { return std::string(info.param); });

}  // namespace
