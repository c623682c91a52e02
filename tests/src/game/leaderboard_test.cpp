// The game's side of the leaderboard: the user key, the upload of stored
// best scores with their pending marks, the consent rule and the player's
// row, through an in-process runner that stands in for the server; and the
// recovery from a key the server does not know, against the real server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "q7f/q7f.h"
#include "q7net/q7net.h"
#include "src/game/leaderboard.h"
#include "src/main.h"
#include "support/framework.h"
#include "support/leaderboard_server.h"

namespace {

// What the stand-in server answers to each script, and what it was asked.
struct FakeServer {
  // Canned reply to every key request; the tests expect the game to pull 00ff00ff00ff00ff out of
  // the user_key field, so the blank lines and leading space around that field must be tolerated.
  std::string key_reply = "user key\r\n\r\n user_key: 00ff00ff00ff00ff\r\n\r\n";
  std::string submit_reply = "ack";
  // Every URL the runner was asked for, in order, so a test can count the submits and compare one
  // query string in full.
  std::vector<std::string> requests;
} server;

// Answers in place of a real HTTP fetch once installed by q7net_setup, choosing the reply by the
// path in the URL. The key script matches with a query or as the bare configured URL, and the
// submit script only with a query. Anything else gives null, which the game sees as no reply. Each
// answer is a fresh strdup copy.
char *fake_runner(const char *url) {
  server.requests.push_back(url);
  if (std::strstr(url, "/key?") || std::strcmp(url, "http://s/key") == 0) return strdup(server.key_reply.c_str());
  if (std::strstr(url, "/submit?")) return strdup(server.submit_reply.c_str());
  return nullptr;
}

class LeaderboardGameSide : public q7f_test::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // server is a global, so it is reset here to keep one test's replies and recorded requests
    // from reaching the next.
    server = FakeServer{};
    q7net_setup(fake_runner, nullptr);
    app_ = std::make_unique<APP_INSTANCE>();
    std::snprintf(app_->leaderboard_get_user_key_url, MRB_URL_SIZE, "http://s/key");
    std::snprintf(app_->leaderboard_submit_url, MRB_URL_SIZE, "http://s/submit");
    std::snprintf(app_->user_name, MRB_USER_NAME_SIZE, "Ann");
    // The player's consent to uploads; the consent test clears it and expects no request at all.
    app_->upload_scores = true;
  }
  void TearDown() override {
    q7net_setup(nullptr, "");
    FrameworkTest::TearDown();
  }
  void set(const char *key, const std::string &value) {
    al_set_config_value(q7f_user_data, GAME_DATA, key, value.c_str());
  }
  const char *get(const char *key) { return al_get_config_value(q7f_user_data, GAME_DATA, key); }
  // High scores are stored in encoded form, so the tests store values made by the same function
  // the game uses, and a genuine score decodes correctly.
  static std::string encoded(int score) { return std::to_string(mrb_leaderboard_obfuscate_score(score)); }

  std::unique_ptr<APP_INSTANCE> app_;
};

TEST_F(LeaderboardGameSide, KeepsTheStoredKeyOrFetchesAndSavesANewOne) {
  EXPECT_TRUE(mrb_get_leaderboard_user_key(app_.get()));
  EXPECT_STREQ(app_->user_key, "00ff00ff00ff00ff");
  EXPECT_STREQ(get("User Key"), "00ff00ff00ff00ff");
  // Reads the file on disk, not the in-memory config, so a key kept only in memory until exit
  // would fail here.
  EXPECT_NE(q7f_test::read_file(q7f_user_data_filename).find("00ff00ff00ff00ff"), std::string::npos)
      << "the key is saved at once";
  // The key request is the configured URL with the player's name added as user_name.
  EXPECT_EQ(server.requests, std::vector<std::string>{"http://s/key?user_name=Ann"});

  server.requests.clear();
  EXPECT_TRUE(mrb_get_leaderboard_user_key(app_.get()));
  EXPECT_TRUE(server.requests.empty()) << "a stored key is used for good";
}

