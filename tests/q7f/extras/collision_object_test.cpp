// Collision objects: their side points, moves, the checks between two
// objects and their file format.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <memory>
#include <string>
#include <vector>

#include "q7f/extras/collision.h"
#include "support/format_files.h"

namespace {

using q7f_test::Bytes;

// Lets unique_ptr free objects through q7f_destroy_collision_object, so a failed ASSERT that
// leaves a test early still releases them.
struct ObjectDeleter {
  void operator()(Q7F_COLLISION_OBJECT *object) const { q7f_destroy_collision_object(object); }
};
using ObjectPtr = std::unique_ptr<Q7F_COLLISION_OBJECT, ObjectDeleter>;

class CollisionObject : public testing::Test {
 protected:
  // Starts Allegro once before the suite's first test, ahead of any object creation or file call.
  static void SetUpTestSuite() { al_init(); }
};

// Collects the x of the first `points` entries, so comparing two vectors checks the count and the
// order together.
std::vector<float> xs(const Q7F_COLLISION_POINT_LIST &list) {
  std::vector<float> values;
  for (int i = 0; i < list.points; i++) values.push_back(list.point[i].x);
  return values;
}

TEST_F(CollisionObject, SidePointsFollowTheSpacingUpToTheLastPixel) {
  struct Case {
    float w;
    int spacing;
    std::vector<float> top_x;
  };
  // Each list starts at the centre, w / 2, then runs from 0 in steps of spacing and ends on the
  // last pixel, w - 1. With w 32 and spacing 8 that is 16, then 0, 8, 16, 24, then 31. A zero or
  // negative width still gives the centre and the last pixel: 0 and -1, or -2 and -5.
  const Case cases[] = {
      {32, 32, {16, 0, 31}},
      {32, 8, {16, 0, 8, 16, 24, 31}},
      {0, 8, {0, -1}},
      {-4, 8, {-2, -5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "w " << c.w << " spacing " << c.spacing);
    // Both spacings are 8 and the flags are 5. The horizontal spacing is the case's own.
    ObjectPtr o(q7f_create_collision_object(0, 0, c.w, 16, c.spacing, 8, 5));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(xs(o->top), c.top_x);
    EXPECT_EQ(xs(o->bottom), c.top_x);
    // The bottom side lies on the last pixel row, h - 1 = 15.
    EXPECT_EQ(o->bottom.point[1].y, 15);
    EXPECT_EQ(o->flags, 5);
  }
  // Side points include the object's position. At (4, 2) with height 16 and spacing 8, the left
  // side holds the centre 2 + 8 = 10, then 2, 10 and the last pixel 2 + 15 = 17: four points. The
  // right side sits at x 4 + 31 = 35.
  ObjectPtr o(q7f_create_collision_object(4, 2, 32, 16, 32, 8, 0));
  EXPECT_EQ(o->left.points, 4);
  EXPECT_FLOAT_EQ(o->left.point[0].y, 10);
  EXPECT_FLOAT_EQ(o->right.point[0].x, 35);
  EXPECT_FLOAT_EQ(o->right.point[3].y, 17);
}

TEST_F(CollisionObject, LongSidesStopAt32PointsAndBadSpacingsFail) {
  // With a width of 10000 and a huge height at spacing 1, both lists are cut to the maximum. The
  // final slot still holds the last pixel, 9999, rather than the next step of the spacing.
  ObjectPtr o(q7f_create_collision_object(0, 0, 10000, 1e30f, 1, 1, 0));
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->top.points, Q7F_MAX_COLLISION_POINTS);
  EXPECT_FLOAT_EQ(o->top.point[Q7F_MAX_COLLISION_POINTS - 1].x, 9999);
  EXPECT_EQ(o->left.points, Q7F_MAX_COLLISION_POINTS);
  // A spacing below 1 on either axis is refused. Create returns null and recreate returns false.
  for (int spacing : {0, -3}) {
    EXPECT_EQ(q7f_create_collision_object(0, 0, 16, 16, spacing, 8, 0), nullptr);
    EXPECT_EQ(q7f_create_collision_object(0, 0, 16, 16, 8, spacing, 0), nullptr);
    EXPECT_FALSE(q7f_recreate_collision_object(o.get(), 0, 0, 16, 16, spacing, 8, 0));
  }
}

TEST_F(CollisionObject, MovesRecordTheOldPositionAndTheMotion) {
  ObjectPtr o(q7f_create_collision_object(0, 0, 16, 16, 8, 8, 0));
  q7f_move_collision_object_xy(o.get(), 10, -4);
  // Moving along x alone records old_x 10 and vx 7 - 10 = -3. It leaves old_y and vy as the
  // earlier xy move set them: 0 and -4.
  q7f_move_collision_object_x(o.get(), 7);
  EXPECT_FLOAT_EQ(o->old_x, 10);
  EXPECT_FLOAT_EQ(o->vx, -3);
  EXPECT_FLOAT_EQ(o->old_y, 0);
  EXPECT_FLOAT_EQ(o->vy, -4);
  // Edges are inclusive pixels. The right edge is 7 + 15 = 22, the top -4 and the bottom -4 + 15 =
  // 11, whatever the getters' names say.
  EXPECT_FLOAT_EQ(q7f_get_collision_object_left_x(o.get()), 7);
  EXPECT_FLOAT_EQ(q7f_get_collision_object_right_x(o.get()), 22);
  EXPECT_FLOAT_EQ(q7f_get_collision_object_top_x(o.get()), -4);
  EXPECT_FLOAT_EQ(q7f_get_collision_object_bottom_x(o.get()), 11);
}

TEST_F(CollisionObject, TwoObjectsMeetAtTouchingEdgesAndArePlacedApart) {
  struct Case {
    const char *name;
    float ax, ay, bx, by;  // a 16 x 16 moved to (ax, ay) from the origin; b 16 x 16 at (bx, by)
    bool hit;
    float x, y;  // where the collision calls put a
  };
  // Objects meet when they share a pixel: a at 15 covers 15 .. 30 and b starts at 30. The getters
  // place a against b's near side in the direction a moved, whether or not they meet. Moving right
  // to b at 30 gives 30 - 16 = 14, and moving left to b at -30 gives -30 + 16 = -14. On an axis
  // with no motion, a keeps its coordinate 0.
  constexpr Case cases[] = {
      {"apart on the right", 10, 0, 30, 0, false, 14, 0},
      {"touching on the right", 15, 0, 30, 0, true, 14, 0},
      {"overlapping from the right", -20, 0, -30, 0, true, -14, 0},
      {"overlapping from above", 0, 10, 0, 20, true, 0, 4},
      {"overlapping from below", 0, -10, 0, -20, true, 0, -4},
      {"touching at a corner", 15, 15, 30, 30, true, 14, 14},
      {"apart below", 0, 5, 0, 30, false, 0, 14},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ObjectPtr a(q7f_create_collision_object(0, 0, 16, 16, 8, 8, 0));
    ObjectPtr b(q7f_create_collision_object(0, 0, 16, 16, 8, 8, 0));
    // b is placed by assigning x and y, without a move call.
    b->x = c.bx;
    b->y = c.by;
    q7f_move_collision_object_xy(a.get(), c.ax, c.ay);
    // The check is asked both ways round, so it must not depend on which object moved.
    EXPECT_EQ(q7f_check_object_collision(a.get(), b.get()), c.hit);
    EXPECT_EQ(q7f_check_object_collision(b.get(), a.get()), c.hit);
    EXPECT_FLOAT_EQ(q7f_get_object_collision_x(a.get(), b.get()), c.x);
    EXPECT_FLOAT_EQ(q7f_get_object_collision_y(a.get(), b.get()), c.y);
  }
}

TEST_F(CollisionObject, SavedObjectsKeepTheirLastPixelAndLoadBackByteForByte) {
  ObjectPtr o(q7f_create_collision_object(2, 3, 20, 30, 8, 8, 6));
  Bytes saved = q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_collision_object_f(o.get(), f); });
  using q7f_test::text_float;
  // The size is written as its last pixel, w - 1 = 19 and h - 1 = 29, after x and y as text. The
  // flags follow as a 32-bit little-endian word.
  EXPECT_EQ(saved, q7f_test::header("Q7F_COBJECT") + text_float("2.000000") + text_float("3.000000") +
                       text_float("19.000000") + text_float("29.000000") + q7f_test::le32(6));
  ALLEGRO_FILE *file = q7f_test::open_bytes(saved);
  // The file holds no spacings, so the loader is given them again. Equal top points show that 19
  // was read back as a width of 20.
  ObjectPtr loaded(q7f_load_collision_object_f(file, 8, 8));
  al_fclose(file);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(xs(loaded->top), xs(o->top));
  Bytes again = q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_collision_object_f(loaded.get(), f); });
  EXPECT_EQ(again, saved);
  // Writes to this file fail, and the save must report that.
  ALLEGRO_FILE *full = q7f_test::open_full_file();
  EXPECT_FALSE(q7f_save_collision_object_f(o.get(), full));
  al_fclose(full);
  EXPECT_EQ(q7f_load_collision_object("/nonexistent/object", 8, 8), nullptr);
}

