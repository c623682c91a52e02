// The server's transport against the real program on loopback: clients
// that trickle, idle or crowd in never hold up anyone else, the connection
// caps hold, and a stop signal ends the server at once with every answered
// write stored. Attackers connect from other loopback addresses
// (127.0.x.y) so that the caps per address can tell them from the client.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server/store.h"
#include "support/leaderboard_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using q7f_test::LeaderboardServer;
using q7f_test::TempDir;

const std::string TOP_TEN = "/scripts/leaderboards/query.php?game=marblo&version=1.0&mode=normal&mode_option=none";
// Far above a loopback answer, far below the wait behind a held server.
constexpr auto PROMPT = 1s;

// A socket connected to the server from `source`, or -1.
int connect_from(const std::string &source, int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  if (fd >= 0 && (bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
                  connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0)) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// True when the server closes the connection within `within`.
bool closed_by_server(int fd, std::chrono::milliseconds within) {
  auto deadline = Clock::now() + within;
  while (Clock::now() < deadline) {
    pollfd p = {fd, POLLIN, 0};
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (poll(&p, 1, std::max(left, 1)) <= 0) continue;
    char buffer[512];
    ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN)) return true;
  }
  return false;
}

// Sends a whole GET and reads the reply until the server closes; "" when
// there is none.
std::string raw_get(int fd, const std::string &path) {
  std::string request = "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) return "";
  std::string reply;
  timeval timeout = {2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  char buffer[4096];
  ssize_t got;
  while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, static_cast<std::size_t>(got));
  return reply;
}

// Sends `request` and reads one reply (head and the body its
// Content-Length gives); "" when none came within 2 s.
std::string exchange(int fd, const std::string &request) {
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) return "";
  timeval timeout = {2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string reply;
  char buffer[4096];
  for (;;) {
    std::size_t head_end = reply.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      std::size_t length_at = reply.find("Content-Length: ");
      std::size_t length = length_at < head_end ? std::stoul(reply.substr(length_at + 16)) : 0;
      if (reply.size() >= head_end + 4 + length) return reply;
    }
    ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return "";
    reply.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string source(int group, int index) { return "127.0." + std::to_string(group) + "." + std::to_string(index); }

// Connections that hold on: some send nothing, some send a request head a
// byte at a time that never ends.
class Crowd {
 public:
  void idle(int count, int group, int per_address, int port) {
    for (int i = 0; i < count; i++) sockets_.push_back(connect_from(source(group, 1 + i / per_address), port));
  }
  void trickle(int count, int group, int per_address, int port) {
    for (int i = 0; i < count; i++) tricklers_.push_back(connect_from(source(group, 1 + i / per_address), port));
    trickling_ = std::thread([this] {
      const std::string head = "GET " + TOP_TEN + " HTTP/1.1\r\nX-Padding: ";
      for (std::size_t at = 0; !stop_; at++) {
        char byte = at < head.size() ? head[at] : 'a';
        for (int fd : tricklers_) send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        std::this_thread::sleep_for(200ms);
      }
    });
  }
  ~Crowd() {
    stop_ = true;
    if (trickling_.joinable()) trickling_.join();
    for (int fd : sockets_) close(fd);
    for (int fd : tricklers_) close(fd);
  }
  bool all_connected() const {
    return std::ranges::count(sockets_, -1) == 0 && std::ranges::count(tricklers_, -1) == 0;
  }
  // How many are still open `within` from now.
  int still_open_after(std::chrono::milliseconds within) const {
    auto deadline = Clock::now() + within;
    int open = 0;
    for (const auto *group : {&sockets_, &tricklers_}) {
      for (int fd : *group) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        open += !closed_by_server(fd, std::max(left, 1ms));
      }
    }
    return open;
  }

 private:
  std::vector<int> sockets_, tricklers_;
  std::thread trickling_;
  std::atomic<bool> stop_{false};
};

class HttpServerTest : public testing::Test {
 protected:
  bool start(std::vector<std::string> flags, const std::string &database = "board.db") {
    flags.insert(flags.end(), {"--rate-limit", "0"});
    return server_.start(folder_.file(database), flags);
  }
  // The slowest of a few top-ten requests from a client of its own.
  Clock::duration slowest_top_ten(int requests) {
    httplib::Client client("127.0.0.1", server_.port());
    client.set_read_timeout(5, 0);
    Clock::duration slowest{};
    for (int i = 0; i < requests; i++) {
      auto start = Clock::now();
      auto result = client.Get(TOP_TEN);
      slowest = std::max(slowest, Clock::now() - start);
      if (!result || result->status != 200) return std::chrono::hours(1);
    }
    return slowest;
  }

