// The four leaderboard requests: what each sends and how it reads each kind
// of reply, through an in-process runner; then all four through the real
// curl runner against the real server on a free loopback port.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "q7net/leaderboard.h"
#include "q7net/q7net.h"
#include "common/score_encoding.h"
#include "support/leaderboard_server.h"

namespace {

// These globals are shared between the fixture and canned_runner: every URL the runner was called
// with, the text it answers, and whether it answers at all.
std::vector<std::string> requested;
std::string canned_reply;
bool answers = true;

// Stands in for curl. It records the URL and returns a strdup copy of canned_reply, or null when
// answers is false, to act as a request that got no reply.
char *canned_runner(const char *url) {
  requested.push_back(url);
  return answers ? strdup(canned_reply.c_str()) : nullptr;
}

class LeaderboardRequestTest : public testing::Test {
 protected:
  // Resets the globals before each test so that an earlier test's requests and replies don't carry
  // over. The null folder argument leaves the folder setting alone.
  void SetUp() override {
    requested.clear();
    answers = true;
    canned_reply = "ack";
    q7net_setup(canned_runner, nullptr);
  }
  // Restores the default runner (null) and the default folder (empty text), as the other test
  // files do.
  void TearDown() override { q7net_setup(nullptr, ""); }
};

// Builds a reply with the header "leaderboard" and the given number of rows. Row i has name
// "p<i>", score 1000 - i and extra i + 1, so rows_reply(2) gives scores 1000 and 999 with extras
// "1" and "2". Each row ends with an empty line, and that is what makes the parser count it.
std::string rows_reply(int rows) {
  std::string text = "leaderboard\r\n\r\n";
  for (int i = 0; i < rows; i++) {
    text += " name: p" + std::to_string(i) + "\r\n score: " + std::to_string(1000 - i) + "\r\n extra: " +
            std::to_string(i + 1) + "\r\n\r\n";
  }
  return text;
}

TEST_F(LeaderboardRequestTest, SubmitsSendTheirArgumentsInOrderAndFailOnARefusal) {
  struct Case {
    const char *what;
    const char *version, *mode, *option, *key, *extra;
    const char *reply;
    Q7NET_UPLOAD_RESULT result;
    const char *url;  // null: no request made
  };
  // 4294967295 is the largest unsigned 32-bit value, so the URLs show the score is sent as
  // unsigned decimal. Arguments go in the order game, version, mode, mode_option, user_key, score,
  // extra, and null optionals are dropped. An empty text, or a null key, fails before anything is
  // sent. Only the exact message "unknown user key" gives Q7NET_UPLOAD_UNKNOWN_KEY, so a longer
  // message with the same start is just a refusal.
  const Case cases[] = {
      {"every argument", "1.0", "normal", "none", "k1", "5", "ack", Q7NET_UPLOAD_TAKEN,
       "u?game=marblo&version=1.0&mode=normal&mode_option=none&user_key=k1&score=4294967295&extra=5"},
      {"null optionals are left out", nullptr, nullptr, nullptr, "k1", nullptr, "ack", Q7NET_UPLOAD_TAKEN,
       "u?game=marblo&user_key=k1&score=4294967295"},
      {"an empty extra fails before sending", "1.0", "normal", "none", "k1", "", "ack", Q7NET_UPLOAD_FAILED, nullptr},
      {"an empty mode fails before sending", "1.0", "", "none", "k1", "5", "ack", Q7NET_UPLOAD_FAILED, nullptr},
      {"a null key fails before sending", "1.0", "normal", "none", nullptr, "5", "ack", Q7NET_UPLOAD_FAILED, nullptr},
      {"a refusal is a failure", "1.0", "normal", "none", "k1", "5", "Error: score rejected", Q7NET_UPLOAD_REFUSED,
       "u?game=marblo&version=1.0&mode=normal&mode_option=none&user_key=k1&score=4294967295&extra=5"},
      {"a reply that does not parse is a failure", "1.0", "normal", "none", "k1", "5", "<html>", Q7NET_UPLOAD_FAILED,
       "u?game=marblo&version=1.0&mode=normal&mode_option=none&user_key=k1&score=4294967295&extra=5"},
      {"a key the server does not know", "1.0", "normal", "none", "k1", "5", "Error: unknown user key",
       Q7NET_UPLOAD_UNKNOWN_KEY,
       "u?game=marblo&version=1.0&mode=normal&mode_option=none&user_key=k1&score=4294967295&extra=5"},
      {"another message that starts the same", "1.0", "normal", "none", "k1", "5", "Error: unknown user key length",
       Q7NET_UPLOAD_REFUSED,
       "u?game=marblo&version=1.0&mode=normal&mode_option=none&user_key=k1&score=4294967295&extra=5"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    requested.clear();
    canned_reply = c.reply;
    // Each case drives both entry points. q7net_submit_score gives the detailed result, and
    // q7net_upload_score is true only for Q7NET_UPLOAD_TAKEN, which is why two identical requests
    // are expected.
    EXPECT_EQ(q7net_submit_score("u", "marblo", c.version, c.mode, c.option, c.key, 4294967295u, c.extra), c.result);
    EXPECT_EQ(q7net_upload_score("u", "marblo", c.version, c.mode, c.option, c.key, 4294967295u, c.extra),
              c.result == Q7NET_UPLOAD_TAKEN);
    // When a URL is expected, both calls must have sent it. Otherwise validation failed first and
    // the runner was never called.
    if (c.url) {
      ASSERT_EQ(requested.size(), 2u);
      EXPECT_EQ(requested[0], c.url);
      EXPECT_EQ(requested[1], c.url);
    } else {
      EXPECT_TRUE(requested.empty());
    }
  }
  // With answers false the runner returns null, and both calls treat that as a plain failure
  // rather than a refusal.
  answers = false;
  EXPECT_FALSE(q7net_upload_score("u", "marblo", "1.0", "normal", "none", "k1", 1, "5")) << "no reply";
  EXPECT_EQ(q7net_submit_score("u", "marblo", "1.0", "normal", "none", "k1", 1, "5"), Q7NET_UPLOAD_FAILED);
}

TEST_F(LeaderboardRequestTest, NameChangesFailOnARefusalOrMissingKey) {
  EXPECT_TRUE(q7net_update_leaderboard_user_name("n", "k1", "Ann Lee"));
  // The name "Ann Lee" is sent as "Ann%20Lee", escaped the same way as the argument list.
  EXPECT_EQ(requested.back(), "n?user_key=k1&user_name=Ann%20Lee");
  canned_reply = "Error: unknown user key";
  EXPECT_FALSE(q7net_update_leaderboard_user_name("n", "k1", "Ann"));
  canned_reply = "ack";
  requested.clear();
  // A null or empty key is refused before any request. The clear above makes requested prove that.
  EXPECT_FALSE(q7net_update_leaderboard_user_name("n", nullptr, "Ann"));
  EXPECT_FALSE(q7net_update_leaderboard_user_name("n", "", "Ann"));
  EXPECT_TRUE(requested.empty());
}

TEST_F(LeaderboardRequestTest, AcceptsOnlyPlainKeysFromTheServer) {
  struct Case {
    const char *what;
    std::string reply;
    std::string key;  // empty: no key accepted
  };
  // These cases accept a 127-character key, refuse a 128-character one, and refuse empty keys and
  // keys holding a space, a control byte or a non-ASCII byte. The search runs through the entries,
  // so a user_key in the second entry is found.
  const Case cases[] = {
      {"a hexadecimal key", "k\r\n\r\n user_key: 0123abcd\r\n\r\n", "0123abcd"},
      {"the first entry that has one", "k\r\n\r\n other: x\r\n\r\n user_key: second\r\n\r\n", "second"},
      {"127 characters", "k\r\n\r\n user_key: " + std::string(127, 'k') + "\r\n\r\n", std::string(127, 'k')},
      {"128 characters", "k\r\n\r\n user_key: " + std::string(128, 'k') + "\r\n\r\n", ""},
      {"an empty key", "k\r\n\r\n user_key: \r\n\r\n", ""},
      {"a key with a space", "k\r\n\r\n user_key: ab cd\r\n\r\n", ""},
      {"a key with a control character", "k\r\n\r\n user_key: ab\x01\r\n\r\n", ""},
      {"a key with a non-ASCII byte", "k\r\n\r\n user_key: ab\xc3\xbc\r\n\r\n", ""},
      {"no key in the reply", "k\r\n\r\n name: x\r\n\r\n", ""},
      {"a refusal", "Error: too many requests", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    canned_reply = c.reply;
    char *key = q7net_get_new_leaderboard_user_key("k", "Ann");
    if (c.key.empty()) {
      EXPECT_EQ(key, nullptr);
    } else {
      EXPECT_STREQ(key, c.key.c_str());
    }
    std::free(key);
  }
  requested.clear();
  // An empty or null name still makes the request, but with no user_name argument, so the URL is
  // just "k".
  std::free(q7net_get_new_leaderboard_user_key("k", ""));
  std::free(q7net_get_new_leaderboard_user_key("k", nullptr));
  EXPECT_EQ(requested, (std::vector<std::string>{"k", "k"})) << "no empty name is sent";
}

TEST_F(LeaderboardRequestTest, RetrievesRowsUpToTheLimitAndKeepsUnfilledRowsEmpty) {
  struct Case {
    const char *what;
    int limit, reply_rows;
    bool ascend;
    int entries;
    const char *url;
  };
  // limit always comes last, and ascend=true appears only for ascending order, just before it.
  // 1000 is the largest limit accepted; 1001 fails in the next test.
  const Case cases[] = {
      {"three rows of ten", 10, 3, false, 3, "r?game=marblo&version=1.0&mode=easy&mode_option=none&limit=10"},
      {"twelve rows cut to ten", 10, 12, false, 10, "r?game=marblo&version=1.0&mode=easy&mode_option=none&limit=10"},
      {"ascending", 5, 0, true, 0, "r?game=marblo&version=1.0&mode=easy&mode_option=none&ascend=true&limit=5"},
      {"the largest limit", 1000, 1, false, 1, "r?game=marblo&version=1.0&mode=easy&mode_option=none&limit=1000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    requested.clear();
    canned_reply = rows_reply(c.reply_rows);
    Q7NET_LEADERBOARD *board = q7net_get_leaderboard("r", "marblo", "1.0", "easy", "none", c.limit, c.ascend);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(requested, std::vector<std::string>{c.url});
    // entry_slots follows the requested limit, not the reply. Twelve rows are cut to ten entries,
    // and three rows leave seven of ten slots unfilled.
    EXPECT_EQ(board->entry_slots, c.limit);
    EXPECT_EQ(board->entries, c.entries);
    for (int i = 0; i < board->entry_slots; i++) {
      const Q7NET_LEADERBOARD_ENTRY *row = board->entry[i];
      if (i < board->entries) {
        EXPECT_EQ(std::string(row->name), "p" + std::to_string(i));
        EXPECT_EQ(row->score, 1000 - i);
        EXPECT_EQ(std::string(row->extra), std::to_string(i + 1));
      } else {
        EXPECT_EQ(row->name, nullptr);
        EXPECT_EQ(row->score, -1);
        EXPECT_EQ(row->extra, nullptr);
      }
    }
    q7net_destroy_leaderboard(board);
  }
}

TEST_F(LeaderboardRequestTest, RetrievingFailsOnBadLimitsRefusalsAndSilence) {
  struct Case {
    const char *what;
    int limit;
    std::string reply;
    bool reply_given;
  };
  // Limits outside 1..1000 fail even though a valid reply is waiting, so it is the limit that
  // decides there, not the reply.
  const Case cases[] = {
      {"limit 0", 0, rows_reply(1), true},
      {"negative limit", -5, rows_reply(1), true},
      {"limit past 1000", 1001, rows_reply(1), true},
      {"a refusal", 10, "Error: too many requests", true},
      {"garbage", 10, "<html>", true},
      {"no reply", 10, "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    canned_reply = c.reply;
    answers = c.reply_given;
    EXPECT_EQ(q7net_get_leaderboard("r", "marblo", "1.0", "easy", "none", c.limit, false), nullptr);
  }
  answers = true;
  canned_reply = rows_reply(1);
  // game is required: a null game gives null even with a valid reply waiting.
  EXPECT_EQ(q7net_get_leaderboard("r", nullptr, "1.0", "easy", "none", 10, false), nullptr) << "no game";
  q7net_destroy_leaderboard(nullptr);
}

TEST_F(LeaderboardRequestTest, RowsMissingFieldsKeepTheirEmptyValues) {
  // Four entries: one with only a score, one whose score goes past 32 bits, one with a negative
  // score, and one whose score is above INT_MAX but within 32 bits.
  canned_reply = "b\r\n\r\n score: 12\r\n\r\n name: x\r\n score: 99999999999\r\n\r\n name: y\r\n score: -4\r\n\r\n"
                 " score: 4294967270\r\n\r\n";
  Q7NET_LEADERBOARD *board = q7net_get_leaderboard("r", "marblo", nullptr, "", nullptr, 10, false);
  ASSERT_NE(board, nullptr);
  // Only game and limit are sent, because here null and empty optionals alike are dropped. In the
  // submit calls, by contrast, an empty mode fails.
  EXPECT_EQ(requested.back(), "r?game=marblo&limit=10") << "null and empty optionals are left out";
  ASSERT_EQ(board->entries, 4);
  EXPECT_EQ(board->entry[0]->name, nullptr);
  EXPECT_EQ(board->entry[0]->score, 12);
  EXPECT_EQ(board->entry[0]->extra, nullptr);
  // A score outside 0..4294967295 keeps the empty value -1. 4294967270 is stored in the int as its
  // 32-bit pattern, so casting back to unsigned recovers it.
  EXPECT_EQ(board->entry[1]->score, -1) << "a score past 32 bits";
  EXPECT_EQ(board->entry[2]->score, -1) << "a negative score";
  EXPECT_EQ(static_cast<unsigned>(board->entry[3]->score), 4294967270u) << "a score past INT_MAX is kept";
  q7net_destroy_leaderboard(board);
}

// All four requests through curl against the real server.
TEST(LeaderboardServerRoundTrip, KeyNameSubmitAndRetrieveAgainstTheRealServer) {
  q7f_test::TempDir folder;
  // Starts the real server with its database in the temporary folder, and points the default curl
  // runner at that folder. The server runs until the stop below.
  q7f_test::LeaderboardServer server;
  ASSERT_TRUE(server.start(folder.file("board.db")));
  ASSERT_TRUE(q7net_setup(nullptr, (folder.path() + "/").c_str()));
  std::string key_url = server.script("get_user_key.php"), name_url = server.script("set_user_name.php");
  std::string submit_url = server.script("update.php"), retrieve_url = server.script("query.php");

  // Ann gets a key with a name. Ben gets one without a name and sets "Ben & Co" afterwards, which
  // checks that the escaping survives the trip to the server and back.
  char *ann = q7net_get_new_leaderboard_user_key(key_url.c_str(), "Ann");
  char *ben = q7net_get_new_leaderboard_user_key(key_url.c_str(), nullptr);
  ASSERT_NE(ann, nullptr);
  ASSERT_NE(ben, nullptr);
  EXPECT_TRUE(q7net_update_leaderboard_user_name(name_url.c_str(), ben, "Ben & Co"));
  EXPECT_FALSE(q7net_update_leaderboard_user_name(name_url.c_str(), "unknown", "Eve"));
  // Scores are sent encoded with the score_encoding helper, and the server checks them. ann_score
  // + 1 fails that check, so that upload is refused.
  unsigned ann_score = mrb_leaderboard_obfuscate_score(250), ben_score = mrb_leaderboard_obfuscate_score(900);
  EXPECT_TRUE(q7net_upload_score(submit_url.c_str(), "marblo", "1.0", "normal", "none", ann, ann_score, "3"));
  EXPECT_TRUE(q7net_upload_score(submit_url.c_str(), "marblo", "1.0", "normal", "none", ben, ben_score, "8"));
  EXPECT_FALSE(q7net_upload_score(submit_url.c_str(), "marblo", "1.0", "normal", "none", ann, ann_score + 1, "3"))
      << "the server refuses a score that fails the check";
  // A 32-character key of "a" was never issued. The server answers with its unknown-key message,
  // which submit maps to Q7NET_UPLOAD_UNKNOWN_KEY.
  EXPECT_EQ(q7net_submit_score(submit_url.c_str(), "marblo", "1.0", "normal", "none", std::string(32, 'a').c_str(),
                               ann_score, "3"),
            Q7NET_UPLOAD_UNKNOWN_KEY)
      << "a key the server never gave";

  // Ben's row comes first, and the scores read back equal the encoded values that were sent,
  // compared through an int cast.
  Q7NET_LEADERBOARD *board = q7net_get_leaderboard(retrieve_url.c_str(), "marblo", "1.0", "normal", "none", 10, false);
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->entries, 2);
  EXPECT_STREQ(board->entry[0]->name, "Ben & Co");
  EXPECT_EQ(board->entry[0]->score, static_cast<int>(ben_score));
  EXPECT_STREQ(board->entry[0]->extra, "8");
  EXPECT_STREQ(board->entry[1]->name, "Ann");
  EXPECT_EQ(board->entry[1]->score, static_cast<int>(ann_score));
  q7net_destroy_leaderboard(board);
  std::free(ann);
  std::free(ben);

  // Once the server is stopped, the same request reaches nothing and retrieval gives null. The
  // defaults are restored afterwards.
  server.stop();
  EXPECT_EQ(q7net_get_leaderboard(retrieve_url.c_str(), "marblo", "1.0", "normal", "none", 10, false), nullptr)
      << "a server that is down";
  q7net_setup(nullptr, "");
}

}  // namespace
