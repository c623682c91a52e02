// The request path: the URL a request is made of, the runner table, the
// temporary folder setting and the reply log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "q7net/q7net.h"
#include "support/framework.h"

namespace {

// Shared with recording_runner: every URL requested and the reply text. A null canned_reply makes
// the runner return null, as when no reply came.
std::vector<std::string> requested;
const char *canned_reply = nullptr;

// An in-process runner: remembers the URL and answers the canned reply.
char *recording_runner(const char *url) {
  requested.push_back(url);
  return canned_reply ? strdup(canned_reply) : nullptr;
}

class RequestTest : public testing::Test {
 protected:
  void SetUp() override {
    requested.clear();
    canned_reply = "ack";
    ASSERT_TRUE(q7net_setup(recording_runner, nullptr));
  }
  // Closes any log a test opened before restoring the default runner and folder, so a later test
  // never writes to it.
  void TearDown() override {
    q7net_close_log_file();
    q7net_setup(nullptr, "");
  }
};

TEST_F(RequestTest, JoinsTheArgumentsOntoTheUrlInTheirOrder) {
  struct Case {
    const char *what;
    std::vector<std::pair<const char *, const char *>> arguments;
    bool list;
    const char *url;
  };
  // A null list and an empty list both leave the URL bare. Otherwise "?" follows, then the pairs
  // joined by "&" in the order they were added, escaped as stored.
  const Case cases[] = {
      {"no list", {}, false, "http://h/s.php"},
      {"an empty list", {}, true, "http://h/s.php"},
      {"one pair", {{"game", "marblo"}}, true, "http://h/s.php?game=marblo"},
      {"pairs in order, escaped", {{"b", "2"}, {"a", "x y"}, {"c", "&"}}, true, "http://h/s.php?b=2&a=x%20y&c=%26"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    requested.clear();
    Q7NET_ARGUMENTS *args = c.list ? q7net_create_arguments() : nullptr;
    for (const auto &[name, value] : c.arguments) ASSERT_TRUE(q7net_add_argument(args, name, value));
    char *reply = q7net_get_raw_data("http://h/s.php", args);
    EXPECT_STREQ(reply, "ack");
    std::free(reply);
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(requested[0], c.url);
    q7net_destroy_arguments(args);
  }
}

// A null or empty address gives null, and the runner is never called.
TEST_F(RequestTest, AMissingAddressMakesNoRequest) {
  EXPECT_EQ(q7net_get_raw_data(nullptr, nullptr), nullptr);
  EXPECT_EQ(q7net_get_data("", nullptr), nullptr);
  EXPECT_TRUE(requested.empty());
}

TEST_F(RequestTest, ParsesTheRunnersReplyAndGivesNullWithoutOne) {
  canned_reply = "h\r\n\r\n a: 1\r\n\r\n";
  Q7NET_DATA *data = q7net_get_data("http://h/s.php", nullptr);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(q7net_get_data_entry_field(data, 0, "a"), "1");
  q7net_destroy_data(data);
  canned_reply = nullptr;
  EXPECT_EQ(q7net_get_data("http://h/s.php", nullptr), nullptr);
}

TEST_F(RequestTest, KeepsATemporaryFolderThatFitsAndRefusesOneThatDoesNot) {
  EXPECT_TRUE(q7net_setup(recording_runner, "/tmp/marblo/"));
  EXPECT_STREQ(q7net_temp_dir, "/tmp/marblo/");
  // A text of Q7NET_TEMP_DIR_SIZE characters does not fit and is refused. The earlier folder
  // stays, yet the runner passed in the same call is installed.
  std::string too_long(Q7NET_TEMP_DIR_SIZE, 'd');
  EXPECT_FALSE(q7net_setup(recording_runner, too_long.c_str()));
  EXPECT_STREQ(q7net_temp_dir, "/tmp/marblo/");
  std::free(q7net_get_raw_data("http://h/s.php", nullptr));
  EXPECT_EQ(requested.size(), 1u) << "the runner is installed all the same";
  EXPECT_STREQ(q7net_get_curl_command(), "curl");
}

TEST_F(RequestTest, LogsEveryReplyWithUserKeysHidden) {
  q7f_test::TempDir folder;
  std::string log = folder.file("replies.log");
  ASSERT_TRUE(q7net_open_log_file(log.c_str()));
  canned_reply = "user key\r\n\r\n user_key: 0123456789abcdef\r\n\r\n";
  std::free(q7net_get_raw_data("http://h/k.php", nullptr));
  canned_reply = nullptr;
  std::free(q7net_get_raw_data("http://h/k.php", nullptr));
  canned_reply = "ack";
  std::free(q7net_get_raw_data("http://h/k.php", nullptr));
  q7net_close_log_file();
  // Each reply is logged followed by a newline, and a null reply is logged as "no text". A
  // user_key value is written as "<hidden>". Opening a log in a missing folder fails.
  EXPECT_EQ(q7f_test::read_file(log), "user key\r\n\r\n user_key: <hidden>\r\n\r\n\nno text\nack\n");
  EXPECT_FALSE(q7net_open_log_file(folder.file("missing/replies.log").c_str()));
}

}  // namespace
