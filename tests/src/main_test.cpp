// The marblo program as a player starts it, on a screen with a window
// manager: its window sizes, the close button, screenshots and the user data
// written at the first start.
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "support/framework.h"
#include "support/game_program.h"
#include "support/x11.h"

namespace fs = std::filesystem;
using namespace q7f_test;

namespace {

const bool screen_ready = start_private_screen_with_window_manager();

using Clock = std::chrono::steady_clock;

class Program : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screen_ready);
    settings_ = settings_file();
    user_data_ = user_data_file();
    fs::remove(settings_);
    fs::remove(user_data_);
  }
  std::string settings_, user_data_;
};

TEST_F(Program, TheCloseButtonEndsItAndTheSettingsAreWritten) {
  Game game({});
  EXPECT_EQ(game.close(), 0);
  std::string text = read_file(settings_);
  EXPECT_NE(text.find("window_pos_x"), std::string::npos) << text;
  EXPECT_NE(text.find("window_pos_y"), std::string::npos) << text;
}

TEST_F(Program, WithoutADisplayItEndsWithAFailureInsteadOfACrash) {
  Game game({}, false);
  int status = game.exit_status(std::chrono::seconds(60));
  EXPECT_NE(status, 0) << "launchers must see the failed start";
  EXPECT_NE(status, 128) << "a signal ended it";
  EXPECT_NE(status, -1) << "it never ended";
}

TEST_F(Program, AnImpossibleSavedDisplaySizeIsIgnoredAndForgotten) {
  for (const char *size : {"display_width=-5\ndisplay_height=-5\n", "display_width=0\ndisplay_height=600\n",
                           "display_width=100000\ndisplay_height=100000\n"}) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(write_file(settings_, std::string("[Q7F]\nforce_window=true\n") + size));
    Game game({});
    unsigned long window = game.window();
    ASSERT_NE(window, 0u) << "the game starts";
    int width = 0, height = 0;
    ASSERT_TRUE(final_window_size(window, 945, 910, &width, &height));
    EXPECT_EQ(width, 945);
    EXPECT_EQ(height, 910);
    EXPECT_EQ(game.close(), 0);
    // What is written back is the size the window really had.
    std::string text = read_file(settings_);
    EXPECT_NE(text.find("display_width=945\n"), std::string::npos) << text;
  }
}

TEST_F(Program, TheFirstStartWritesTheLeaderboardAddresses) {
  Game game({});
  EXPECT_EQ(game.close(), 0);
  std::string text = read_file(user_data_);
  for (const char *key : {"leaderboard_get_user_key_url", "leaderboard_set_user_name_url", "leaderboard_submit_url",
                          "leaderboard_retrieve_url"}) {
    EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
  }
}

TEST_F(Program, AWindowedStartSizesTheWindowToTheMonitor) {
  struct Case {
    std::vector<std::string> arguments;
    int width, height;
  };
  const Case cases[] = {{{}, 945, 910}, {{"--mobile"}, 540, 960}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.height);
    ASSERT_TRUE(write_file(settings_, "[Q7F]\nforce_window=true\n"));
    Game game(c.arguments);
    unsigned long window = game.window();
    ASSERT_NE(window, 0u);
    int width = 0, height = 0;
    ASSERT_TRUE(final_window_size(window, c.width, c.height, &width, &height));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(game.close(), 0);
  }
}

