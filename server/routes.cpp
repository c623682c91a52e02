// The four leaderboard scripts, the web page and the health check. Every
// argument is bounded before it reaches the store, and every refusal is an
// "Error: ..." reply given before anything is written.
#include "server/routes.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include "server/keys.h"
#include "server/page.h"
#include "server/reply.h"
#include "common/score_encoding.h"

namespace {

constexpr const char *TEXT_TYPE = "text/plain; charset=utf-8";
constexpr const char *HTML_TYPE = "text/html; charset=utf-8";
// The page needs no scripts, images or outside resources of any kind.
constexpr const char *PAGE_POLICY = "default-src 'none'; style-src 'unsafe-inline'";
constexpr const char *HEALTH_PATH = "/healthz";
// Only this game's scores are checked against its encoding.
constexpr const char *ENCODED_GAME = "marblo";
constexpr std::size_t MAX_LOGGED_PATH = 120;
// Renewals waiting at most: one for each reply the cache can hold.
constexpr std::size_t MAX_WAITING_RENEWALS = 1024;

enum Status {
  OK = 200,
  BAD_REQUEST = 400,
  FORBIDDEN = 403,
  NOT_FOUND = 404,
  METHOD_NOT_ALLOWED = 405,
  TOO_MANY_REQUESTS = 429,
  SERVER_ERROR = 500,
};

void answer(HttpResponse &res, int status, const std::string &text) {
  res.status = status;
  res.content_type = TEXT_TYPE;
  res.body = text;
}

void refuse(HttpResponse &res, int status, const std::string &message) {
  answer(res, status, reply_error(message));
}

// Reads the arguments of one request, keeping the first problem found.
class ArgumentReader {
 public:
  explicit ArgumentReader(const HttpRequest &request) : request_(request) {}

  // The value, or "" when an optional argument is absent.
  std::string take(const char *name, bool required, bool (*valid)(std::string_view)) {
    std::size_t count = 0;
    std::string value;
    for (const auto &[argument, text] : request_.arguments) {
      if (argument == name && count++ == 0) value = text;
    }
    if (count == 0) {
      if (required) fail("missing ", name);
      return {};
    }
    if (count > 1) fail("repeated ", name);
    if (!valid(value)) fail("bad ", name);
    return value;
  }

  bool ok() const { return problem_.empty(); }
  const std::string &problem() const { return problem_; }

 private:
  void fail(const char *what, const char *name) {
    if (problem_.empty()) problem_ = std::string(what) + name;
  }

