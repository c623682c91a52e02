// The default URL runner: the curl program, found on PATH and started with
// an argument vector, writes the reply body into a private temporary file
// that is read back and deleted. The child's time and the reply's size are
// bounded here as well as by curl's own limits, so that a stalled or
// flooding server can neither hang the game nor fill the disk.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "q7net/internal/runner.h"
#include "q7net/q7net.h"

extern char **environ;

namespace {

constexpr const char *CURL_COMMAND = "curl";
constexpr int CONNECT_SECONDS = 10;
constexpr const char *MAX_REPLY_TEXT = "1048576";
static_assert(Q7NET_MAX_REPLY_BYTES == 1048576);
// curl stops itself at its time limit; this is the last resort for a child
// that does not.
constexpr auto CHILD_GRACE = std::chrono::seconds(2);
constexpr auto FIRST_POLL = std::chrono::microseconds(200);
constexpr auto LONGEST_POLL = std::chrono::milliseconds(10);
constexpr const char *TEMP_NAME = "q7net-XXXXXX";

// Removes the temporary file however the request ends.
class ReplyFile {
 public:
  explicit ReplyFile(const std::string &folder) : path_(folder + TEMP_NAME) {
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
  }
  ~ReplyFile() {
    if (fd_ < 0) return;
    close(fd_);
    unlink(path_.c_str());
  }
  ReplyFile(const ReplyFile &) = delete;
  ReplyFile &operator=(const ReplyFile &) = delete;
  int fd() const { return fd_; }
  const char *path() const { return path_.c_str(); }

 private:
  std::string path_;
  int fd_ = -1;
};

bool spawn_client(const char *url, const char *output, pid_t *pid) {
  std::string seconds = std::to_string(_q7net_time_limit_seconds);
  std::string connect_seconds = std::to_string(std::min(_q7net_time_limit_seconds, CONNECT_SECONDS));
  // "-q" must come first: no user's .curlrc changes what is sent. No
  // redirects are followed and only http and https may be spoken.
  const char *argv[] = {CURL_COMMAND, "-q", "--silent", "--globoff", "--proto", "=http,https",
                        "--connect-timeout", connect_seconds.c_str(), "--max-time", seconds.c_str(),
                        "--max-filesize", MAX_REPLY_TEXT, "--output", output, "--url", url, nullptr};
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  int result = posix_spawnp(pid, CURL_COMMAND, &actions, nullptr, const_cast<char *const *>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  return result == 0;
}

off_t file_size(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 ? info.st_size : 0;
}

void stop_client(pid_t pid) {
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// True when the client ended by itself with exit code 0 before the deadline
// and without writing more than a reply may hold.
bool wait_for_client(pid_t pid, int fd) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(_q7net_time_limit_seconds) + CHILD_GRACE;
  std::chrono::microseconds pause = FIRST_POLL;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0 && errno != EINTR) return false;
    if (file_size(fd) > static_cast<off_t>(Q7NET_MAX_REPLY_BYTES) || std::chrono::steady_clock::now() > deadline) {
      stop_client(pid);
      return false;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, LONGEST_POLL);
  }
}

// Reads through the descriptor made by mkstemp, so that what is read is the
// file this request made even if its name was replaced meanwhile.
char *read_reply(int fd) {
  off_t size = file_size(fd);
  if (size < 0 || size > static_cast<off_t>(Q7NET_MAX_REPLY_BYTES)) return nullptr;
  char *text = static_cast<char *>(std::malloc(size + 1));
  if (!text) return nullptr;
  off_t got = 0;
  while (got < size) {
    ssize_t n = pread(fd, text + got, size - got, got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  text[got] = '\0';
  return text;
}

}  // namespace

int _q7net_time_limit_seconds = 15;

const char *q7net_get_curl_command() { return CURL_COMMAND; }

char *_q7net_default_url_runner(const char *url) {
  if (!url) return nullptr;
  ReplyFile reply(q7net_temp_dir);
  if (reply.fd() < 0) return nullptr;
  pid_t pid;
  if (!spawn_client(url, reply.path(), &pid)) return nullptr;
  if (!wait_for_client(pid, reply.fd())) return nullptr;
  return read_reply(reply.fd());
}
