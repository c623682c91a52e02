// The HTTP transport: an event-driven server (libmicrohttpd, epoll with a
// pool of threads) that hands each complete request to one handler. It
// holds the limits that keep slow, idle or crowding clients from starving
// everyone else; the handler never sees a connection, only requests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct HttpRequest {
  std::string method;
  std::string path;     // decoded, without the query string
  std::string address;  // the client's address, without the port
  // The decoded query arguments in the order sent; a name without "="
  // has an empty value.
  std::vector<std::pair<std::string, std::string>> arguments;
};

struct HttpResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpLimits {
  int threads = 8;
  // Connections held at once, in all and from one client address (0: no
  // cap per address, for servers behind a proxy that all share its address).
  unsigned max_connections = 1000;
  unsigned max_connections_per_address = 32;
  // A request must arrive whole (head and all) this long after the
  // connection opens or the previous reply went out, however it trickles.
  int request_deadline_seconds = 5;
  // A connection that sends nothing this long is closed.
  int idle_timeout_seconds = 3;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest &)>;

class HttpServer {
 public:
  // The handler runs on the pool's threads, several at a time.
  HttpServer(HttpHandler handler, HttpLimits limits);
  ~HttpServer();
  HttpServer(const HttpServer &) = delete;
  HttpServer &operator=(const HttpServer &) = delete;

  // Listens on host:port (port 0 picks a free one) and serves from the
  // pool; false, with the reason in `error`, when it cannot.
  bool start(const std::string &host, int port, std::string *error);
  // The port listened on, once started.
  int port() const;
  // Stops taking connections, lets running handlers finish, then closes
  // every connection. Safe to call twice.
  void stop();

  struct State;

 private:
  std::unique_ptr<State> state_;
};