TEST_F(CollisionObject, ObjectsKeepTheirSizeThroughRepeatedSaves) {
  using q7f_test::text_float;
  struct Case {
    const char *x, *w;
  };
  // Far positions, sizes past float's whole-number range, and fractions for
  // which adding 1 to the size and taking it away again in float rounded
  // twice and moved the size by a step on every save.
  const Case cases[] = {{"100000000.000000", "5.000000"},  {"1328.000000", "420750368.000000"},
                        {"-0.133264", "15.750860"},        {"0.614911", "15.772352"},
                        {"0.090586", "3.918553"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.x) + " + " + c.w);
    Bytes file_bytes = q7f_test::header("Q7F_COBJECT") + text_float(c.x) + text_float("7.000000") + text_float(c.w) +
                       text_float(c.w) + q7f_test::le32(0);
    Bytes first, second;
    // The first pass loads the hand-built bytes and the second loads what the first saved.
    // Comparing the two saves, not the input, shows that the size stops moving from the first save
    // on.
    for (Bytes *saved : {&first, &second}) {
      ALLEGRO_FILE *file = q7f_test::open_bytes(saved == &first ? file_bytes : first);
      ObjectPtr o(q7f_load_collision_object_f(file, 8, 8));
      al_fclose(file);
      ASSERT_NE(o, nullptr);
      *saved = q7f_test::saved_bytes([&](ALLEGRO_FILE *f) { return q7f_save_collision_object_f(o.get(), f); });
    }
    EXPECT_EQ(second, first);
  }
}

