// Tests of animations built in code: the frame list and the frame shown at a
// tick, the bounds on bitmaps, frames and ticks, and drawing a frame through
// the bitmap calls, flips included.
#include "q7f/extras/animation.h"
#include "q7f/core/raii.h"

#include <string>
#include <vector>

#include "support/framework.h"
#include "support/images.h"

namespace {

using q7f_test::rgba;

// Transparent black, the colour every canvas is cleared to, so any drawn pixel differs from it.
constexpr uint32_t CLEAR = rgba(0, 0, 0, 0);

// A pattern with no symmetry, so that a flip or an offset shows.
ALLEGRO_COLOR pattern(int x, int y) { return al_map_rgb(40 * x, 30 * y, 200); }
// A single-colour bitmap, for tests where only coverage matters.
ALLEGRO_COLOR green(int, int) { return al_map_rgb(0, 255, 0); }

// Each test starts with a fresh empty animation, which TearDown destroys along with whatever the
// test added to it.
class Animations : public q7f_test::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    animation_ = q7f_create_animation();
    ASSERT_NE(animation_, nullptr);
  }
  void TearDown() override {
    q7f_destroy_animation(animation_);
    FrameworkTest::TearDown();
  }
  // Adds a managed w x h bitmap drawn by the procedure; its index.
  int add_bitmap(int w, int h, q7f_test::PixelProc pixel) {
    // EXPECT rather than ASSERT because this helper returns a value; a failure gives -1, which the
    // add calls then refuse.
    Q7F_BITMAP *bp = q7f_create_bitmap(w, h, -1, -1, 0);
    EXPECT_NE(bp, nullptr);
    if (!bp) return -1;
    ALLEGRO_BITMAP *source = q7f_test::make_bitmap(w, h, pixel);
    {
      Q7F_DRAWING_STATE state;
      q7f_target_bitmap_untransformed(bp->bitmap);
      // ONE, ZERO copies source pixels unchanged, alpha included, so later pixel comparisons can
      // be exact.
      al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
      al_draw_bitmap(source, 0, 0, 0);
    }
    al_destroy_bitmap(source);
    EXPECT_TRUE(q7f_animation_add_bitmap(animation_, bp));
    // Bitmaps are appended, so the new one is the last index.
    return animation_->data->bitmaps - 1;
  }
  // Width and height of -1 take the bitmap's size; z and angle are 0.
  bool add_frame(int bitmap, int ticks, float x = 0, float y = 0, int flags = 0) {
    return q7f_animation_add_frame(animation_, bitmap, x, y, 0, -1, -1, 0, ticks, flags);
  }
  Q7F_ANIMATION *animation_ = nullptr;
};

// The frame index shown at a tick, -1 for none.
int frame_at(Q7F_ANIMATION *animation, int tick) {
  Q7F_ANIMATION_FRAME *frame = q7f_animation_get_frame(animation, tick);
  // Finds the index by comparing pointers, so a null frame gives -1.
  for (int i = 0; frame && i < animation->data->frames; i++) {
    if (animation->data->frame[i] == frame) return i;
  }
  return -1;
}

// Ticks 3, 0 and 2 give the list [0, 0, 0, 2, 2]. Looping, tick 7 wraps to 7 mod 5 = 2, which is
// frame 0; played once, ticks 4 and 7 stay on the last entry, frame 2. Tick -1 gives frame 2 in
// both modes.
TEST_F(Animations, FrameListRepeatsEachFrameForItsTicks) {
  int b = add_bitmap(2, 2, green);
  ASSERT_TRUE(add_frame(b, 3));
  ASSERT_TRUE(add_frame(b, 0));
  ASSERT_TRUE(add_frame(b, 2));
  const std::vector<int> expected = {0, 0, 0, 2, 2};
  ASSERT_EQ(animation_->data->frame_list_size, 5);
  EXPECT_EQ(std::vector<int>(animation_->data->frame_list, animation_->data->frame_list + 5), expected);

  struct Case {
    int tick;
    bool once;
    int frame;
  };
  const Case cases[] = {
      {0, false, 0}, {3, false, 2}, {7, false, 0}, {7, true, 2}, {4, true, 2}, {-1, false, 2}, {-1, true, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "tick " << c.tick << (c.once ? " once" : " looping"));
    animation_->data->flags = c.once ? Q7F_ANIMATION_FLAG_ONCE : 0;
    EXPECT_EQ(frame_at(animation_, c.tick), c.frame);
  }
}

