// Owners and scoped guards for Allegro's and the library's handles and
// state, so that every early return releases what was taken: owned pointers
// (files, configurations, bitmaps and the library's own objects), mutex
// locks, saved drawing state and the logic timer's pause around a blocking
// call. The game uses the same ones.
#pragma once

#include <allegro5/allegro.h>

#include <memory>

// Calls destroy on a pointer that is not null.
template <auto destroy>
struct Q7fDestroyer {
  template <typename T>
  void operator()(T *p) const {
    destroy(p);
  }
};
// A pointer owned until destroy releases it: Q7fOwner<ALLEGRO_BITMAP, al_destroy_bitmap>.
template <typename T, auto destroy>
using Q7fOwner = std::unique_ptr<T, Q7fDestroyer<destroy>>;

using Q7fFilePtr = Q7fOwner<ALLEGRO_FILE, al_fclose>;
using Q7fConfigPtr = Q7fOwner<ALLEGRO_CONFIG, al_destroy_config>;

// Takes a handle for the scope: acquire at the start, release at the end; a
// null handle (not made yet, or gone) is left alone.
template <typename T, auto acquire, auto release>
class Q7fScoped {
 public:
  explicit Q7fScoped(T *handle) : handle_(handle) {
    if (handle_) acquire(handle_);
  }
  ~Q7fScoped() {
    if (handle_) release(handle_);
  }
  Q7fScoped(const Q7fScoped &) = delete;
  Q7fScoped &operator=(const Q7fScoped &) = delete;

 private:
  T *handle_;
};

// Holds a mutex for the scope.
using Q7fMutexLock = Q7fScoped<ALLEGRO_MUTEX, al_lock_mutex, al_unlock_mutex>;
// Stops a timer for the scope of a blocking call, so that the ticks that
// would pass meanwhile do not pile up, and lets it run on afterwards.
using Q7fTimerPause = Q7fScoped<ALLEGRO_TIMER, al_stop_timer, al_resume_timer>;

// Saves the parts of Allegro's per-thread state named by what (the
// ALLEGRO_STATE_* flags: target bitmap, transform, new-bitmap parameters,
// blender) and puts them back at the end of the scope.
class Q7fSavedState {
 public:
  explicit Q7fSavedState(int what) { al_store_state(&state_, what); }
  ~Q7fSavedState() { al_restore_state(&state_); }
  Q7fSavedState(const Q7fSavedState &) = delete;
  Q7fSavedState &operator=(const Q7fSavedState &) = delete;

 private:
  ALLEGRO_STATE state_;
};

// Holds or releases Allegro's deferred bitmap drawing for the scope and
// puts back what the caller had: held, a batch of draws goes out at once;
// released, drawing into other bitmaps is not mixed into the caller's batch.
class Q7fBitmapHold {
 public:
  explicit Q7fBitmapHold(bool hold) : was_held_(al_is_bitmap_drawing_held()) {
    if (hold != was_held_) al_hold_bitmap_drawing(hold);
  }
  ~Q7fBitmapHold() {
    if (al_is_bitmap_drawing_held() != was_held_) al_hold_bitmap_drawing(was_held_);
  }
  Q7fBitmapHold(const Q7fBitmapHold &) = delete;
  Q7fBitmapHold &operator=(const Q7fBitmapHold &) = delete;

 private:
  bool was_held_;
};

// Saves the target bitmap, blender and transform and puts them back when it
// goes out of scope.
class Q7F_DRAWING_STATE : Q7fSavedState {
 public:
  Q7F_DRAWING_STATE() : Q7fSavedState(ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_BLENDER | ALLEGRO_STATE_TRANSFORM) {}
};

// Held by a loading handler: bitmaps it makes are not preserved by Allegro,
// since the manager makes them again instead. Restores the caller's
// new-bitmap parameters when it goes away.
class Q7F_UNPRESERVED_BITMAPS : Q7fSavedState {
 public:
  Q7F_UNPRESERVED_BITMAPS() : Q7fSavedState(ALLEGRO_STATE_NEW_BITMAP_PARAMETERS) {
    al_set_new_bitmap_flags(al_get_new_bitmap_flags() | ALLEGRO_NO_PRESERVE_TEXTURE);
  }
};