TEST_F(Program, BackquoteInTwoRunsLeavesTwoNumberedShotsInThePicturesFolder) {
  // A fresh HOME has no pictures folder and no user-dirs.dirs.
  fs::path folder = fs::path(std::getenv("HOME")) / "Pictures" / "Marblo";
  fs::remove_all(folder.parent_path());
  TempDir output_folder;
  for (int run = 0; run < 2; run++) {
    SCOPED_TRACE(run);
    std::string output = output_folder.file("output.txt");
    Game game({}, true, output);
    unsigned long window = game.window();
    ASSERT_NE(window, 0u);
    // Keys typed while the game still loads may be lost, so press again until
    // the file appears, as a player would.
    fs::path file = folder / ("screen_" + std::to_string(run) + ".png");
    for (int press = 0; press < 20 && !fs::exists(file); press++) {
      ASSERT_TRUE(run_command({"xdotool", "windowfocus", "--sync", std::to_string(window)}));
      ASSERT_TRUE(run_command({"xdotool", "key", "grave"}));
      for (int i = 0; i < 20 && !fs::exists(file); i++) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(game.close(), 0);
    EXPECT_TRUE(fs::exists(file)) << file;
    std::string printed = read_file(output);
    EXPECT_NE(printed.find(file.string()), std::string::npos) << printed;
  }
  // Nothing lands in the data folder any more.
  EXPECT_FALSE(fs::exists(fs::path(binary_dir()) / "screen_0.png"));
  fs::remove_all(folder.parent_path());
}

TEST(WindowHelpers, AWindowThatIsGoneIsNothingToReadOrClose) {
  // No client of the server has an id this high.
  constexpr unsigned long GONE = 0x7ffffffful;
  EXPECT_EQ(q7f_test::capture_window(GONE).width, 0);
  q7f_test::close_window(GONE);
  EXPECT_EQ(q7f_test::capture_window(GONE).pixels.size(), 0u) << "still running after both";
}

TEST_F(Program, HelpAndVersionAnswerWithoutADisplay) {
  struct Case {
    const char *argument, *expected;
  };
  constexpr Case cases[] = {{"--help", "--capture_demo FILE"}, {"--version", "Marblo "}};
  TempDir folder;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.argument);
    std::string output = folder.file("output.txt");
    Game game({c.argument}, false, output);
    EXPECT_EQ(game.exit_status(std::chrono::seconds(10)), 0);
    std::string text = read_file(output);
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  }
  EXPECT_FALSE(fs::exists(settings_)) << "the framework started";
}

TEST_F(Program, AnUnknownSwitchIsPointedOutAndTheGameStillStarts) {
  TempDir folder;
  std::string output = folder.file("output.txt");
  Game game({"--fulscreen"}, true, output);
  EXPECT_NE(game.window(), 0u);
  EXPECT_EQ(game.close(), 0);
  std::string text = read_file(output);
  EXPECT_NE(text.find("unknown switch \"--fulscreen\""), std::string::npos) << text;
  EXPECT_NE(text.find("marblo --help"), std::string::npos) << text;
}

// Presses the keys until the window has the size, as a player would when a
// press lands while the game is still busy starting.
bool press_until_size(unsigned long window, const char *keys, int width, int height) {
  for (int attempt = 0; attempt < 3; attempt++) {
    if (!press(window, keys)) return false;
    auto deadline = Clock::now() + std::chrono::seconds(4);
    while (Clock::now() < deadline) {
      int w = 0, h = 0;
      if (window_size(window, &w, &h) && w == width && h == height) return true;
    }
  }
  return false;
}

// The title as it holds still: the pixels that stay the same over a few
// frames (the logo, the notice, the bar), the drifting silhouettes and the
// colour changes left out.
struct StillPicture {
  WindowImage image;
  std::vector<bool> still;
};

StillPicture still_picture(unsigned long window) {
  // The title never holds still as a whole, so no steady picture is waited
  // for: a moment for a page just switched to, then a few frames.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  StillPicture picture{capture_window(window), {}};
  picture.still.assign(picture.image.pixels.size(), true);
  for (int frame = 0; frame < 6; frame++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    WindowImage next = capture_window(window);
    if (next.pixels.size() != picture.image.pixels.size()) return {};
    for (size_t i = 0; i < next.pixels.size(); i++) {
      if (next.pixels[i] != picture.image.pixels[i]) picture.still[i] = false;
    }
  }
  return picture;
}

// The share of the main page's text pixels (white in either picture and
// still in both) that match within the tolerance, and how many there were.
// The rest shows the background, whose colour keeps changing.
double share_of_still_pixels_matching(const StillPicture &a, const StillPicture &b, int tolerance, size_t *compared) {
  *compared = 0;
  if (a.image.pixels.size() != b.image.pixels.size() || a.image.pixels.empty()) return 0;
  const int width = a.image.width, height = a.image.height;
  WindowPoint top_left = virtual_to_window(width, height, 100, 80), bottom_right = virtual_to_window(width, height, 440, 390);
  size_t matching = 0;
  for (size_t i = 0; i < a.image.pixels.size(); i++) {
    int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
    if (x < top_left.x || x >= bottom_right.x || y < top_left.y || y >= bottom_right.y) continue;
    if (!a.still[i] || !b.still[i]) continue;
    uint32_t p = a.image.pixels[i], q = b.image.pixels[i];
    auto white = [](uint32_t pixel) { return (pixel & 0xE0E0E0) == 0xE0E0E0; };
    if (!white(p) && !white(q)) continue;
    ++*compared;
    bool close = true;
    for (int shift : {0, 8, 16}) {
      close = close && std::abs(static_cast<int>(p >> shift & 255) - static_cast<int>(q >> shift & 255)) <= tolerance;
    }
    if (close) matching++;
  }
  return *compared ? static_cast<double>(matching) / static_cast<double>(*compared) : 0;
}

