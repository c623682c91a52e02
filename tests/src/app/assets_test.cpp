// Assets and stored choices: the size multiplier, the per-file fallback to
// smaller sets, the retry of the whole load one size smaller, and the
// defaults and rules of the user data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "q7f/core/display.h"
#include "q7f/q7f.h"
#include "q7f/graphics/resource.h"
#include "src/app/assets.h"
#include "src/game/leaderboard.h"
#include "src/main.h"
#include "support/framework.h"
#include "support/game_data.h"

namespace fs = std::filesystem;

namespace {

// Without a setting, the display is divided by 540x520 and the smaller ratio is taken, then
// clamped to 1..5. For example, 1920x1080 gives min(3, 2) = 2, and 5400x5200 gives 10, which is
// clamped to 5. A setting wins over the display even when it is not a number: "banana" gives 1,
// not 2.
TEST(GraphicsMultiplier, FollowsTheSettingOrTheDisplayAndIsClamped) {
  struct Case {
    const char *setting;
    int width, height;
    int multiplier;
  };
  constexpr Case cases[] = {
      {nullptr, 1920, 1080, 2},  // min(3, 2)
      {nullptr, 945, 910, 1},   {nullptr, 540, 520, 1}, {nullptr, 400, 300, 1},
      {nullptr, 5400, 5200, 5}, {"9", 540, 520, 5},     {"0", 1920, 1080, 1},
      {"3", 540, 520, 3},       {"banana", 1920, 1080, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "no setting");
    EXPECT_EQ(mrb_graphics_multiplier(c.setting, c.width, c.height, 540, 520), c.multiplier) << c.width;
  }
}

// Loading from a copy of the game's data that a test may take files from.
class Assets : public testing::Test {
 protected:
  void TearDown() override {
    // app_ exists only if start() got that far.
    if (app_) app_exit(app_.get());
    q7f_test::stop_framework();
  }
  void start(const std::string &settings = "") {
    // Settings are written before the framework starts, which is when they are read. Sound is
    // turned on, except in the test that starts without it.
    ASSERT_TRUE(q7f_test::write_settings(settings));
    ASSERT_TRUE(q7f_test::start_framework(q7f_test::WINDOWED_FLAGS | Q7F_USE_SOUND));
    app_ = std::make_unique<APP_INSTANCE>();
  }
  // The removal must succeed, so a wrong path fails the test instead of testing nothing.
  void remove(const std::string &file) { ASSERT_TRUE(data_.remove(file)) << file; }

