// marblo-leaderboard: the leaderboard server the game talks to. Reads its
// flags, opens the store and serves until SIGINT or SIGTERM.
//   marblo-leaderboard [--listen HOST:PORT] [--db PATH | --db postgresql://...]
//                      [--rate-limit PER_MINUTE] [--threads N] [--quiet]
#include <httplib.h>
#include <signal.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "server/limits.h"
#include "server/routes.h"
#include "server/store.h"

namespace {

constexpr const char *DEFAULT_LISTEN = "127.0.0.1:8765";
constexpr const char *DEFAULT_DATABASE = "leaderboard.db";
constexpr int DEFAULT_RATE_LIMIT = 120;
constexpr int DEFAULT_THREADS = 8;
constexpr int MAX_THREADS = 256;
// Requests are GETs; no body is ever needed.
constexpr std::size_t MAX_BODY_BYTES = 1024;
constexpr int STOP_WAIT_STEPS = 1000;
// Requests one connection may make before it is closed; a thread serves one
// connection at a time, so this also bounds how long others wait for one.
constexpr std::size_t KEEP_ALIVE_REQUESTS = 100;

struct Options {
  std::string host = "127.0.0.1";
  int port = 8765;
  std::string database = DEFAULT_DATABASE;
  int rate_limit = DEFAULT_RATE_LIMIT;
  int threads = DEFAULT_THREADS;
  bool quiet = false;
};

void usage() {
  std::fprintf(stderr,
               "usage: marblo-leaderboard [--listen HOST:PORT] [--db PATH | --db postgresql://...]\n"
               "                          [--rate-limit PER_MINUTE] [--threads N] [--quiet]\n"
               "  --listen      address to serve on (default %s; port 0 picks a free one)\n"
               "  --db          SQLite file (default %s) or a PostgreSQL address\n"
               "  --rate-limit  requests a minute per client address (default %d; 0 turns it off)\n"
               "  --threads     request threads and database connections (default %d)\n"
               "  --quiet       no request log\n",
               DEFAULT_LISTEN, DEFAULT_DATABASE, DEFAULT_RATE_LIMIT, DEFAULT_THREADS);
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
    bool ok = flag == "--listen"       ? parse_listen(value, options)
              : flag == "--db"         ? (options->database = value, !options->database.empty())
              : flag == "--rate-limit" ? parse_int(value, 0, 1000000, &options->rate_limit)
              : flag == "--threads"    ? parse_int(value, 1, MAX_THREADS, &options->threads)
                                       : false;
    if (!ok) return false;
  }
  return true;
}

// Stops the server on SIGINT or SIGTERM. The signals are blocked in every
// thread and taken here, so no work happens inside a signal handler.
void stop_on_signal(httplib::Server *server, sigset_t signals) {
  int signal = 0;
  sigwait(&signals, &signal);
  // A stop before the serving loop runs would be missed: give it a moment.
  for (int i = 0; i < STOP_WAIT_STEPS && !server->is_running(); i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  server->stop();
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

  std::unique_ptr<Store> store = open_store(options.database, options.threads);
  if (!store) return 1;
  RateLimiter limiter(options.rate_limit);

  httplib::Server server;
  int threads = options.threads;
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server.set_payload_max_length(MAX_BODY_BYTES);
  // Replies go out as two writes (head and body); without this each waits
  // for the client's delayed acknowledgement.
  server.set_tcp_nodelay(true);
  server.set_keep_alive_max_count(KEEP_ALIVE_REQUESTS);
  install_routes(server, *store, limiter);
  if (!options.quiet) install_request_log(server);

  int port = options.port == 0 ? server.bind_to_any_port(options.host) : options.port;
  if (options.port != 0 && !server.bind_to_port(options.host, options.port)) port = -1;
  if (port < 0) {
    std::fprintf(stderr, "cannot listen on %s:%d\n", options.host.c_str(), options.port);
    return 1;
  }
  std::printf("listening on %s:%d\n", options.host.c_str(), port);
  std::fflush(stdout);

  std::thread watcher(stop_on_signal, &server, signals);
  bool served = server.listen_after_bind();
  pthread_kill(watcher.native_handle(), SIGTERM);
  watcher.join();
  return served ? 0 : 1;
}