  const HttpRequest &request_;
  std::string problem_;
};

bool is_number(std::string_view text) {
  std::uint32_t ignored;
  return parse_score(text, &ignored);
}
bool is_flag(std::string_view text) { return text == "true" || text == "false"; }
// Keys are looked up, never shown: any bounded text will do here, and an
// unknown one is refused by the store.
bool is_key(std::string_view text) { return is_valid_text(text); }

BoardId read_board(ArgumentReader &args) {
  BoardId board;
  board.game = args.take("game", true, is_valid_text);
  board.version = args.take("version", false, is_valid_text);
  board.mode = args.take("mode", false, is_valid_text);
  board.mode_option = args.take("mode_option", false, is_valid_text);
  return board;
}

// Microseconds, strictly rising within this process, so that of two equal
// scores the earlier one is always first.
std::int64_t submission_time() {
  static std::atomic<std::int64_t> last{0};
  std::int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  std::int64_t previous = last.load();
  std::int64_t time;
  do {
    time = std::max(now, previous + 1);
  } while (!last.compare_exchange_weak(previous, time));
  return time;
}

void answer_store_result(HttpResponse &res, StoreResult result) {
  switch (result) {
    case StoreResult::done: answer(res, OK, reply_ack()); break;
    case StoreResult::unknown_key: refuse(res, FORBIDDEN, "unknown user key"); break;
    case StoreResult::failed: refuse(res, SERVER_ERROR, "storage failed"); break;
  }
}

void get_user_key(Store &store, const HttpRequest &req, HttpResponse &res) {
  ArgumentReader args(req);
  std::string name = args.take("user_name", false, is_valid_name);
  if (!args.ok()) return refuse(res, BAD_REQUEST, args.problem());
  std::string key = new_user_key();
  if (key.empty() || !store.add_user(user_key_digest(key), name)) {
    return refuse(res, SERVER_ERROR, "storage failed");
  }
  answer(res, OK, reply_entries("user key", {{{"user_key", key}}}));
}

// A write that failed may still have been committed (the database can go
// away between the commit and its answer), so only a write that certainly
// changed nothing leaves the cached boards be.
bool may_have_written(StoreResult result) { return result != StoreResult::unknown_key; }

void set_user_name(Store &store, BoardCache &cache, const HttpRequest &req, HttpResponse &res) {
  ArgumentReader args(req);
  std::string key = args.take("user_key", true, is_key);
  std::string name = args.take("user_name", true, is_valid_name);
  if (!args.ok()) return refuse(res, BAD_REQUEST, args.problem());
  StoreResult result = store.set_name(user_key_digest(key), name);
  // The name shows on every board the user is on.
  if (may_have_written(result)) cache.forget_all();
  answer_store_result(res, result);
}

void submit(Store &store, BoardCache &cache, const HttpRequest &req, HttpResponse &res) {
  ArgumentReader args(req);
  BoardId board = read_board(args);
  std::string key = args.take("user_key", true, is_key);
  std::string score_text = args.take("score", true, is_number);
  std::string extra = args.take("extra", false, is_valid_text);
  if (!args.ok()) return refuse(res, BAD_REQUEST, args.problem());
  std::uint32_t score = 0;
  parse_score(score_text, &score);
  if (board.game == ENCODED_GAME && !mrb_verify_leaderboard_score(score)) {
    return refuse(res, BAD_REQUEST, "score rejected");
  }
  StoreResult result = store.submit(user_key_digest(key), board, score, extra, submission_time());
  if (may_have_written(result)) cache.forget(board);
  answer_store_result(res, result);
}

// The protocol's reply for a board's rows.
std::string board_reply(const std::vector<ScoreRow> &rows) {
  std::vector<std::string> scores;
  scores.reserve(rows.size());
  std::vector<ReplyEntry> entries;
  for (const ScoreRow &row : rows) {
    scores.push_back(std::to_string(row.score));
    ReplyEntry entry = {{"name", row.name}, {"score", scores.back()}};
    if (!row.extra.empty()) entry.push_back({"extra", row.extra});
    entries.push_back(std::move(entry));
  }
  return reply_entries("leaderboard", entries);
}

void retrieve(Store &store, BoardCache &cache, BoardRenewer *renewer, const HttpRequest &req, HttpResponse &res) {
  ArgumentReader args(req);
  BoardId board = read_board(args);
  std::string ascend = args.take("ascend", false, is_flag);
  std::string limit_text = args.take("limit", false, is_number);
  if (!args.ok()) return refuse(res, BAD_REQUEST, args.problem());
  int limit = DEFAULT_LIMIT;
  if (!limit_text.empty()) parse_limit(limit_text, &limit);
  std::string kept;
  BoardCache::Ticket ticket;
  if (cache.find(board, ascend == "true", limit, &kept, &ticket)) {
    if (!ticket.renew) return answer(res, OK, kept);
    // The kept reply is still live: this request is answered with it like
    // the others, and the board is read afresh on the renewer's thread.
    if (renewer) {
      renewer->renew(board, ascend == "true", limit, ticket);
      return answer(res, OK, kept);
    }
  }
  std::vector<ScoreRow> rows;
  if (!store.top(board, limit, ascend == "true", &rows)) return refuse(res, SERVER_ERROR, "storage failed");
  answer(res, OK, board_reply(rows));
  cache.keep(board, ascend == "true", limit, res.body, ticket);
}

void web_page(Store &store, HttpResponse &res) {
  std::string page = leaderboard_page(store);
  if (page.empty()) return refuse(res, SERVER_ERROR, "storage failed");
  res.headers = {{"Content-Security-Policy", PAGE_POLICY}, {"X-Content-Type-Options", "nosniff"}};
  res.content_type = HTML_TYPE;
  res.body = std::move(page);
}

// Answered from memory: load balancers poll it often, and a check that
// scanned tables would cost more the bigger the board grows.
void health(HttpResponse &res) { answer(res, OK, "ok\n"); }

// Control characters in a logged path could forge log lines.
std::string loggable(const std::string &text) {
  std::string safe = text.substr(0, MAX_LOGGED_PATH);
  for (char &c : safe) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return safe;
}

}  // namespace

BoardRenewer::BoardRenewer(Store &store, BoardCache &cache) : store_(store), cache_(cache) {
  thread_ = std::thread(&BoardRenewer::run, this);
}

BoardRenewer::~BoardRenewer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void BoardRenewer::renew(const BoardId &board, bool ascend, int limit, BoardCache::Ticket ticket) {
  {
    std::lock_guard lock(mutex_);
    if (due_.size() >= MAX_WAITING_RENEWALS) return;
    due_.push_back({board, ascend, limit, ticket});
  }
  wake_.notify_one();
}

void BoardRenewer::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !due_.empty(); });
    if (stopping_) return;
    Renewal renewal = std::move(due_.front());
    due_.pop_front();
    lock.unlock();
    // A failed read leaves the kept reply to expire, after which requests
    // read the board themselves.
    std::vector<ScoreRow> rows;
    if (store_.top(renewal.board, renewal.limit, renewal.ascend, &rows)) {
      cache_.keep(renewal.board, renewal.ascend, renewal.limit, board_reply(rows), renewal.ticket);
    }
    lock.lock();
  }
}

HttpResponse answer_request(const HttpRequest &req, Store &store, RateLimiter &limiter, BoardCache &cache,
                            BoardRenewer *renewer) {
  HttpResponse res;
  if (req.method != "GET") {
    refuse(res, METHOD_NOT_ALLOWED, "only GET is allowed");
    res.headers = {{"Allow", "GET"}};
    return res;
  }
  if (!limiter.allow(req.address)) {
    refuse(res, TOO_MANY_REQUESTS, "too many requests");
    return res;
  }
  const std::string &path = req.path;
  if (path == GET_USER_KEY_PATH) {
    get_user_key(store, req, res);
  } else if (path == SET_USER_NAME_PATH) {
    set_user_name(store, cache, req, res);
  } else if (path == SUBMIT_PATH) {
    submit(store, cache, req, res);
  } else if (path == RETRIEVE_PATH) {
    retrieve(store, cache, renewer, req, res);
  } else if (path == "/") {
    web_page(store, res);
  } else if (path == HEALTH_PATH) {
    health(res);
  } else {
    refuse(res, NOT_FOUND, "not found");
  }
  return res;
}

void log_request(const HttpRequest &req, const HttpResponse &res) {
  std::fprintf(stderr, "%s %s %s %d\n", req.address.c_str(), loggable(req.method).c_str(), loggable(req.path).c_str(),
               res.status);
}