// The window's size once it has not changed for 0.6 s, as after a burst of
// mode switches whose count the game may have merged or a resize from
// outside; false when it keeps changing.
bool settled_window_size(unsigned long window, int *width, int *height) {
  auto deadline = Clock::now() + std::chrono::seconds(10);
  auto since = Clock::now();
  int last_width = 0, last_height = 0;
  while (Clock::now() < deadline) {
    if (!window_size(window, width, height)) continue;
    if (*width != last_width || *height != last_height) {
      last_width = *width;
      last_height = *height;
      since = Clock::now();
    } else if (Clock::now() - since >= std::chrono::milliseconds(600)) {
      return true;
    }
  }
  return false;
}

// Text pixels: bright in red and green (the white and yellow letters), which
// neither the drifting silhouettes nor the changing blue behind them are.
bool text_pixel(unsigned red, unsigned green) { return red >= 0xB0 && green >= 0xB0; }

// How many pixels of the 540 x 520 virtual display's page are text in the
// window (sampled at the middle of each virtual pixel in the letterboxed
// picture) and not in the stored reference picture of the page, or the
// other way round; -1 when the reference cannot be read. Only the text is
// compared, since the background never holds still.
int text_pixels_differing_from_reference(const WindowImage &shown, const char *reference) {
  if (shown.pixels.empty() || !al_init() || !al_init_image_addon()) return -1;
  const char *source = std::getenv("MARBLO_SOURCE_DIR");
  std::string path = std::string(source ? source : ".") + "/tests/reference/" + reference + ".png";
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  std::unique_ptr<ALLEGRO_BITMAP, decltype(&al_destroy_bitmap)> expected(al_load_bitmap(path.c_str()),
                                                                          al_destroy_bitmap);
  if (!expected || al_get_bitmap_width(expected.get()) != 540 || al_get_bitmap_height(expected.get()) != 520) return -1;
  int differing = 0;
  for (int y = 0; y < 520; y++) {
    for (int x = 0; x < 540; x++) {
      unsigned char r, g, b;
      al_unmap_rgb(al_get_pixel(expected.get(), x, y), &r, &g, &b);
      WindowPoint point = virtual_to_window(shown.width, shown.height, x + 0.5f, y + 0.5f);
      bool inside = point.x >= 0 && point.y >= 0 && point.x < shown.width && point.y < shown.height;
      uint32_t pixel = inside ? shown.pixels[static_cast<size_t>(point.y) * shown.width + point.x] : 0;
      if (text_pixel(r, g) != text_pixel(pixel >> 16 & 255, pixel >> 8 & 255)) differing++;
    }
  }
  return differing;
}

// The setup's first page shows its text where its reference picture has it,
// a few frames after the window settled; the edges of the scaled letters
// may differ on 0.5 % of the virtual display.
void expect_upload_page_laid_out(unsigned long window) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int differing = text_pixels_differing_from_reference(capture_window(window), "upload_page");
  EXPECT_GE(differing, 0) << "the reference could be read";
  EXPECT_LE(differing, 540 * 520 / 200);
}