// Frames of 0 or negative ticks add nothing to the list, so an animation made only of them shows
// no frame and no bitmap.
TEST_F(Animations, NoFrameIsShownWithoutTicks) {
  EXPECT_EQ(q7f_animation_get_frame(animation_, 0), nullptr) << "no frames at all";
  int b = add_bitmap(2, 2, green);
  ASSERT_TRUE(add_frame(b, 0));
  ASSERT_TRUE(add_frame(b, -4));
  EXPECT_EQ(q7f_animation_get_frame(animation_, 5), nullptr) << "frames that never show";
  EXPECT_EQ(q7f_animation_get_bitmap(animation_, 5), nullptr);
  ASSERT_TRUE(q7f_animation_delete_frame(animation_, 1));
  // After the delete, the new frame of 2 ticks is frame 1 and the list is [1, 1], so tick 5 wraps
  // to frame 1.
  ASSERT_TRUE(add_frame(b, 2));
  EXPECT_EQ(frame_at(animation_, 5), 1);
  ASSERT_TRUE(q7f_animation_delete_frame(animation_, 1));
  EXPECT_EQ(q7f_animation_get_frame(animation_, 5), nullptr) << "the list is rebuilt after a delete";
  // Index 1 no longer exists and -1 is never valid, so both deletes are refused.
  EXPECT_FALSE(q7f_animation_delete_frame(animation_, 1));
  EXPECT_FALSE(q7f_animation_delete_frame(animation_, -1));
}