  q7f_test::GameDataCopy data_;
  std::unique_ptr<APP_INSTANCE> app_;
};

TEST_F(Assets, EverySlotFillsAndTheSpritesShareOneAtlasPage) {
  start();
  ASSERT_TRUE(app_load_data(app_.get()));
  EXPECT_EQ(app_->graphics_size, 1);
  // Slots 7 and 26 stay empty after a full load.
  for (int slot : {0, 6, 8, 10, 16, 17, 22, 23, 24, 25, 28}) EXPECT_NE(app_->bitmap[slot], nullptr) << slot;
  EXPECT_EQ(app_->bitmap[7], nullptr);
  EXPECT_EQ(app_->bitmap[26], nullptr) << "the hands are for demos only";
  // The sprites are sub-bitmaps of one 512-pixel-wide atlas page; the cursor in slot 24 has no
  // parent page.
  ALLEGRO_BITMAP *page = al_get_parent_bitmap(app_->bitmap[0]->bitmap);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(al_get_parent_bitmap(app_->bitmap[23]->bitmap), page);
  EXPECT_EQ(al_get_bitmap_width(page), 512);
  EXPECT_EQ(al_get_parent_bitmap(app_->bitmap[24]->bitmap), nullptr) << "the cursor stays separate";
  for (int font = 0; font < MRB_MAX_FONTS; font++) EXPECT_NE(app_->font[font]->data, nullptr) << font;
  for (int sound = 0; sound < 6; sound++) EXPECT_NE(app_->sample[sound], nullptr) << sound;
}

TEST_F(Assets, AResumeWithoutAHaltKeepsOneScratchBitmap) {
  start();
  ASSERT_TRUE(app_load_data(app_.get()));
  // The resource count from before the call must be the same after, so making a new scratch bitmap
  // frees the old one.
  int resources = _q7f_resources;
  ASSERT_TRUE(mrb_create_scratch_bitmap(app_.get()));
  EXPECT_NE(app_->bitmap[MRB_IMAGE_SCRATCH], nullptr);
  EXPECT_EQ(_q7f_resources, resources) << "the old scratch bitmap is released";
}

TEST_F(Assets, TheLoadScreenTextIsCentredInAnyWindow) {
  start();
  ASSERT_TRUE(app_load_data(app_.get()));
  for (int width : {1080, 1620}) {
    SCOPED_TRACE(width);
    ASSERT_TRUE(al_resize_display(q7f_display, width, 520));
    handle_view_resize();
    // The window is resized and the views updated before drawing, so the text is placed for the
    // new width.
    _mrb_draw_load_screen(app_->font[MRB_FONT_NORMAL], al_map_rgb(0, 0, 0), "Loading resources...");
    // The white pixels of the text, across the row through its middle.
    ALLEGRO_BITMAP *screen = al_get_backbuffer(q7f_display);
    int left = width, right = -1;
    // Rows 252 to 267 straddle 260, the middle of the 520-pixel height; pixels with red of at
    // least 0.9 count as the text.
    for (int y = 252; y < 268; y++) {
      for (int x = 0; x < width; x++) {
        if (al_get_pixel(screen, x, y).r < 0.9f) continue;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    ASSERT_GE(right, 0) << "the text was drawn";
    // A few pixels of the font's own spacing; off-centre text is hundreds off.
    EXPECT_NEAR((left + right) / 2.0, width / 2.0, 8.0);
  }
}

TEST_F(Assets, AMissingFileComesFromASmallerSetAndTheRestStays) {
  start("[Game Data]\nGraphics Size Multiplier=2\n");
  // Only the red ball is missing from the 2x set.
  remove("graphics/2x/ball_red.png");
  ASSERT_TRUE(app_load_data(app_.get()));
  EXPECT_EQ(app_->graphics_size, 2);
  // The red ball falls back to the 1x set, 32 pixels wide, while the rest keeps the 2x set's 64
  // and graphics_size stays 2.
  EXPECT_EQ(q7f_get_bitmap_width(app_->bitmap[0]), 32) << "red from the 1x set";
  EXPECT_EQ(q7f_get_bitmap_width(app_->bitmap[1]), 64) << "green from the 2x set";
}

TEST_F(Assets, AMissingFontRetriesTheWholeLoadOneSizeSmaller) {
  start("[Game Data]\nGraphics Size Multiplier=3\n");
  // A font is missing rather than an image, and here the whole load is retried one size smaller
  // instead of falling back per file.
  remove("fonts/kongtext_3x.ini");
  testing::internal::CaptureStdout();
  bool loaded = app_load_data(app_.get());
  std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(app_->graphics_size, 2);
  // Only the font failure is printed; the retry at size 2 succeeds and prints nothing.
  EXPECT_EQ(printed, "Failed to load font 0!\n");
  EXPECT_EQ(q7f_get_bitmap_width(app_->bitmap[1]), 64);
}

TEST_F(Assets, LoadingFailsWhenNoSetHasAnImageOrASoundIsMissing) {
  start();
  // The load runs at size 1, where no smaller set exists to fall back to.
  remove("graphics/1x/target.png");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(app_load_data(app_.get()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to load image 23 (target.png)!\n");
  // On failure, the images already loaded are freed.
  EXPECT_EQ(app_->bitmap[0], nullptr) << "the graphics are freed";
}

TEST_F(Assets, AMissingSoundFailsTheLoadWithItsSlot) {
  start();
  // A missing sound has no fallback and fails the whole load; the message gives its slot number.
  remove("sounds/score_up.wav");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(app_load_data(app_.get()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to load sound 4!\n");
}

TEST_F(Assets, WithoutASoundDeviceTheGameLoadsSilently) {
  // Started without Q7F_USE_SOUND, the load still succeeds and every sample slot stays empty.
  ASSERT_TRUE(q7f_test::start_framework());
  app_ = std::make_unique<APP_INSTANCE>();
  ASSERT_TRUE(app_load_data(app_.get()));
  EXPECT_EQ(app_->sample[0], nullptr);
}

TEST_F(Assets, TextShapesHoldThePixelsOfEachDigit) {
  start();
  ASSERT_TRUE(create_particle_lists(app_.get()));
  for (int i = 0; i < MRB_TEXT_SHAPES; i++) {
    // Each shape holds more than 8 points and no more than the array can take.
    EXPECT_GT(app_->text_shape[i].count, 8) << i;
    EXPECT_LE(app_->text_shape[i].count, MRB_TEXT_SHAPE_POINTS) << i;
  }
  EXPECT_GT(app_->text_shape[10].count, app_->text_shape[1].count) << "\"1-Up\" is wider than \"1\"";
}

TEST_F(Assets, UserDataDefaultsAndTheServerAddressesAreWritten) {
  start();
  // Defaults come from an empty settings file and empty user data.
  app_read_config(app_.get());
  app_read_user_data(app_.get());
  EXPECT_FLOAT_EQ(app_->input.dead_zone, 0.15f);
  EXPECT_FLOAT_EQ(app_->mouse_sensitivity, 0.0f);
  EXPECT_TRUE(app_->setup_pending);
  EXPECT_STREQ(app_->user_name, "Anonymous");
  EXPECT_STREQ(app_->user_key, "");
  EXPECT_FALSE(app_->upload_scores);
  EXPECT_FALSE(app_->music_enabled);
  EXPECT_EQ(app_->game_mode, MRB_MODE_EASY);
  EXPECT_FALSE(app_->game.custom_rules);
  EXPECT_FLOAT_EQ(app_->game.speed_multiplier, 1.0f);
  EXPECT_EQ(app_->game.high_score[0], 0u);
  // The server addresses are written into the user data; the retrieve address is only written
  // there and is checked in the config.
  EXPECT_STREQ(app_->leaderboard_submit_url, MARBLO_LEADERBOARD_URL "/scripts/leaderboards/update.php");
  EXPECT_STREQ(al_get_config_value(q7f_user_data, "Game Data", "leaderboard_retrieve_url"),
               MARBLO_LEADERBOARD_URL "/scripts/leaderboards/query.php");
  EXPECT_STREQ(app_->leaderboard_get_user_key_url, MARBLO_LEADERBOARD_URL "/scripts/leaderboards/get_user_key.php");
  EXPECT_STREQ(app_->leaderboard_set_user_name_url,
               MARBLO_LEADERBOARD_URL "/scripts/leaderboards/set_user_name.php");
}

TEST_F(Assets, StoredChoicesAreReadAsWritten) {
  // The dead zone comes from the settings file's Game Data section, and the sensitivity from its
  // App Config section.
  start("[Game Data]\nController Dead Zone=0.3\n[App Config]\nMouse Sensitivity=1.50\n");
  al_set_config_value(q7f_user_data, "Game Data", "Setup Done", "TRUE");
  al_set_config_value(q7f_user_data, "Game Data", "Music Enabled", "TRUE");
  // Only "TRUE" turns a flag on, as the false upload_scores shows; "yes" does not.
  al_set_config_value(q7f_user_data, "Game Data", "Upload Scores", "yes");
  al_set_config_value(q7f_user_data, "Game Data", "Game Mode", "0");
  al_set_config_value(q7f_user_data, "Game Data", "User Name", "Marble Fan");
  // The high score is stored encoded and reads back as 4200 in the normal slot, because Game Mode
  // 0 is normal.
  al_set_config_value(q7f_user_data, "Game Data", "High Score",
                      std::to_string(mrb_leaderboard_obfuscate_score(4200)).c_str());
  al_set_config_value(q7f_user_data, "Game Data", "leaderboard_submit_url", "http://127.0.0.1:9/up");
  app_read_config(app_.get());
  app_read_user_data(app_.get());
  EXPECT_FLOAT_EQ(app_->input.dead_zone, 0.3f);
  EXPECT_FLOAT_EQ(app_->mouse_sensitivity, 1.5f);
  EXPECT_FALSE(app_->setup_pending);
  EXPECT_TRUE(app_->music_enabled);
  EXPECT_FALSE(app_->upload_scores);
  EXPECT_EQ(app_->game_mode, MRB_MODE_NORMAL);
  EXPECT_STREQ(app_->user_name, "Marble Fan");
  EXPECT_EQ(app_->game.high_score[MRB_MODE_NORMAL], 4200u);
  EXPECT_STREQ(app_->leaderboard_submit_url, "http://127.0.0.1:9/up");
}

TEST_F(Assets, AHighScoreThatFailsTheCheckReadsAsZero) {
  const unsigned stored = mrb_leaderboard_obfuscate_score(4321);
  // Each value is refused: one off from the encoded form, a plain unencoded score, zero, a
  // negative number, a word, trailing junk, and a number too large.
  const std::string cases[] = {
      std::to_string(stored + 1), "4321", "0", "-37", "banana", std::to_string(stored) + "x", "99999999999999",
  };
  start();
  for (const std::string &value : cases) {
    SCOPED_TRACE(value);
    al_set_config_value(q7f_user_data, "Game Data", "High Score", value.c_str());
    app_read_user_data(app_.get());
    EXPECT_EQ(app_->game.high_score[MRB_MODE_NORMAL], 0u);
  }
}

TEST_F(Assets, CustomRulesTurnOnAsTheirKeysSay) {
  struct Case {
    const char *key, *value;
    bool custom;
  };
  // Setting speed_multiplier or start_lives to any value turns custom rules on, even "1.0", "0" or
  // "x". For start_level, "0" does not, but "3" does.
  constexpr Case cases[] = {
      {"speed_multiplier", "1.0", true}, {"start_level", "0", false}, {"start_level", "3", true},
      {"start_lives", "0", true},        {"start_lives", "x", true},
  };
  start();
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    for (const char *key : {"speed_multiplier", "start_level", "start_lives"}) {
      // The three keys are cleared each time, so only the key of the case is present.
      al_remove_config_key(q7f_user_data, "Game Data", key);
    }
    al_set_config_value(q7f_user_data, "Game Data", c.key, c.value);
    app_read_user_data(app_.get());
    EXPECT_EQ(app_->game.custom_rules, c.custom);
  }
  // The last case left start_lives at "x".
  EXPECT_EQ(app_->game.start_lives, 0) << "non-numbers read as 0";

  // Junk in a rule gives the rule's default, never a frozen or negative game.
  al_set_config_value(q7f_user_data, "Game Data", "speed_multiplier", "fast");
  // An unknown mode falls back to easy.
  al_set_config_value(q7f_user_data, "Game Data", "Game Mode", "hard");
  app_read_user_data(app_.get());
  EXPECT_FLOAT_EQ(app_->game.speed_multiplier, 1.0f);
  EXPECT_EQ(app_->game_mode, MRB_MODE_EASY);
}

}  // namespace
