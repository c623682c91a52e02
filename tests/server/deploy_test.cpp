// The hosted leaderboard of server/deploy/, started on this machine by its
// own script: nginx in front of two servers on one PostgreSQL. Malformed
// and oversized requests get the protocol's "Error: ..." text from nginx;
// clients submit through nginx while one server is killed, and every
// submit that was acknowledged is on the board afterwards, which stays
// consistent.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/score_encoding.h"
#include "support/framework.h"
#include "support/leaderboard_server.h"
#include "support/process.h"

namespace {

using q7f_test::read_file;

const char *const BOARD = "game=marblo&version=1.0&mode=normal&mode_option=none";

std::string stack_script() {
  const char *source = std::getenv("MARBLO_SOURCE_DIR");
  return std::string(source ? source : "..") + "/server/deploy/local_stack.sh";
}

// The stack in a folder of its own, stopped however the test ends.
class Stack {
 public:
  explicit Stack(const std::string &folder) : folder_(folder) {}
  ~Stack() { q7f_test::run_program({stack_script(), "stop", folder_}); }
  Stack(const Stack &) = delete;
  Stack &operator=(const Stack &) = delete;
  bool start(std::string *log) {
    // The clients here all come from one address: nginx's rate limit is
    // raised out of their way, its other limits stay.
    std::string output = folder_ + ".log";
    int status = q7f_test::run_program({stack_script(), "start", folder_, "--servers", "2", "--rate", "600000",
                                        "--program", q7f_test::leaderboard_server_program()},
                                       output);
    *log = read_file(output);
    return status == 0;
  }
  int port() const { return std::atoi(read_file(folder_ + "/port").c_str()); }
  pid_t server_pid(int n) const { return std::atoi(read_file(folder_ + "/server-" + std::to_string(n) + ".pid").c_str()); }

 private:
  std::string folder_;
};

struct BoardRow {
  std::string name;
  unsigned score;
};

// The rows of a board reply: each entry's " name: " and " score: " lines.
std::vector<BoardRow> board_rows(const std::string &reply) {
  std::vector<BoardRow> rows;
  std::size_t at = 0;
  while ((at = reply.find("\r\n name: ", at)) != std::string::npos) {
    std::size_t name_end = reply.find("\r\n", at + 2);
    std::size_t score_at = reply.find(" score: ", name_end);
    if (name_end == std::string::npos || score_at == std::string::npos) break;
    rows.push_back({reply.substr(at + 9, name_end - at - 9),
                    static_cast<unsigned>(std::strtoul(reply.c_str() + score_at + 8, nullptr, 10))});
    at = name_end;
  }
  return rows;
}

// Sends raw bytes to 127.0.0.1:port and reads until the other side closes
// (or 5 s pass): the whole reply as sent.
std::string raw_exchange(int port, const std::string &request) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "";
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string reply;
  if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return reply;
}

TEST(DeployedStack, KeepsEveryAcknowledgedScoreWhenAServerDiesMidway) {
  q7f_test::TempDir folder;
  Stack stack(folder.file("stack"));
  std::string log;
  ASSERT_TRUE(stack.start(&log)) << log;

  // Requests nginx refuses itself answer as the servers' refusals do.
  struct Refusal {
    const char *what;
    std::string request;
    const char *status;
  };
  const std::string headers = [] {
    std::string text;
    for (int i = 0; i < 300; i++) text += "X-Filler-" + std::to_string(i) + ": " + std::string(100, 'v') + "\r\n";
    return text;
  }();
  const Refusal refusals[] = {
      {"an address too long", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", "414"},
      {"a request head too large", "GET /healthz HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n", "400"},
      {"an unknown HTTP version", "GET /healthz HTTP/2.5\r\nHost: x\r\n\r\n", "505"},
      {"a header line without a colon", "GET /healthz HTTP/1.1\r\nHost: x\r\nNo Colon Here\r\n\r\n", "400"},
      {"bytes that are no request", std::string("\x01\x02 nonsense\r\n\r\n", 15), "400"},
      {"a body", "GET /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'x'), "413"},
  };
  for (const Refusal &c : refusals) {
    SCOPED_TRACE(c.what);
    std::string reply = raw_exchange(stack.port(), c.request);
    EXPECT_EQ(reply.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << reply.substr(0, 200);
    std::size_t body = reply.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos) << reply.substr(0, 200);
    EXPECT_EQ(reply.substr(body + 4, 7), "Error: ") << reply.substr(0, 400);
  }

  constexpr int CLIENTS = 8, SUBMITS = 30;
  std::vector<std::string> keys;
  for (int i = 0; i < CLIENTS; i++) {
    httplib::Client client("127.0.0.1", stack.port());
    auto reply = client.Get("/scripts/leaderboards/get_user_key.php?user_name=Player%20" + std::to_string(i));
    ASSERT_TRUE(reply) << "no reply through nginx";
    std::size_t at = reply->body.find(" user_key: ");
    ASSERT_NE(at, std::string::npos) << reply->body;
    keys.push_back(reply->body.substr(at + 11, 32));
  }

  // Each client sends rising scores, every one a new best, over one
  // kept-alive connection; the highest acknowledged one is noted.
  std::atomic<int> sent{0};
  std::vector<int> acknowledged(CLIENTS, -1);
  std::vector<std::thread> clients;
  for (int i = 0; i < CLIENTS; i++) {
    clients.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", stack.port());
      client.set_keep_alive(true);
      for (int s = 1; s <= SUBMITS; s++) {
        unsigned score = mrb_leaderboard_obfuscate_score(s * 10 + i);
        auto reply = client.Get(std::string("/scripts/leaderboards/update.php?") + BOARD + "&user_key=" + keys[i] +
                                "&score=" + std::to_string(score) + "&extra=1");
        if (reply && reply->status == 200 && reply->body == "ack") acknowledged[i] = s;
        sent++;
      }
    });
  }
  while (sent < CLIENTS * SUBMITS / 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(kill(stack.server_pid(1), SIGKILL), 0);
  for (std::thread &client : clients) client.join();

  httplib::Client reader("127.0.0.1", stack.port());
  auto reply = reader.Get(std::string("/scripts/leaderboards/query.php?") + BOARD + "&limit=100");
  ASSERT_TRUE(reply) << "nginx answers with one server left";
  std::vector<BoardRow> rows = board_rows(reply->body);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(CLIENTS)) << reply->body;
  std::set<std::string> names;
  for (std::size_t r = 0; r < rows.size(); r++) {
    SCOPED_TRACE(rows[r].name);
    EXPECT_TRUE(names.insert(rows[r].name).second) << "each player once";
    if (r > 0) {
      EXPECT_GE(rows[r - 1].score, rows[r].score) << "highest first";
    }
    ASSERT_TRUE(mrb_verify_leaderboard_score(rows[r].score));
    int points = mrb_leaderboard_unobfuscate_score(rows[r].score);
    int client = points % 10, submit = points / 10;
    ASSERT_LT(client, CLIENTS);
    EXPECT_EQ(rows[r].name, "Player " + std::to_string(client)) << "a score under its own player";
    EXPECT_GE(submit, acknowledged[client]) << "an acknowledged score is never lost";
    EXPECT_LE(submit, SUBMITS);
  }
  // With the dead server's requests sent on to the other, every submit is
  // acknowledged in the end.
  for (int i = 0; i < CLIENTS; i++) EXPECT_EQ(acknowledged[i], SUBMITS) << "client " << i;
}

}  // namespace