TEST_F(Program, F11AndAltEnterSwitchFullscreenAndTheNextStartKeepsTheMode) {
  ASSERT_TRUE(write_file(settings_, "[Q7F]\nforce_window=true\n"));
  {
    Game game({});
    unsigned long window = game.window();
    ASSERT_NE(window, 0u);
    int width = 0, height = 0;
    ASSERT_TRUE(final_window_size(window, 945, 910, &width, &height));
    ASSERT_EQ(width, 945);
    ASSERT_EQ(height, 910);
    // The main page, which stays while the idle title would run its credits.
    point_at_virtual(window, 270, 300, true);
    StillPicture before = still_picture(window);

    for (const char *keys : {"F11", "alt+Return"}) {
      SCOPED_TRACE(keys);
      EXPECT_TRUE(press_until_size(window, keys, 1920, 1080));
      EXPECT_TRUE(press_until_size(window, keys, 945, 910));
    }
    // After the round trip the page is drawn as before: its text matches
    // within 8 levels on 99 % of its pixels (resources reloaded, no blank or
    // stale buffer).
    StillPicture after = still_picture(window);
    size_t compared = 0;
    EXPECT_GE(share_of_still_pixels_matching(before, after, 8, &compared), 0.99);
    EXPECT_GT(compared, 2000u) << "the page's text is there to compare";

    // Quick bursts of two switches, the second pressed while the first is
    // under way, end in either mode (presses within one tick count once),
    // with the page laid out for the window's real shape, the pointer off
    // every item. Whether a burst leaves a late resize event behind depends
    // on the window manager's timing, hence several.
    point_at_virtual(window, 20, 20, false);
    for (int burst = 0; burst < 3; burst++) {
      ASSERT_TRUE(run_command({"xdotool", "windowfocus", "--sync", std::to_string(window)}));
      ASSERT_TRUE(run_command({"xdotool", "key", "--delay", "60", "F11", "F11"}));
      ASSERT_TRUE(settled_window_size(window, &width, &height));
      SCOPED_TRACE(testing::Message() << "burst " << burst << " ended at " << width << " x " << height);
      expect_upload_page_laid_out(window);
    }

    // Back in a window, the player drags it to another shape: the page is
    // laid out for it as at start-up, and a click on "No" lands.
    if (width == 1920) {
      EXPECT_TRUE(press_until_size(window, "F11", 945, 910));
    }
    ASSERT_TRUE(run_command({"xdotool", "windowsize", std::to_string(window), "1200", "640"}));
    ASSERT_TRUE(settled_window_size(window, &width, &height));
    EXPECT_EQ(width, 1200);
    EXPECT_EQ(height, 640);
    expect_upload_page_laid_out(window);
    click_virtual(window, 270, 284);
    EXPECT_TRUE(wait_for_text(user_data_, "Upload Scores=false", std::chrono::seconds(4)));

    EXPECT_TRUE(press_until_size(window, "F11", 1920, 1080));
    EXPECT_EQ(game.close(), 0);
  }
  std::string settings = read_file(settings_);
  EXPECT_EQ(setting_line(settings, "force_fullscreen"), "force_fullscreen=true") << settings;
  EXPECT_EQ(setting_line(settings, "force_window"), "force_window=false") << settings;

  for (const auto &[keys, width, height, window_wanted] :
       {std::tuple{"F11", 945, 910, "true"}, std::tuple{"", 945, 910, "true"}}) {
    SCOPED_TRACE(std::string("after ") + keys);
    // Started in the mode left: fullscreen first, then the window F11 chose.
    Game game({});
    unsigned long window = game.window();
    ASSERT_NE(window, 0u);
    int w = 0, h = 0;
    ASSERT_TRUE(keys[0] ? final_window_size(window, 1920, 1080, &w, &h) : final_window_size(window, width, height, &w, &h));
    if (keys[0]) {
      EXPECT_EQ(w, 1920);
      EXPECT_EQ(h, 1080);
      EXPECT_TRUE(press_until_size(window, keys, width, height));
    } else {
      EXPECT_EQ(w, width);
      EXPECT_EQ(h, height);
    }
    EXPECT_EQ(game.close(), 0);
    settings = read_file(settings_);
    EXPECT_EQ(setting_line(settings, "force_window"), std::string("force_window=") + window_wanted) << settings;
  }
}

TEST_F(Program, TheFirstStartRunsTheSetupWithTheMouseAndExitToOsEndsIt) {
  Game game({});
  unsigned long window = game.window();
  ASSERT_NE(window, 0u);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // The first press shows "Upload Scores?"; then "No", music "No",
  // "Normal" and the sensitivity page's "Okay" reach the main page.
  const float clicks[][2] = {{270, 300}, {270, 284}, {270, 284}, {270, 284}, {270, 332}};
  for (const auto &point : clicks) click_virtual(window, point[0], point[1]);
  std::string text = read_file(user_data_);
  for (const char *line : {"Upload Scores=false", "Music Enabled=false", "Game Mode=0", "Setup Done=true"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  click_virtual(window, 270, 60);
  EXPECT_EQ(game.exit_status(std::chrono::seconds(10)), 0);
}

}  // namespace