// A stored key of 128 characters is expected to be refused, leaving the app's key empty. Because a
// key is stored, no new one is fetched either.
TEST_F(LeaderboardGameSide, NoKeyFromAStoredKeyTooLongOrAServerWithoutOne) {
  set("User Key", std::string(128, 'k'));
  EXPECT_FALSE(mrb_get_leaderboard_user_key(app_.get()));
  EXPECT_STREQ(app_->user_key, "");
  EXPECT_TRUE(server.requests.empty()) << "no new key while one is stored";

  al_remove_config_key(q7f_user_data, GAME_DATA, "User Key");
  // A reply without a user_key field yields no key, and nothing is written to the config.
  server.key_reply = "Error: too many requests";
  EXPECT_FALSE(mrb_get_leaderboard_user_key(app_.get()));
  EXPECT_EQ(get("User Key"), nullptr);
}

TEST_F(LeaderboardGameSide, SendsNothingOfThePlayersBeforeUploadsAreAllowed) {
  app_->upload_scores = false;
  set("High Score", encoded(100));
  set("High Score Level", "4");
  set("Score Uploaded", "false");
  // With consent off, the key lookup fails before any request, the upload sends nothing and the
  // pending mark stays "false".
  EXPECT_FALSE(mrb_get_leaderboard_user_key(app_.get()));
  mrb_upload_current_high_score(app_.get());
  EXPECT_TRUE(server.requests.empty());
  EXPECT_STREQ(get("Score Uploaded"), "false");
  EXPECT_EQ(get("User Key"), nullptr);
}

TEST_F(LeaderboardGameSide, UploadsGenuineScoresAndKeepsThePendingMarkOfARefusedOne) {
  // One upload pass. normal and easy are the stored score strings, reply answers both submits, the
  // marks are the expected pending marks after the pass, and submits is the expected number of
  // requests.
  struct Case {
    const char *what;
    std::string normal, easy;
    const char *reply;
    const char *normal_mark, *easy_mark;  // null: removed
    int submits;
  };
  // One more than a genuine encoding of 50, so the stored value no longer decodes to a real score.
  const std::string bad = std::to_string(mrb_leaderboard_obfuscate_score(50) + 1);
  // Reading the cases: an accepted score loses its mark, and a refused one keeps "false". An empty
  // reply stops the pass after the normal submit, so the easy one is not tried and keeps its mark.
  // A score that fails to decode is not sent, and its mark is removed all the same.
  const Case cases[] = {
      {"both taken", encoded(100), encoded(40), "ack", nullptr, nullptr, 2},
      {"both refused by the server", encoded(100), encoded(40), "Error: score rejected", "false", "false", 2},
      {"no reply: the server is not asked again now", encoded(100), encoded(40), "", "false", "false", 1},
      {"an edited value is dropped, not sent", bad, encoded(40), "ack", nullptr, nullptr, 1},
      {"text instead of a number is dropped", "lots", "-5", "ack", nullptr, nullptr, 0},
  };
  // Every key is rewritten on each pass because the case before may have removed the marks. The
  // stored key "k1" means no key fetch happens, so every recorded request is a submit.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    server.requests.clear();
    server.submit_reply = c.reply;
    set("User Key", "k1");
    set("High Score", c.normal);
    set("High Score Level", "4");
    set("Score Uploaded", "false");
    set("High Score Easy", c.easy);
    set("High Score Level Easy", "2");
    set("Easy Score Uploaded", "false");
    mrb_upload_current_high_score(app_.get());
    EXPECT_EQ(static_cast<int>(server.requests.size()), c.submits);
    const char *normal_mark = get("Score Uploaded"), *easy_mark = get("Easy Score Uploaded");
    // A removed key reads back as null; both sides map null to "(removed)" so EXPECT_STREQ can
    // compare one absence with another.
    EXPECT_STREQ(normal_mark ? normal_mark : "(removed)", c.normal_mark ? c.normal_mark : "(removed)");
    EXPECT_STREQ(easy_mark ? easy_mark : "(removed)", c.easy_mark ? c.easy_mark : "(removed)");
  }
  set("High Score", encoded(100));
  server.requests.clear();
  server.submit_reply = "ack";
  mrb_upload_current_high_score(app_.get());
  ASSERT_FALSE(server.requests.empty());
  // The submit query carries fixed game, version, mode and mode_option fields, then the key, the
  // encoded score, and the level as extra.
  EXPECT_EQ(server.requests[0], "http://s/submit?game=marblo&version=1.0&mode=normal&mode_option=none&user_key=k1"
                                "&score=" + encoded(100) + "&extra=4");
}

