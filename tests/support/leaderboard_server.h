// Test helpers for the leaderboard: the real server started on a free
// loopback port with its own database, and a private PostgreSQL cluster in
// a temporary folder for the server to use.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/framework.h"
#include "support/process.h"

namespace q7f_test {

// The built marblo-leaderboard program.
std::string leaderboard_server_program();

// A running marblo-leaderboard; stopped when the object goes away.
class LeaderboardServer {
 public:
  LeaderboardServer() = default;
  ~LeaderboardServer() { stop(); }
  LeaderboardServer(const LeaderboardServer &) = delete;
  LeaderboardServer &operator=(const LeaderboardServer &) = delete;

  // Starts the server on 127.0.0.1 with a port it picks itself and waits
  // until it listens. Extra flags (such as "--rate-limit") go last.
  bool start(const std::string &database, const std::vector<std::string> &flags = {});
  void stop();
  // Sends `signal` and waits up to `within` for the server to end: its exit
  // status, or -1 when it ended otherwise or not in time (it is then killed).
  int end(int signal, std::chrono::milliseconds within);
  int port() const { return port_; }
  // "http://127.0.0.1:PORT"
  std::string address() const;
  // The address of one of the four scripts, "get_user_key.php" and so on.
  std::string script(const std::string &name) const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// A server that hangs: it listens on a free loopback port and lets every
// connection in, but never reads a request or answers one.
class SilentServer {
 public:
  SilentServer() = default;
  ~SilentServer();
  SilentServer(const SilentServer &) = delete;
  SilentServer &operator=(const SilentServer &) = delete;

  bool start();
  // "http://127.0.0.1:PORT"
  std::string address() const;
  // The connections made to it so far.
  int connections();

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> accepted_;
};

// A PostgreSQL cluster of its own: made with initdb in a temporary folder,
// reached only through a Unix socket in that folder. Stopped and removed
// when the object goes away.
class PostgresCluster {
 public:
  PostgresCluster() = default;
  ~PostgresCluster() { stop(); }
  PostgresCluster(const PostgresCluster &) = delete;
  PostgresCluster &operator=(const PostgresCluster &) = delete;

  // False, with the reason in `error`, when the cluster cannot be made.
  bool start(std::string *error);
  void stop();
  // A libpq address of a database of its own, created on first use.
  std::string address(const std::string &database) const;

 private:
  std::string folder_;
  bool running_ = false;
};

}  // namespace q7f_test
