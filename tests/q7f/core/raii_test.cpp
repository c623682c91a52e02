// The owners and scoped guards: each releases what it took at the end of its
// scope, on every way out, and leaves a null handle alone.
#include "q7f/core/raii.h"

#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <utility>

#include "support/framework.h"

namespace {

// Counts calls to count_destroy across the test; it is reset at the start of the test because it
// lives at file scope.
int destroyed = 0;
void count_destroy(int *value) {
  destroyed++;
  delete value;
}

// Only one of the three owners ever holds a pointer, so leaving the scope must call the deleter
// exactly once: the empty owner and the moved-from owner must not call it.
TEST(Raii, OwnersReleaseOnceAndNeverANullPointer) {
  destroyed = 0;
  {
    Q7fOwner<int, count_destroy> owned(new int(7));
    Q7fOwner<int, count_destroy> none;
    // The move hands the pointer to moved. If owned still held it, the int would be deleted twice
    // and the count would read 2.
    Q7fOwner<int, count_destroy> moved(std::move(owned));
    EXPECT_EQ(*moved, 7);
  }
  EXPECT_EQ(destroyed, 1);
}

class RaiiWithAllegro : public testing::Test {
 protected:
  // Every test of this fixture creates timers, mutexes, threads or bitmaps, and each of these
  // needs the Allegro system installed first.
  void SetUp() override { ASSERT_TRUE(al_init()); }
};

TEST_F(RaiiWithAllegro, TimerPauseStopsForTheScopeOnly) {
  ALLEGRO_TIMER *timer = al_create_timer(1.0 / 60);
  ASSERT_NE(timer, nullptr);
  al_start_timer(timer);
  // Both ways out of the guard's scope are tried: the destructor has to restart the timer on an
  // early return as well as at the closing brace.
  for (bool early_return : {false, true}) {
    SCOPED_TRACE(early_return ? "left by an early return" : "left at the end");
    // The lambda gives the guard its own scope, which the early return can then leave.
    [&] {
      Q7fTimerPause pause(timer);
      EXPECT_FALSE(al_get_timer_started(timer));
      if (early_return) return;
      EXPECT_FALSE(al_get_timer_started(timer));
    }();
    // The timer was running before the guard, so it must run again after each pass. That also
    // means the second pass starts from a running timer.
    EXPECT_TRUE(al_get_timer_started(timer));
  }
  { Q7fTimerPause none(nullptr); }  // no timer yet: nothing to stop
  al_destroy_timer(timer);
}

TEST_F(RaiiWithAllegro, MutexLockReleasesForOtherThreads) {
  ALLEGRO_MUTEX *mutex = al_create_mutex();
  ASSERT_NE(mutex, nullptr);
  struct Shared {
    ALLEGRO_MUTEX *mutex;
    bool taken = false;
  } shared{mutex};
  { Q7fMutexLock lock(mutex); }
  // Another thread gets the mutex only if the guard let it go.
  ALLEGRO_THREAD *thread = al_create_thread(
      [](ALLEGRO_THREAD *, void *data) -> void * {
        auto *s = static_cast<Shared *>(data);
        // If the guard in the test body had kept the mutex, this lock would never be taken and the
        // join below would not return.
        Q7fMutexLock lock(s->mutex);
        s->taken = true;
        return nullptr;
      },
      &shared);
  ASSERT_NE(thread, nullptr);
  al_start_thread(thread);
  // Joining before reading shared.taken makes sure the thread's write has finished.
  al_join_thread(thread, nullptr);
  al_destroy_thread(thread);
  EXPECT_TRUE(shared.taken);
  { Q7fMutexLock none(nullptr); }
  al_destroy_mutex(mutex);
}

TEST_F(RaiiWithAllegro, SavedStatePutsBackTargetAndTransform) {
  ALLEGRO_BITMAP *first = al_create_bitmap(4, 4);
  ALLEGRO_BITMAP *second = al_create_bitmap(4, 4);
  ASSERT_TRUE(first && second);
  al_set_target_bitmap(first);
  ALLEGRO_TRANSFORM moved;
  al_identity_transform(&moved);
  al_translate_transform(&moved, 3, 5);
  al_use_transform(&moved);
  {
    // The saved state is taken while first is the target and the translated transform is in use.
    // The switch to second and to the identity transform inside the scope must be undone at its
    // end.
    Q7F_DRAWING_STATE state;
    al_set_target_bitmap(second);
    ALLEGRO_TRANSFORM identity;
    al_identity_transform(&identity);
    al_use_transform(&identity);
  }
  EXPECT_EQ(al_get_target_bitmap(), first);
  // In Allegro's transform layout, m[3][0] and m[3][1] hold the translation, so 3 and 5 show that
  // the translated transform came back.
  EXPECT_FLOAT_EQ(al_get_current_transform()->m[3][0], 3);
  EXPECT_FLOAT_EQ(al_get_current_transform()->m[3][1], 5);
  {
    Q7F_UNPRESERVED_BITMAPS unpreserved;
    EXPECT_TRUE(al_get_new_bitmap_flags() & ALLEGRO_NO_PRESERVE_TEXTURE);
  }
  EXPECT_FALSE(al_get_new_bitmap_flags() & ALLEGRO_NO_PRESERVE_TEXTURE);
  // The target is unset before the bitmaps are destroyed, so no destroyed bitmap stays the target.
  al_set_target_bitmap(nullptr);
  al_destroy_bitmap(second);
  al_destroy_bitmap(first);
}

// Holding lives on the display, so this one needs the framework running.
class RaiiWithDisplay : public q7f_test::FrameworkTest {};

// All four pairs of the held state before and inside the scope are tried, so the guard must
// restore what the caller had, not simply turn holding off.
TEST_F(RaiiWithDisplay, BitmapHoldPutsBackWhatTheCallerHad) {
  for (bool before : {false, true}) {
    for (bool hold : {false, true}) {
      SCOPED_TRACE(testing::Message() << "held before: " << before << ", in the scope: " << hold);
      al_hold_bitmap_drawing(before);
      {
        Q7fBitmapHold scoped(hold);
        EXPECT_EQ(al_is_bitmap_drawing_held(), hold);
      }
      EXPECT_EQ(al_is_bitmap_drawing_held(), before);
    }
  }
  // Holding is left off for later tests, whatever the last case set.
  al_hold_bitmap_drawing(false);
}

}  // namespace