// A key the server has never seen (its database was reset, or the game now
// names another server) is dropped and a new one fetched, and the pending
// best score goes up under it; the other mode's score goes too.
TEST_F(LeaderboardGameSide, AKeyTheServerDoesNotKnowIsReplacedAndTheBestScoreStillGoesUp) {
  q7f_test::TempDir folder;
  q7f_test::LeaderboardServer board_server;
  // The board starts from a new database file in an empty folder, so it knows no keys at all.
  ASSERT_TRUE(board_server.start(folder.file("board.db")));
  // No runner is passed here, so requests stop going to fake_runner and reach the started server.
  ASSERT_TRUE(q7net_setup(nullptr, (folder.path() + "/").c_str()));
  std::snprintf(app_->leaderboard_get_user_key_url, MRB_URL_SIZE, "%s",
                board_server.script("get_user_key.php").c_str());
  std::snprintf(app_->leaderboard_submit_url, MRB_URL_SIZE, "%s", board_server.script("update.php").c_str());
  // A key the new database never issued.
  const std::string stale(32, 'a');
  set("User Key", stale);
  // Both modes get a pending score at level 5, so the test shows the easy score also goes up under
  // the new key.
  for (auto [score, level, mark, value] :
       {std::tuple{"High Score", "High Score Level", "Score Uploaded", 321},
        std::tuple{"High Score Easy", "High Score Level Easy", "Easy Score Uploaded", 45}}) {
    set(score, encoded(value));
    set(level, "5");
    set(mark, "false");
  }

  // A single upload call is expected to meet the refused key, fetch and save a new one, and then
  // submit both scores.
  mrb_upload_current_high_score(app_.get());
  ASSERT_NE(get("User Key"), nullptr);
  // One side is a std::string, so this compares the text and not the pointers.
  EXPECT_NE(get("User Key"), stale);
  EXPECT_STREQ(app_->user_key, get("User Key"));
  EXPECT_NE(q7f_test::read_file(q7f_user_data_filename).find(app_->user_key), std::string::npos)
      << "the new key is saved at once";
  // Both marks are gone, which means both submits were accepted under the new key.
  EXPECT_EQ(get("Score Uploaded"), nullptr);
  EXPECT_EQ(get("Easy Score Uploaded"), nullptr);

  std::string retrieve = board_server.script("query.php");
  for (auto [mode, value] : {std::pair{"normal", 321}, std::pair{"easy", 45}}) {
    SCOPED_TRACE(mode);
    Q7NET_LEADERBOARD *board = q7net_get_leaderboard(retrieve.c_str(), "marblo", "1.0", mode, "none", 10, false);
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->entries, 1);
    EXPECT_STREQ(board->entry[0]->name, "Ann");
    // The board holds the encoded value as sent: the encoding of 321 or 45, not the raw score.
    EXPECT_EQ(board->entry[0]->score, static_cast<int>(mrb_leaderboard_obfuscate_score(value)));
    q7net_destroy_leaderboard(board);
  }
}

// Rows 0 and 4 have no name, and Ann appears twice with 300. The expected spots are indexes into
// the entries. A duplicate gives the first match (300 gives 2), and the match is case-sensitive
// ("ann" gives -1). A null row name never matches, even with its own score of 500. A null board or
// a null name gives -1.
TEST(LeaderboardSpot, FindsTheFirstRowWithTheNameAndScore) {
  Q7NET_LEADERBOARD_ENTRY rows[] = {{nullptr, 500, nullptr},
                                    {const_cast<char *>("Ann"), 400, nullptr},
                                    {const_cast<char *>("Ann"), 300, nullptr},
                                    {const_cast<char *>("Ann"), 300, nullptr},
                                    {nullptr, -1, nullptr}};
  Q7NET_LEADERBOARD_ENTRY *pointers[] = {&rows[0], &rows[1], &rows[2], &rows[3], &rows[4]};
  Q7NET_LEADERBOARD board = {pointers, 5, 4};
  struct Case {
    const char *name;
    int score, spot;
  };
  const Case cases[] = {{"Ann", 300, 2}, {"Ann", 400, 1}, {"Ann", 500, -1}, {"ann", 400, -1}, {"", 500, -1},
                        {"Ann", -1, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.score));
    EXPECT_EQ(mrb_get_leaderboard_spot(&board, c.name, c.score), c.spot);
  }
  EXPECT_EQ(mrb_get_leaderboard_spot(nullptr, "Ann", 300), -1);
  EXPECT_EQ(mrb_get_leaderboard_spot(&board, nullptr, 300), -1);
}

}  // namespace
