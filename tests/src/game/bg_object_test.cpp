// The background silhouettes: their start and their drift.
#include <gtest/gtest.h>

#include "src/game/bg_object.h"
#include "src/main.h"
#include "support/game_fixture.h"

namespace {

// The field is 540 by 440; objects start at most 16 past its left and top edges, at depths from 0
// down to just above -320.
TEST(BackgroundObjects, StartSpreadOverTheFieldDriftingLeftAndCloser) {
  auto app = q7f_test::make_game_instance();
  mrb_setup_bg_objects(app.get());
  for (const MRB_BG_OBJECT &object : app->bg_object) {
    EXPECT_GE(object.x, -16);
    EXPECT_LT(object.x, 540);
    EXPECT_GE(object.y, -16);
    EXPECT_LT(object.y, 440);
    EXPECT_LE(object.z, 0);
    EXPECT_GT(object.z, -320);
    // Every object gets the same velocity, negative in both x and z.
    EXPECT_FLOAT_EQ(object.vx, -0.23096988f);
    EXPECT_FLOAT_EQ(object.vz, -0.095670864f);
  }
}

TEST(BackgroundObjects, ALeaverReentersAtTheRightWithItsHeight) {
  auto app = q7f_test::make_game_instance();
  mrb_setup_bg_objects(app.get());
  MRB_BG_OBJECT &object = app->bg_object[3];
  // One step at time factor 1 takes x below -16, which sends the object back to x = 540 with its y
  // unchanged.
  object.x = -15.9f;
  object.y = 123;
  mrb_bg_objects_logic(app.get(), 1.0f);
  EXPECT_FLOAT_EQ(object.x, 540);
  EXPECT_FLOAT_EQ(object.y, 123);
  EXPECT_LE(object.z, 0);
  app->bg_object[4].x = 100;
  float x = app->bg_object[4].x;
  // Away from the edges, a step moves x by the velocity times the factor: 100 - 2 × 0.23096988.
  mrb_bg_objects_logic(app.get(), 2.0f);
  EXPECT_FLOAT_EQ(app->bg_object[4].x, x - 2 * 0.23096988f);
}

}  // namespace