TEST_F(Animations, AddingRefusesWhatTheFileFormatCannotHold) {
  int b = add_bitmap(3, 5, green);
  struct Case {
    const char *what;
    int bitmap;
    int ticks;
    bool added;
  };
  // Index 1 is past the single bitmap. A frame of exactly Q7F_ANIMATION_MAX_TICKS fills the cycle,
  // so one more tick is refused while a frame of 0 ticks is still accepted.
  const Case cases[] = {
      {"a bitmap index past the bitmaps", 1, 1, false},
      {"a negative bitmap index", -1, 1, false},
      {"a cycle of exactly the most ticks", b, Q7F_ANIMATION_MAX_TICKS, true},
      {"one tick more", b, 1, false},
      {"a frame that never shows", b, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(add_frame(c.bitmap, c.ticks), c.added);
  }
  EXPECT_EQ(animation_->data->frames, 2);
  EXPECT_FLOAT_EQ(animation_->data->frame[0]->width, 3.0f) << "a negative width takes the bitmap's";
  EXPECT_FLOAT_EQ(animation_->data->frame[0]->height, 5.0f);

  while (animation_->data->frames < Q7F_ANIMATION_MAX_FRAMES) ASSERT_TRUE(add_frame(b, 0));
  EXPECT_FALSE(add_frame(b, 0)) << "no more than the most frames";

  while (animation_->data->bitmaps < Q7F_ANIMATION_MAX_BITMAPS) add_bitmap(1, 1, green);
  // The refused bitmap still belongs to the caller, which must free it.
  Q7F_BITMAP *extra = q7f_create_bitmap(1, 1, -1, -1, 0);
  EXPECT_FALSE(q7f_animation_add_bitmap(animation_, extra)) << "no more than the most bitmaps";
  q7f_destroy_bitmap(extra);
}

// Ticks 2, 3 and 1 make tick 0 to 1 show the green frame, 2 to 4 frame 1 and 5 frame 2; frames 1
// and 2 both sit at (1, 2).
TEST_F(Animations, DrawingShowsTheFramesBitmapPixelForPixel) {
  constexpr int W = 5, H = 4, X = 10, Y = 20;
  int plain = add_bitmap(W, H, pattern);
  int other = add_bitmap(W, H, green);
  ASSERT_TRUE(add_frame(other, 2));
  ASSERT_TRUE(add_frame(plain, 3, 1, 2));
  ASSERT_TRUE(add_frame(plain, 1, 1, 2, ALLEGRO_FLIP_HORIZONTAL));

  struct Case {
    const char *what;
    int tick;
    int flags;
    bool mirrored;
    int dx;  // where the frame lands: its place, mirrored inside the first frame's box when flipped
  };
  // Frame 2 is flipped by itself; the caller's flip undoes it. The flip
  // offset mirrors x = 1 inside the first frame's box to x = -1.
  const Case cases[] = {
      {"frame 1 as it is", 2, 0, false, 1},
      {"frame 1 flipped by the caller", 4, ALLEGRO_FLIP_HORIZONTAL, true, -1},
      {"frame 2 flipped by its own flag", 5, 0, true, -1},
      {"frame 2 with both flips", 5, ALLEGRO_FLIP_HORIZONTAL, false, 1},
  };
  ALLEGRO_BITMAP *source = q7f_test::make_bitmap(W, H, pattern);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ALLEGRO_BITMAP *canvas = al_create_bitmap(40, 40);
    {
      Q7F_DRAWING_STATE state;
      q7f_target_bitmap_untransformed(canvas);
      al_clear_to_color(al_map_rgba(0, 0, 0, 0));
      al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
      q7f_draw_animation(animation_, al_map_rgb(255, 255, 255), c.tick, X, Y, 0, c.flags);
    }
    for (int y = 0; y < H; y++) {
      for (int x = 0; x < W; x++) {
        // A mirrored frame reads its columns from the right, so canvas column x holds source
        // column W - 1 - x.
        int sx = c.mirrored ? W - 1 - x : x;
        ASSERT_EQ(q7f_test::pixel_rgba(canvas, X + c.dx + x, Y + 2 + y), q7f_test::pixel_rgba(source, sx, y))
            << "at " << x << ", " << y;
      }
    }
    // The columns just left and right of the frame must stay clear, which catches a frame landing
    // one pixel off.
    EXPECT_EQ(q7f_test::pixel_rgba(canvas, X + c.dx - 1, Y + 2), CLEAR);
    EXPECT_EQ(q7f_test::pixel_rgba(canvas, X + c.dx + W, Y + 2), CLEAR);
    al_destroy_bitmap(canvas);
  }
  al_destroy_bitmap(source);
}

// Deleting a bitmap leaves its frames in place, but they have no bitmap and every draw call skips
// them; a second delete of the same index is refused.
TEST_F(Animations, FramesWhoseBitmapWasDeletedDrawNothing) {
  int b = add_bitmap(4, 4, green);
  ASSERT_TRUE(add_frame(b, 1));
  ASSERT_TRUE(q7f_animation_delete_bitmap(animation_, b));
  EXPECT_FALSE(q7f_animation_delete_bitmap(animation_, b));
  EXPECT_NE(q7f_animation_get_frame(animation_, 0), nullptr);
  EXPECT_EQ(q7f_animation_get_bitmap(animation_, 0), nullptr);
  ALLEGRO_BITMAP *canvas = al_create_bitmap(8, 8);
  {
    Q7F_DRAWING_STATE state;
    q7f_target_bitmap_untransformed(canvas);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    q7f_draw_animation(animation_, al_map_rgb(255, 255, 255), 0, 0, 0, 0, 0);
    q7f_draw_scaled_animation(animation_, al_map_rgb(255, 255, 255), 0, 0, 0, 0, 2, 0);
    q7f_draw_rotated_animation(animation_, al_map_rgb(255, 255, 255), 0, 2, 2, 2, 2, 0, 1, 0);
  }
  EXPECT_EQ(q7f_test::pixel_rgba(canvas, 1, 1), CLEAR);
  al_destroy_bitmap(canvas);
}

