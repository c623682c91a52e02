// The HTTP transport on libmicrohttpd. The library gives the event loop,
// the thread pool, the connection caps and the idle timeout; a deadline
// watcher adds what it lacks, a bound on the time a whole request may take
// to arrive: a connection that trickles one byte a second resets an idle
// timeout forever, so past its deadline its socket is shut down, which the
// library sees as the client leaving.
#include "server/http_server.h"

#include <microhttpd.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;

// How often the deadline watcher looks; a late request lives at most this
// much past its deadline.
constexpr auto WATCH_INTERVAL = std::chrono::milliseconds(100);
constexpr int LISTEN_BACKLOG = 1024;

std::string numeric_address(const sockaddr *address) {
  if (!address) return "";
  char host[NI_MAXHOST] = "";
  socklen_t size = address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  if (getnameinfo(address, size, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) return "";
  return host;
}

// A listening socket on host:port, or -1 with the reason in `error`.
int listen_on(const std::string &host, int port, std::string *error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo *found = nullptr;
  std::string service = std::to_string(port);
  if (int failure = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); failure != 0) {
    *error = gai_strerror(failure);
    return -1;
  }
  int fd = -1;
  for (addrinfo *at = found; at && fd < 0; at = at->ai_next) {
    fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) continue;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, at->ai_addr, at->ai_addrlen) != 0 || listen(fd, LISTEN_BACKLOG) != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) *error = "cannot bind";
  return fd;
}

}  // namespace

struct HttpServer::State {
  HttpHandler handler;
  HttpLimits limits;
  MHD_Daemon *daemon = nullptr;
  int listen_fd = -1;
  int port = 0;

  // Each open connection's socket and the time by which its current
  // request must have arrived (none while a reply is being made).
  struct Tracked {
    int fd;
    Clock::time_point deadline;
  };
  std::mutex mutex;  // guards tracked and stopping
  std::condition_variable wake;
  std::unordered_map<MHD_Connection *, Tracked> tracked;
  bool stopping = false;
  std::thread watcher;

  Clock::time_point next_deadline() const {
    return Clock::now() + std::chrono::seconds(limits.request_deadline_seconds);
  }

  void set_deadline(MHD_Connection *connection, Clock::time_point deadline) {
    std::lock_guard lock(mutex);
    if (auto it = tracked.find(connection); it != tracked.end()) it->second.deadline = deadline;
  }

  // Shutting a socket down (not closing it: the library still owns the
  // descriptor) wakes the library's loop, which then closes the
  // connection as if the client had left.
  void watch() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      wake.wait_for(lock, WATCH_INTERVAL);
      Clock::time_point now = Clock::now();
      for (auto &[connection, entry] : tracked) {
        if (entry.deadline > now) continue;
        shutdown(entry.fd, SHUT_RDWR);
        entry.deadline = Clock::time_point::max();
      }
    }
  }

  static void on_connection(void *self, MHD_Connection *connection, void **, MHD_ConnectionNotificationCode code) {
    auto *state = static_cast<State *>(self);
    std::lock_guard lock(state->mutex);
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
      state->tracked.erase(connection);
      return;
    }
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info) state->tracked[connection] = {info->connect_fd, state->next_deadline()};
  }

  static void on_completed(void *self, MHD_Connection *connection, void **, MHD_RequestTerminationCode) {
    auto *state = static_cast<State *>(self);
    state->set_deadline(connection, state->next_deadline());
  }

  // True when the request announces a body, which no route takes.
  static bool has_body(MHD_Connection *connection) {
    const char *length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    return (length && std::string_view(length) != "0") ||
           MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
  }

  static MHD_Result on_request(void *self, MHD_Connection *connection, const char *url, const char *method,
                               const char *, const char *, size_t *upload_size, void **request_state) {
    auto *state = static_cast<State *>(self);
    state->set_deadline(connection, Clock::time_point::max());
    // The library calls once when the head is in and again when the (empty)
    // body is; a reply queued on the first call makes it close the
    // connection afterwards, so a request without a body is answered on the
    // second and the connection stays open for the next one. A request with
    // a body is answered at once: its body goes unread, and the library
    // closes the connection after the reply rather than parse it.
    static char head_seen;
    if (!*request_state && !has_body(connection)) {
      *request_state = &head_seen;
      return MHD_YES;
    }
    HttpRequest request;
    request.method = method;
    request.path = url;
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    request.address = numeric_address(info ? info->client_addr : nullptr);
    MHD_get_connection_values_n(
        connection, MHD_GET_ARGUMENT_KIND,
        [](void *arguments, MHD_ValueKind, const char *key, size_t key_size, const char *value, size_t value_size) {
          static_cast<HttpRequest *>(arguments)->arguments.emplace_back(
              std::string(key, key_size), value ? std::string(value, value_size) : std::string());
          return MHD_YES;
        },
        &request);
    *upload_size = 0;
    HttpResponse reply = state->handler(request);
    MHD_Response *response =
        MHD_create_response_from_buffer(reply.body.size(), reply.body.data(), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    if (!reply.content_type.empty()) MHD_add_response_header(response, "Content-Type", reply.content_type.c_str());
    for (const auto &[name, value] : reply.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
    MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    return queued;
  }
};

HttpServer::HttpServer(HttpHandler handler, HttpLimits limits) : state_(std::make_unique<State>()) {
  state_->handler = std::move(handler);
  state_->limits = limits;
}

HttpServer::~HttpServer() { stop(); }

bool HttpServer::start(const std::string &host, int port, std::string *error) {
  State &s = *state_;
  s.listen_fd = listen_on(host, port, error);
  if (s.listen_fd < 0) return false;
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  getsockname(s.listen_fd, reinterpret_cast<sockaddr *>(&bound), &size);
  s.port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port
                                             : reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
  s.watcher = std::thread(&State::watch, &s);
  s.daemon = MHD_start_daemon(
      MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC, 0, nullptr, nullptr, &State::on_request, &s,
      MHD_OPTION_LISTEN_SOCKET, s.listen_fd, MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(s.limits.threads),
      MHD_OPTION_CONNECTION_LIMIT, s.limits.max_connections, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
      s.limits.max_connections_per_address, MHD_OPTION_CONNECTION_TIMEOUT,
      static_cast<unsigned>(s.limits.idle_timeout_seconds), MHD_OPTION_NOTIFY_CONNECTION, &State::on_connection, &s,
      MHD_OPTION_NOTIFY_COMPLETED, &State::on_completed, &s, MHD_OPTION_END);
  if (!s.daemon) {
    *error = "cannot start the HTTP server";
    stop();
    return false;
  }
  return true;
}

int HttpServer::port() const { return state_->port; }

void HttpServer::stop() {
  State &s = *state_;
  if (s.daemon) {
    // No new connections from here on; those open are closed once the
    // handlers running now have answered.
    MHD_quiesce_daemon(s.daemon);
    MHD_stop_daemon(s.daemon);
    s.daemon = nullptr;
  }
  if (s.watcher.joinable()) {
    {
      std::lock_guard lock(s.mutex);
      s.stopping = true;
    }
    s.wake.notify_all();
    s.watcher.join();
  }
  if (s.listen_fd >= 0) close(s.listen_fd);
  s.listen_fd = -1;
}
