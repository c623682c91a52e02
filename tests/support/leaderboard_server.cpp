// The real leaderboard server and a private PostgreSQL for tests.
#include "support/leaderboard_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

// Passed to every child so it inherits the test's environment, PATH included for posix_spawnp.
extern char **environ;

namespace q7f_test {

namespace {

constexpr const char *POSTGRES_BIN = "/usr/lib/postgresql/15/bin/";
constexpr const char *POSTGRES_USER = "postgres";
constexpr const char *POSTGRES_ROLE = "marblo";
constexpr const char *POSTGRES_PORT = "5432";  // only names the socket in the private folder

// The pointers point into the strings of `argv`, so that vector must outlive the returned one; the
// trailing null ends the list as exec expects.
std::vector<char *> argument_vector(const std::vector<std::string> &argv) {
  std::vector<char *> pointers;
  for (const std::string &argument : argv) pointers.push_back(const_cast<char *>(argument.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the program found on PATH. A given stdout_fd becomes its standard output; `quiet` sends
// standard error, and standard output when none is given, to /dev/null. Returns -1 when the spawn
// fails.
pid_t spawn(const std::vector<std::string> &argv, int stdout_fd, bool quiet) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  if (quiet) {
    if (stdout_fd < 0) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  std::vector<char *> pointers = argument_vector(argv);
  if (posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit code, or -1 when waitpid fails or the child ended by a signal.
int wait_for(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a PostgreSQL tool as the postgres user when running as root, since
// PostgreSQL refuses to run as root.
std::vector<std::string> as_postgres(std::vector<std::string> argv) {
  if (geteuid() != 0) return argv;
  // For example {"initdb", "-D", ...} becomes {"runuser", "-u", "postgres", "--", "initdb", "-D",
  // ...}.
  argv.insert(argv.begin(), {"runuser", "-u", POSTGRES_USER, "--"});
  return argv;
}

}  // namespace

int run_program(const std::vector<std::string> &argv, const std::string &output) {
  // The output file is truncated or created private to the user; if it cannot be opened, fd stays
  // -1 and the output is dropped.
  int fd = output.empty() ? -1 : open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_t pid = spawn(argv, fd, true);
  // The child has its own copy through the dup2, so the parent's one can close right away.
  if (fd >= 0) close(fd);
  return pid < 0 ? -1 : wait_for(pid);
}

std::string leaderboard_server_program() {
  const char *binary = std::getenv("MARBLO_BINARY_DIR");
  // Falls back to the working folder, giving "./server/marblo-leaderboard" when the variable is
  // unset.
  return std::string(binary ? binary : ".") + "/server/marblo-leaderboard";
}

bool LeaderboardServer::start(const std::string &database, const std::vector<std::string> &flags) {
  // A server already running is stopped first, so one object never holds two processes.
  stop();
  int pipe_fds[2];
  // Close-on-exec keeps the read end out of the child; the write end reaches it only through the
  // dup2 onto its standard output.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
  std::vector<std::string> argv = {leaderboard_server_program(), "--listen", "127.0.0.1:0", "--db", database,
                                   "--quiet"};
  argv.insert(argv.end(), flags.begin(), flags.end());
  pid_ = spawn(argv, pipe_fds[1], false);
  // Without the parent's write end open, fgets sees end of file when the server exits before
  // printing, rather than blocking for ever.
  close(pipe_fds[1]);
  // The server names its port on its first line once it listens.
  FILE *out = fdopen(pipe_fds[0], "r");
  char line[128] = "";
  bool listening = out && std::fgets(line, sizeof line, out) && std::sscanf(line, "listening on 127.0.0.1:%d", &port_) == 1;
  if (out) std::fclose(out);
  // A failed spawn leaves pid_ at -1, so stop does nothing then; a server that printed no usable
  // line is ended.
  if (pid_ < 0 || !listening) {
    stop();
    return false;
  }
  return true;
}

void LeaderboardServer::stop() {
  if (pid_ < 0) return;
  kill(pid_, SIGTERM);
  wait_for(pid_);
  pid_ = -1;
  port_ = 0;
}

// Polls every 10 ms until the server ends or the time runs out.
int LeaderboardServer::end(int signal, std::chrono::milliseconds within) {
  if (pid_ < 0) return -1;
  kill(pid_, signal);
  auto deadline = std::chrono::steady_clock::now() + within;
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Both a timeout (0) and a waitpid error (-1) end in SIGKILL and a blocking wait, and the forced
  // -1 status makes the result -1.
  if (ended != pid_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    status = -1;
  }
  pid_ = -1;
  port_ = 0;
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string LeaderboardServer::address() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string LeaderboardServer::script(const std::string &name) const {
  return address() + "/scripts/leaderboards/" + name;
}

bool PostgresCluster::start(std::string *error) {
  char folder[] = "/tmp/marblo-postgres.XXXXXX";
  if (!mkdtemp(folder)) return *error = "cannot make a folder", false;
  folder_ = folder;
  // The tools run as the postgres user under runuser, so that user must own the folder; as any
  // other user the folder is already the caller's.
  if (geteuid() == 0) {
    const passwd *user = getpwnam(POSTGRES_USER);
    if (!user || chown(folder, user->pw_uid, user->pw_gid) != 0) return *error = "no postgres user", false;
  }
  std::string bin = POSTGRES_BIN;
  // Trust authentication with "marblo" as the superuser role lets the later tools connect without
  // a password.
  if (run_program(as_postgres({bin + "initdb", "-D", folder_ + "/data", "-A", "trust", "-U", POSTGRES_ROLE})) != 0) {
    return *error = "initdb failed (is Debian's postgresql package installed?)", false;
  }
  // The server listens only on a socket in the folder (-k) and not on TCP (empty
  // listen_addresses), so the port number only names that socket and cannot clash with another
  // server.
  std::string options = "-k " + folder_ + " -p " + POSTGRES_PORT + " -c listen_addresses=''";
  // -w makes pg_ctl wait until the server accepts connections before returning.
  if (run_program(as_postgres({bin + "pg_ctl", "-D", folder_ + "/data", "-o", options, "-l", folder_ + "/log", "-w",
                               "start"})) != 0) {
    return *error = "the cluster did not start; see " + folder_ + "/log", false;
  }
  running_ = true;
  return true;
}

void PostgresCluster::stop() {
  if (running_) {
    // Immediate mode stops at once, without waiting for clients still connected.
    run_program(as_postgres({std::string(POSTGRES_BIN) + "pg_ctl", "-D", folder_ + "/data", "-m", "immediate",
                             "-w", "stop"}));
    running_ = false;
  }
  // The folder is removed even when the cluster never started, with errors ignored.
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    folder_.clear();
  }
}

std::string PostgresCluster::address(const std::string &database) const {
  std::string base = "postgresql://" + std::string(POSTGRES_ROLE) + "@/";
  std::string query = "?host=" + folder_ + "&port=" + POSTGRES_PORT;
  // createdb runs on every call and its result is ignored, so asking again for an existing
  // database still returns its address; it connects as the marblo role over the folder's socket,
  // so it needs no runuser.
  run_program({std::string(POSTGRES_BIN) + "createdb", "-h", folder_, "-p", POSTGRES_PORT, "-U", POSTGRES_ROLE,
               database});
  return base + database + query;
}

SilentServer::~SilentServer() {
  for (int fd : accepted_) close(fd);
  if (listener_ >= 0) close(listener_);
}

bool SilentServer::start() {
  // Non-blocking, so the accept loop in connections() stops once the queue is empty instead of
  // waiting.
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener_ < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Port 0: the system picks a free one.
  if (bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(listener_, 64) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
    return false;
  }
  port_ = ntohs(address.sin_port);
  return true;
}

std::string SilentServer::address() const { return "http://127.0.0.1:" + std::to_string(port_); }

// The system completes each connection in the listen queue; taking them
// from there counts them, and they stay open, unanswered, until the end.
int SilentServer::connections() {
  // Stops at the first failed accept, the empty queue included; each accepted socket is kept open
  // until the destructor.
  for (int fd; listener_ >= 0 && (fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
    accepted_.push_back(fd);
  }
  return static_cast<int>(accepted_.size());
}

}  // namespace q7f_test
