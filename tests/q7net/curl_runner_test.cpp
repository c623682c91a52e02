// The curl runner against servers that misbehave: down, stalled, flooding,
// cut off, answering garbage or a refusal. Every one ends in a failure (or
// a reply the parser turns down) within the time limit, and no temporary
// file is left behind.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "q7net/internal/runner.h"
#include "q7net/q7net.h"
#include "support/framework.h"

namespace {

constexpr int TEST_TIME_LIMIT = 2;
constexpr std::size_t FLOOD_BYTES = 10 << 20;

// An HTTP server in this process with one path per kind of misbehaviour.
class BadServer {
 public:
  BadServer() {
    server_.Get("/fine", [](const auto &, auto &res) { res.set_content("hdr\r\n\r\n a: 1\r\n\r\n", "text/plain"); });
    server_.Get("/garbage", [](const auto &, auto &res) { res.set_content("\x01\xff<html>\r", "text/plain"); });
    server_.Get("/refusal", [](const auto &, auto &res) {
      res.status = 400;
      res.set_content("Error: bad key", "text/plain");
    });
    server_.Get("/flood", [](const auto &, auto &res) { res.set_content(std::string(FLOOD_BYTES, 'x'), "text/plain"); });
    server_.Get("/flood-chunked", [](const auto &, auto &res) {
      res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink &sink) {
        std::string chunk(64 << 10, 'y');
        sink.write(chunk.data(), chunk.size());
        if (offset + chunk.size() >= FLOOD_BYTES) sink.done();
        return true;
      });
    });
    server_.Get("/cut", [](const auto &, auto &res) {
      res.set_content_provider(1000, "text/plain", [](std::size_t, std::size_t, httplib::DataSink &sink) {
        sink.write("hdr\r\n\r\n", 7);
        return false;  // drops the connection mid-body
      });
    });
    server_.Get("/stall", [this](const auto &, auto &res) {
      std::unique_lock lock(mutex_);
      released_.wait_for(lock, std::chrono::seconds(30), [this] { return release_; });
      res.set_content("late\r\n\r\n", "text/plain");
    });
    // Bound and listening from here on: connections wait in the backlog
    // until the thread below takes them.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the loop runs would be missed and leave it running.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~BadServer() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
};

// A free loopback port with nothing listening on it.
int closed_port() {
  httplib::Server probe;
  return probe.bind_to_any_port("127.0.0.1");
}

class CurlRunnerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(q7net_setup(nullptr, (folder_.path() + "/").c_str()));
    _q7net_time_limit_seconds = TEST_TIME_LIMIT;
  }
  void TearDown() override {
    _q7net_time_limit_seconds = 15;
    q7net_setup(nullptr, "");
  }
  bool folder_is_empty() const { return std::filesystem::is_empty(folder_.path()); }

  q7f_test::TempDir folder_;
};

TEST_F(CurlRunnerTest, FetchesAReplyThroughAPrivateFileThatIsThenRemoved) {
  BadServer server;
  Q7NET_DATA *data = q7net_get_data(server.url("/fine").c_str(), nullptr);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(q7net_get_data_entry_field(data, 0, "a"), "1");
  q7net_destroy_data(data);
  EXPECT_TRUE(folder_is_empty());
}

TEST_F(CurlRunnerTest, EveryMisbehavingServerEndsInAFailureWithinTheTimeLimit) {
  BadServer server;
  struct Case {
    const char *what;
    std::string url;
    bool raw_reply;    // the runner hands back text
    bool parses;       // and it parses
  };
  const Case cases[] = {
      {"server down", "http://127.0.0.1:" + std::to_string(closed_port()) + "/x", false, false},
      {"server stalls", server.url("/stall"), false, false},
      {"garbage", server.url("/garbage"), true, false},
      {"refusal", server.url("/refusal"), true, true},
      {"10 MB reply", server.url("/flood"), false, false},
      {"10 MB chunked reply", server.url("/flood-chunked"), false, false},
      {"connection cut mid-body", server.url("/cut"), false, false},
      {"not http", "file:///etc/passwd", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto start = std::chrono::steady_clock::now();
    char *reply = q7net_get_raw_data(c.url.c_str(), nullptr);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(reply != nullptr, c.raw_reply);
    Q7NET_DATA *data = q7net_get_data_from_string(reply);
    EXPECT_EQ(data != nullptr, c.parses);
    q7net_destroy_data(data);
    std::free(reply);
    EXPECT_LT(seconds, TEST_TIME_LIMIT + 3);
    EXPECT_TRUE(folder_is_empty());
  }
}

TEST_F(CurlRunnerTest, AMissingTemporaryFolderIsAFailureNotACrash) {
  BadServer server;
  ASSERT_TRUE(q7net_setup(nullptr, (folder_.path() + "/missing/").c_str()));
  EXPECT_EQ(q7net_get_raw_data(server.url("/fine").c_str(), nullptr), nullptr);
}

}  // namespace
