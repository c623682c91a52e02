// The public web page: a hostile name shows as text in a real browser
// (headless Chromium) and never becomes markup; a screenshot of the page is
// kept in the build folder for a person to look at.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <httplib.h>

#include <filesystem>
#include <string>

#include "server/page.h"
#include "common/score_encoding.h"
#include "support/leaderboard_server.h"

namespace {

using q7f_test::LeaderboardServer;
using q7f_test::TempDir;

constexpr const char *HOSTILE_NAME = "<img src=x onerror=alert(1)>&";
constexpr const char *HOSTILE_NAME_QUERY = "%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E%26";

TEST(PageEscaping, EscapesEveryCharacterThatMeansSomethingInHtml) {
  EXPECT_EQ(html_escape("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  EXPECT_EQ(html_escape("Zo\xc3\xab 42"), "Zo\xc3\xab 42");
}

// Runs headless Chromium on a URL with one action (--dump-dom, --screenshot);
// what it prints goes to `output`. It runs as root only without its sandbox;
// the page is our own.
int run_chromium(const TempDir &folder, const std::string &url, const std::string &action,
                 const std::string &output = "") {
  std::vector<std::string> argv = {"chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                   "--user-data-dir=" + folder.file("chromium-profile"), "--window-size=900,700",
                                   action, url};
  return q7f_test::run_program(argv, output);
}

TEST(LeaderboardPage, ShowsAHostileNameAsTextInABrowser) {
  TempDir folder;
  LeaderboardServer server;
  ASSERT_TRUE(server.start(folder.file("board.db")));
  httplib::Client client("127.0.0.1", server.port());
  auto key_reply = client.Get(std::string("/scripts/leaderboards/get_user_key.php?user_name=") + HOSTILE_NAME_QUERY);
  ASSERT_TRUE(key_reply);
  std::size_t at = key_reply->body.find(" user_key: ");
  ASSERT_NE(at, std::string::npos);
  std::string key = key_reply->body.substr(at + 11, 32);
  std::string score = std::to_string(mrb_leaderboard_obfuscate_score(1234));
  auto submitted = client.Get("/scripts/leaderboards/update.php?game=marblo&version=1.0&mode=normal&mode_option=none"
                              "&user_key=" + key + "&score=" + score + "&extra=7");
  ASSERT_TRUE(submitted);
  ASSERT_EQ(submitted->body, "ack");

  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"), "default-src 'none'; style-src 'unsafe-inline'");

  ASSERT_EQ(run_chromium(folder, server.address() + "/", "--dump-dom", folder.file("dom.html")), 0);
  std::string dom = q7f_test::read_file(folder.file("dom.html"));
  EXPECT_NE(dom.find("<td>&lt;img src=x onerror=alert(1)&gt;&amp;</td>"), std::string::npos) << dom;
  EXPECT_EQ(dom.find("<img"), std::string::npos) << "the name became an element";
  EXPECT_NE(dom.find(">1234<"), std::string::npos) << "scores are shown decoded";

  const char *binary = std::getenv("MARBLO_BINARY_DIR");
  std::string shots = std::string(binary ? binary : ".") + "/test-output";
  std::filesystem::create_directories(shots);
  std::string shot = shots + "/leaderboard_page.png";
  std::filesystem::remove(shot);
  EXPECT_EQ(run_chromium(folder, server.address() + "/", "--screenshot=" + shot), 0);

  // The screenshot is a real picture of the page: its blue background.
  ASSERT_TRUE(al_init() && al_init_image_addon());
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  ALLEGRO_BITMAP *picture = al_load_bitmap(shot.c_str());
  ASSERT_NE(picture, nullptr) << shot;
  unsigned char r, g, b;
  al_unmap_rgb(al_get_pixel(picture, 5, 690), &r, &g, &b);
  EXPECT_EQ(r, 47);
  EXPECT_EQ(g, 151);
  EXPECT_EQ(b, 218);
  al_destroy_bitmap(picture);
  al_shutdown_image_addon();
  al_uninstall_system();
}

}  // namespace
