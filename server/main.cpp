// marblo-leaderboard: the leaderboard server the game talks to. Reads its
// flags, opens the store and serves until SIGINT or SIGTERM.
//   marblo-leaderboard [--listen HOST:PORT] [--db PATH | --db postgresql://...]
//                      [--rate-limit PER_MINUTE] [--threads N]
//                      [--max-connections N] [--max-connections-per-address N]
//                      [--board-cache-ms N] [--quiet]
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/http_server.h"
#include "server/limits.h"
#include "server/routes.h"
#include "server/store.h"

namespace {

constexpr const char *DEFAULT_LISTEN = "127.0.0.1:8765";
constexpr const char *DEFAULT_DATABASE = "leaderboard.db";
constexpr int DEFAULT_RATE_LIMIT = 120;
constexpr int DEFAULT_THREADS = 8;
constexpr int MAX_THREADS = 256;
constexpr int DEFAULT_MAX_CONNECTIONS = 1000;
constexpr int DEFAULT_MAX_CONNECTIONS_PER_ADDRESS = 32;
constexpr int MAX_CONNECTIONS = 1000000;
// How long a board reply is served from memory. A write through this
// server is seen at once; one through another server on the same database
// within this time.
constexpr int DEFAULT_BOARD_CACHE_MS = 1000;
constexpr int MAX_BOARD_CACHE_MS = 3600000;
// Descriptors besides the connections: the database, logs, the listener.
constexpr rlim_t SPARE_DESCRIPTORS = 64;

struct Options {
  std::string host = "127.0.0.1";
  int port = 8765;
  std::string database = DEFAULT_DATABASE;
  int rate_limit = DEFAULT_RATE_LIMIT;
  int threads = DEFAULT_THREADS;
  int max_connections = DEFAULT_MAX_CONNECTIONS;
  int max_connections_per_address = DEFAULT_MAX_CONNECTIONS_PER_ADDRESS;
  int board_cache_ms = DEFAULT_BOARD_CACHE_MS;
  bool quiet = false;
};

void usage() {
  std::fprintf(stderr,
               "usage: marblo-leaderboard [--listen HOST:PORT] [--db PATH | --db postgresql://...]\n"
               "                          [--rate-limit PER_MINUTE] [--threads N]\n"
               "                          [--max-connections N] [--max-connections-per-address N]\n"
               "                          [--board-cache-ms N] [--quiet]\n"
               "  --listen      address to serve on (default %s; port 0 picks a free one)\n"
               "  --db          SQLite file (default %s) or a PostgreSQL address\n"
               "  --rate-limit  requests a minute per client address (default %d; 0 turns it off)\n"
               "  --threads     request threads and database connections (default %d)\n"
               "  --max-connections  connections held at once (default %d)\n"
               "  --max-connections-per-address  of them from one client address (default %d; 0: no cap)\n"
               "  --board-cache-ms  how long a board reply is served from memory; another server's\n"
               "                writes show within it, or twice it when the database is slow\n"
               "                (default %d; 0: no cache)\n"
               "  --quiet       no request log\n",
               DEFAULT_LISTEN, DEFAULT_DATABASE, DEFAULT_RATE_LIMIT, DEFAULT_THREADS, DEFAULT_MAX_CONNECTIONS,
               DEFAULT_MAX_CONNECTIONS_PER_ADDRESS, DEFAULT_BOARD_CACHE_MS);
}

bool parse_int(const char *text, int low, int high, int *value) {
  const char *end = text + std::strlen(text);
  auto [at, error] = std::from_chars(text, end, *value);
  return error == std::errc() && at == end && *value >= low && *value <= high;
}

// HOST:PORT, with an IPv6 host in brackets.
bool parse_listen(const std::string &text, Options *options) {
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  options->host = host;
  return parse_int(text.c_str() + colon + 1, 0, 65535, &options->port);
}

bool parse_options(int argc, char **argv, Options *options) {
  for (int i = 1; i < argc; i++) {
    std::string flag = argv[i];
    if (flag == "--quiet") {
      options->quiet = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char *value = argv[++i];
    bool ok = flag == "--listen"            ? parse_listen(value, options)
              : flag == "--db"              ? (options->database = value, !options->database.empty())
              : flag == "--rate-limit"      ? parse_int(value, 0, 1000000, &options->rate_limit)
              : flag == "--threads"         ? parse_int(value, 1, MAX_THREADS, &options->threads)
              : flag == "--max-connections" ? parse_int(value, 1, MAX_CONNECTIONS, &options->max_connections)
              : flag == "--max-connections-per-address"
                  ? parse_int(value, 0, MAX_CONNECTIONS, &options->max_connections_per_address)
              : flag == "--board-cache-ms" ? parse_int(value, 0, MAX_BOARD_CACHE_MS, &options->board_cache_ms)
                                           : false;
    if (!ok) return false;
  }
  return true;
}

// Every held connection is a descriptor: raise the soft limit as far as
// the cap needs, within the hard limit.
void allow_descriptors(int connections) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  rlim_t wanted = static_cast<rlim_t>(connections) + SPARE_DESCRIPTORS;
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  if (!parse_options(argc, argv, &options)) {
    usage();
    return 2;
  }
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // One connection a request thread, and one to renew the boards kept in
  // memory.
  std::unique_ptr<Store> store = open_store(options.database, options.threads + 1);
  if (!store) return 1;
  RateLimiter limiter(options.rate_limit);
  BoardCache cache(std::chrono::milliseconds(options.board_cache_ms));
  BoardRenewer renewer(*store, cache);

  allow_descriptors(options.max_connections);
  HttpLimits limits;
  limits.threads = options.threads;
  limits.max_connections = static_cast<unsigned>(options.max_connections);
  limits.max_connections_per_address = static_cast<unsigned>(options.max_connections_per_address);
  bool log = !options.quiet;
  HttpServer server(
      [&store, &limiter, &cache, &renewer, log](const HttpRequest &request) {
        HttpResponse response = answer_request(request, *store, limiter, cache, &renewer);
        if (log) log_request(request, response);
        return response;
      },
      limits);
  std::string error;
  if (!server.start(options.host, options.port, &error)) {
    std::fprintf(stderr, "cannot listen on %s:%d: %s\n", options.host.c_str(), options.port, error.c_str());
    return 1;
  }
  std::printf("listening on %s:%d\n", options.host.c_str(), server.port());
  std::fflush(stdout);

  // The signals are blocked in every thread and taken here, so no work
  // happens inside a signal handler. Stopping lets running handlers finish,
  // so every write a client was told of is committed.
  int taken = 0;
  sigwait(&signals, &taken);
  server.stop();
  return 0;
}
