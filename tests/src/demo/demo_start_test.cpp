// The start a capture returns to before each pass: a played demo run twice
// from the kept start goes exactly the same way, although the first run
// changed the player's best score, the screen and the input state, and what
// the program owns survives the return.
#include "src/demo/demo_start.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "q7f/graphics/bitmap.h"
#include "q7f/q7f.h"
#include "src/demo/demo.h"
#include "src/main.h"
#include "support/demo_script.h"
#include "support/framework.h"
#include "support/game_app.h"

namespace {

using q7f_test::RunMoment;

// One pass of a capture over the demo, as the capture module runs it: the
// start hook, then logic ticks until the demo ends.
struct Pass {
  std::vector<RunMoment> moments;
  std::string best_at_start;
};
Pass run_pass(APP_INSTANCE *app) {
  Pass pass;
  if (!app_avc_init_proc(app)) return pass;
  const char *best = al_get_config_value(q7f_user_data, "Game Data", "High Score");
  pass.best_at_start = best ? best : "";
  while (app_avc_logic_proc(app)) pass.moments.push_back(q7f_test::run_moment(app));
  return pass;
}

class DemoStart : public testing::Test {
 protected:
  void TearDown() override { mrb_forget_demo_start(); }
  // A recorded game, then the game started again to play it.
  bool start(int max_ticks) {
    std::string demo = files_.file("d.dem");
    recorded_ = q7f_test::record_scripted_game(demo, max_ticks);
    return !recorded_.empty() && game_.start(q7f_test::DEMO_USER_DATA, "", false, {"--play_demo", demo});
  }
  std::vector<RunMoment> recorded_;
  q7f_test::TempDir files_;
  q7f_test::GameApp game_;
};

TEST_F(DemoStart, EveryPassFromTheKeptStartGoesTheSameWay) {
  ASSERT_TRUE(start(6000));
  APP_INSTANCE *app = game_.app();
  ASSERT_TRUE(mrb_remember_demo_start(app));
  Pass first = run_pass(app), second = run_pass(app);
  ASSERT_EQ(first.moments.size(), recorded_.size());
  // The game must raise the best score while it is played (a demo's game
  // leaves the stored best as it was once it ends), or the best score and
  // the screens that the first pass changes are not put to the test.
  EXPECT_EQ(first.moments.back().state, MRB_STATE_MENUS);
  EXPECT_TRUE(std::ranges::any_of(first.moments, [](const RunMoment &m) { return m.high_score > 0; }))
      << first.moments.back();
  EXPECT_EQ(second.best_at_start, first.best_at_start);
  ASSERT_EQ(second.moments.size(), first.moments.size());
  for (size_t i = 0; i < first.moments.size(); i++) {
    ASSERT_EQ(second.moments[i], first.moments[i]) << "tick " << i;
  }
}

TEST_F(DemoStart, WhatTheProgramOwnsIsKeptAndAnotherInstanceIsLeftAlone) {
  ASSERT_TRUE(start(10));
  APP_INSTANCE *app = game_.app();
  ASSERT_TRUE(mrb_remember_demo_start(app));
  // A slot reloaded after the start was kept: the old image is gone.
  Q7F_BITMAP *reloaded = q7f_create_bitmap(8, 8, 8, 8, 0);
  ASSERT_NE(reloaded, nullptr);
  q7f_destroy_bitmap(app->bitmap[MRB_IMAGE_HAND]);
  app->bitmap[MRB_IMAGE_HAND] = reloaded;
  // The controller in use and the demo's own state go on across runs.
  const MRB_INPUT_DEVICES devices = app->input;
  app->input.joystick_number = devices.joystick_number + 1;
  app->demo_seed += 1;
  app->state = MRB_STATE_PRIVACY;
  al_set_config_value(q7f_user_data, "Game Data", "High Score", "777");
  al_set_config_value(q7f_config, "App Config", "Mouse Sensitivity", "0.5");

  auto other = std::make_unique<APP_INSTANCE>(*app);
  mrb_restore_demo_start(other.get());
  EXPECT_EQ(other->state, MRB_STATE_PRIVACY);

  mrb_restore_demo_start(app);
  EXPECT_EQ(app->bitmap[MRB_IMAGE_HAND], reloaded);
  EXPECT_EQ(app->input.joystick_number, devices.joystick_number + 1);
  EXPECT_EQ(app->input.handler, devices.handler);
  EXPECT_EQ(app->demo_seed, other->demo_seed);
  app->input.joystick_number = devices.joystick_number;
  EXPECT_EQ(app->state, MRB_STATE_MENUS);
  EXPECT_EQ(al_get_config_value(q7f_user_data, "Game Data", "High Score"), nullptr);
  EXPECT_EQ(al_get_config_value(q7f_config, "App Config", "Mouse Sensitivity"), nullptr);
  EXPECT_TRUE(mrb_demo_start_kept());
  mrb_forget_demo_start();
  app->state = MRB_STATE_PRIVACY;
  mrb_restore_demo_start(app);
  EXPECT_EQ(app->state, MRB_STATE_PRIVACY);
}

}  // namespace