TEST_F(Animations, ScaledAndRotatedDrawingCoverTheScaledFrame) {
  int b = add_bitmap(4, 4, green);
  // A 4 x 4 bitmap shown as an 8 x 8 frame, so the frame's size, not the bitmap's, drives the
  // scaling.
  ASSERT_TRUE(q7f_animation_add_frame(animation_, b, 0, 0, 0, 8, 8, 0, 1, 0));
  ALLEGRO_BITMAP *canvas = al_create_bitmap(40, 40);
  struct Case {
    const char *what;
    void (*draw)(Q7F_ANIMATION *);
    // Away from the edges, where filtering blends in the texture's border.
    int inside_x, inside_y, outside_x, outside_y;
  };
  // Scaled by 2 from (4, 4), the 8 x 8 frame covers 4 to 20, so 17 is inside and 21 outside.
  // Turned half a circle about its centre (4, 4) at (20, 20), it covers 16 to 24. Turned by 0 and
  // scaled by 2, it covers 12 to 28.
  const Case cases[] = {
      {"scaled by 2 from 4, 4", [](Q7F_ANIMATION *a) { q7f_draw_scaled_animation(a, al_map_rgb(255, 255, 255), 0, 4, 4, 0, 2, 0); },
       17, 17, 21, 21},
      {"turned half a circle about its centre",
       [](Q7F_ANIMATION *a) { q7f_draw_rotated_animation(a, al_map_rgb(255, 255, 255), 0, 4, 4, 20, 20, 0, ALLEGRO_PI, 0); },
       17, 17, 25, 25},
      {"turned and scaled by 2",
       [](Q7F_ANIMATION *a) { q7f_draw_rotated_scaled_animation(a, al_map_rgb(255, 255, 255), 0, 4, 4, 20, 20, 0, 0, 2, 0); },
       25, 25, 29, 29},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    {
      Q7F_DRAWING_STATE state;
      q7f_target_bitmap_untransformed(canvas);
      al_clear_to_color(al_map_rgba(0, 0, 0, 0));
      c.draw(animation_);
    }
    EXPECT_EQ(q7f_test::pixel_rgba(canvas, c.inside_x, c.inside_y), rgba(0, 255, 0, 255));
    EXPECT_EQ(q7f_test::pixel_rgba(canvas, c.outside_x, c.outside_y), CLEAR);
  }
  al_destroy_bitmap(canvas);
}

// A region given in the frame's units is cut from the bitmap in its own:
// a frame drawn twice the bitmap's size takes half as many bitmap pixels.
TEST_F(Animations, RegionsAreCutInTheFramesUnits) {
  constexpr int X = 10, Y = 10;
  int plain = add_bitmap(4, 4, pattern);
  int doubled = add_bitmap(4, 4, green);
  ASSERT_TRUE(add_frame(plain, 1));
  ASSERT_TRUE(q7f_animation_add_frame(animation_, doubled, 0, 0, 0, 8, 8, 0, 1, 0));
  ALLEGRO_BITMAP *canvas = al_create_bitmap(40, 40);
  // Clears the canvas and draws a region of the given tick's frame so that the region lands at X,
  // Y.
  auto draw = [&](int tick, float sx, float sy, float sw, float sh) {
    Q7F_DRAWING_STATE state;
    q7f_target_bitmap_untransformed(canvas);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    q7f_draw_scaled_rotated_animation_region(animation_, al_map_rgb(255, 255, 255), tick, sx, sy, sw, sh, 0, 0, X,
                                             Y, 0, 1, 0, 0);
  };
  // The middle 2 x 2 of the plain frame, pixel for pixel.
  draw(0, 1, 1, 2, 2);
  // The region starts at (1, 1), so canvas pixel X + x matches source pixel 1 + x; column X + 2 is
  // past the 2 x 2 region and stays clear.
  ALLEGRO_BITMAP *source = q7f_test::make_bitmap(4, 4, pattern);
  for (int y = 0; y < 2; y++) {
    for (int x = 0; x < 2; x++) {
      EXPECT_EQ(q7f_test::pixel_rgba(canvas, X + x, Y + y), q7f_test::pixel_rgba(source, 1 + x, 1 + y)) << x << ", " << y;
    }
  }
  EXPECT_EQ(q7f_test::pixel_rgba(canvas, X + 2, Y), CLEAR);
  al_destroy_bitmap(source);
  // The top-left 4 x 4 units of the doubled frame cover 4 x 4 pixels, not 8 x 8.
  draw(1, 0, 0, 4, 4);
  EXPECT_EQ(q7f_test::pixel_rgba(canvas, X + 1, Y + 1), rgba(0, 255, 0, 255));
  EXPECT_EQ(q7f_test::pixel_rgba(canvas, X + 6, Y + 6), CLEAR);
  al_destroy_bitmap(canvas);
}