TEST_F(CollisionObject, HostileFilesAreRefused) {
  using q7f_test::header;
  using q7f_test::text_float;
  const Bytes numbers = text_float("1") + text_float("2") + text_float("15") + text_float("15");
  struct Case {
    const char *name;
    Bytes bytes;
    int spacing;
    float default_width;  // 0: refused
  };
  // A default_width of 0 marks a file the loader must refuse. A well-formed file loaded with
  // spacing 0 is refused too. A header of another version alone yields an object of width 32
  // instead.
  const Case cases[] = {
      {"empty", "", 8, 0},
      {"other format", header("Q7F_CTILEMAP") + numbers + q7f_test::le32(0), 8, 0},
      {"header without a zero byte", Bytes(40, 'Q'), 8, 0},
      {"cut short", header("Q7F_COBJECT") + numbers, 8, 0},
      {"not a number", header("Q7F_COBJECT") + text_float("nan") + text_float("2") + text_float("15") +
                           text_float("15") + q7f_test::le32(0), 8, 0},
      {"too large a number", header("Q7F_COBJECT") + text_float("1e300") + text_float("2") + text_float("15") +
                                 text_float("15") + q7f_test::le32(0), 8, 0},
      {"spacing below 1", header("Q7F_COBJECT") + numbers + q7f_test::le32(0), 0, 0},
      {"other version", header("Q7F_COBJECT", 3), 8, 32},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ALLEGRO_FILE *file = q7f_test::open_bytes(c.bytes);
    // The same spacing is used for both axes.
    ObjectPtr o(q7f_load_collision_object_f(file, c.spacing, c.spacing));
    al_fclose(file);
    if (c.default_width == 0) {
      EXPECT_EQ(o, nullptr);
    } else {
      ASSERT_NE(o, nullptr);
      // The right side's x minus the left side's x is w - 1, so 31 for width 32.
      EXPECT_FLOAT_EQ(o->right.point[0].x - o->left.point[0].x, c.default_width - 1);
    }
  }
}

}  // namespace