  TempDir folder_;
  LeaderboardServer server_;
};

TEST_F(HttpServerTest, IdleAndTricklingConnectionsNeverDelayOthersAndAreClosedInTime) {
  ASSERT_TRUE(start({}));
  auto opened = Clock::now();
  Crowd crowd;
  crowd.idle(200, 1, 8, server_.port());
  crowd.trickle(50, 2, 5, server_.port());
  ASSERT_TRUE(crowd.all_connected());
  std::this_thread::sleep_for(300ms);
  EXPECT_LT(slowest_top_ten(20), PROMPT);
  // Idle ones go at the idle timeout; tricklers at the request deadline,
  // however steadily they send.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(opened + 7s - Clock::now());
  EXPECT_EQ(crowd.still_open_after(left), 0);
  EXPECT_LT(slowest_top_ten(5), PROMPT);
}

// Clients and proxies keep connections open between requests; closing
// after every reply would make each request pay for a new connection.
TEST_F(HttpServerTest, AConnectionStaysOpenForTheNextRequestUnlessOneCameWithABody) {
  ASSERT_TRUE(start({}));
  int fd = connect_from("127.0.0.1", server_.port());
  const std::string get = "GET " + TOP_TEN + " HTTP/1.1\r\nHost: x\r\n\r\n";
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    std::string reply = exchange(fd, get);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    EXPECT_EQ(reply.find("Connection: close"), std::string::npos);
  }
  // No route takes a body: the reply comes at once, and the body is never read.
  std::string reply = exchange(fd, "GET /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\n");
  EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
  EXPECT_TRUE(closed_by_server(fd, PROMPT));
  close(fd);
}

TEST_F(HttpServerTest, CapsConnectionsPerAddressAndInTotal) {
  struct Case {
    const char *what;
    std::vector<std::string> flags;
    int held;
    int held_per_address;
  };
  const Case cases[] = {
      {"per address", {"--max-connections-per-address", "4"}, 4, 4},
      {"in total", {"--max-connections", "6", "--threads", "1"}, 6, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(start(c.flags));
    {
      Crowd crowd;
      crowd.idle(c.held, 3, c.held_per_address, server_.port());
      ASSERT_TRUE(crowd.all_connected());
      std::this_thread::sleep_for(100ms);
      int refused = connect_from(source(3, 1), server_.port());
      EXPECT_EQ(raw_get(refused, "/healthz"), "");
      close(refused);
      if (c.held_per_address < c.held) continue;
      int other = connect_from("127.0.0.1", server_.port());
      EXPECT_NE(raw_get(other, "/healthz").find("200 OK"), std::string::npos) << "another address is served";
      close(other);
    }
    std::this_thread::sleep_for(100ms);
    int again = connect_from(source(3, 1), server_.port());
    EXPECT_NE(raw_get(again, "/healthz").find("200 OK"), std::string::npos) << "served once the crowd left";
    close(again);
    server_.stop();
  }
}

TEST_F(HttpServerTest, StopSignalsEndTheServerPromptlyWithEveryAnsweredWriteStored) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const std::string database = "board" + std::to_string(signal) + ".db";
    ASSERT_TRUE(start({}, database));
    Crowd crowd;
    crowd.idle(40, 4, 8, server_.port());
    crowd.trickle(10, 5, 5, server_.port());
    std::atomic<int> answered{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; i++) {
      writers.emplace_back([&, port = server_.port()] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(3, 0);
        while (!stop) {
          auto result = client.Get("/scripts/leaderboards/get_user_key.php?user_name=Ann");
          if (result && result->status == 200) answered++;
        }
      });
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(server_.end(signal, 2s), 0);
    stop = true;
    for (std::thread &writer : writers) writer.join();
    ASSERT_GT(answered.load(), 0);
    std::unique_ptr<Store> store = open_store(folder_.file(database), 1);
    std::int64_t users = 0, scores = 0;
    ASSERT_TRUE(store && store->count_rows(&users, &scores));
    EXPECT_GE(users, answered.load());
  }
}

}  // namespace