// Cloning copies the bitmaps, frames, frame list and target width. Ticks 2 and 3 give a list of 5,
// so tick 3 shows frame 1.
TEST_F(Animations, ACloneOwnsCopiesOfTheBitmapsUnlessTheyAreShared) {
  int b = add_bitmap(5, 4, pattern);
  ASSERT_TRUE(add_frame(b, 2, 1, 2));
  ASSERT_TRUE(add_frame(b, 3, 0, 0, ALLEGRO_FLIP_VERTICAL));
  animation_->target_width = 7;
  Q7F_ANIMATION *clone = q7f_clone_animation(animation_);
  ASSERT_NE(clone, nullptr);
  ASSERT_EQ(clone->data->bitmaps, 1);
  EXPECT_NE(clone->data->bitmap[0], animation_->data->bitmap[0]);
  EXPECT_NE(clone->data->bitmap[0]->bitmap, animation_->data->bitmap[0]->bitmap);
  EXPECT_EQ(clone->target_width, 7);
  ASSERT_EQ(clone->data->frames, 2);
  EXPECT_EQ(clone->data->frame[1]->flags, ALLEGRO_FLIP_VERTICAL);
  EXPECT_EQ(clone->data->frame_list_size, 5);
  EXPECT_EQ(q7f_animation_get_frame(clone, 3), clone->data->frame[1]);
  // The copy draws the same pixels after the original has gone.
  q7f_destroy_animation(animation_);
  animation_ = clone;
  ALLEGRO_BITMAP *canvas = al_create_bitmap(8, 8);
  {
    Q7F_DRAWING_STATE state;
    q7f_target_bitmap_untransformed(canvas);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    q7f_draw_animation(clone, al_map_rgb(255, 255, 255), 0, 0, 0, 0, 0);
  }
  ALLEGRO_BITMAP *source = q7f_test::make_bitmap(5, 4, pattern);
  // Frame 0 sits at (1, 2), so source pixel (3, 2) lands at canvas (4, 4).
  EXPECT_EQ(q7f_test::pixel_rgba(canvas, 1 + 3, 2 + 2), q7f_test::pixel_rgba(source, 3, 2));
  al_destroy_bitmap(source);
  al_destroy_bitmap(canvas);

  // Shared data share their bitmaps: the copy frees none of them.
  clone->data->flags |= Q7F_ANIMATION_FLAG_SHARED;
  Q7F_ANIMATION *shared = q7f_clone_animation(clone);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->data->bitmap[0], clone->data->bitmap[0]);
  q7f_destroy_animation(shared);
  // The bit is cleared again so that destroying the clone in TearDown frees its bitmaps.
  clone->data->flags &= ~Q7F_ANIMATION_FLAG_SHARED;
  EXPECT_EQ(q7f_clone_animation(nullptr), nullptr);
}

}  // namespace
