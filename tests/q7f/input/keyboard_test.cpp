// Keyboard state: press semantics per tick, the any-key entry, auto-repeat
// and the character queue.
#include <gtest/gtest.h>

#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "support/events.h"
#include "support/framework.h"

namespace {

using q7f_test::key_event;

// Key state changes as soon as an event reaches the handler, so these tests read it without any
// update call.
class Keyboard : public q7f_test::FrameworkTest {
 protected:
  static void send(ALLEGRO_EVENT event) { q7f_event_handler(&event); }
  static void down(int key) { send(key_event(ALLEGRO_EVENT_KEY_DOWN, key)); }
  static void up(int key) { send(key_event(ALLEGRO_EVENT_KEY_UP, key)); }
};

TEST_F(Keyboard, APressStaysUntilUsedEvenWhenReleasedInTheSameTick) {
  // A down and an up within one tick leave held false, yet keep both the press and the release
  // until each is used.
  down(ALLEGRO_KEY_A);
  up(ALLEGRO_KEY_A);
  EXPECT_FALSE(q7f_key_held(ALLEGRO_KEY_A));
  EXPECT_TRUE(q7f_key_pressed(ALLEGRO_KEY_A));
  EXPECT_TRUE(q7f_key_released(ALLEGRO_KEY_A));
  EXPECT_FALSE(q7f_key_pressed(0)) << "the release clears the any-key press";
  EXPECT_TRUE(q7f_key_released(0));

  // Using a press returns true once and consumes it, so the second use finds nothing.
  EXPECT_TRUE(q7f_use_key_press(ALLEGRO_KEY_A));
  EXPECT_FALSE(q7f_use_key_press(ALLEGRO_KEY_A));
  EXPECT_TRUE(q7f_use_key_release(ALLEGRO_KEY_A));
  EXPECT_FALSE(q7f_key_released(ALLEGRO_KEY_A));
}

// A press the program makes reads as that key's press and nothing more.
TEST_F(Keyboard, AnInjectedPressIsAPressOfThatKeyOnly) {
  q7f_inject_key_press(ALLEGRO_KEY_ESCAPE);
  EXPECT_TRUE(q7f_key_pressed(ALLEGRO_KEY_ESCAPE));
  EXPECT_FALSE(q7f_key_held(ALLEGRO_KEY_ESCAPE));
  EXPECT_FALSE(q7f_key_pressed(0));
  EXPECT_FALSE(q7f_char_in_buffer());
  EXPECT_TRUE(q7f_use_key_press(ALLEGRO_KEY_ESCAPE));
  EXPECT_FALSE(q7f_key_pressed(ALLEGRO_KEY_ESCAPE));
  // Out-of-range key numbers are injected with no expectation; the calls only have to return.
  for (int key : {-1, static_cast<int>(ALLEGRO_KEY_MAX)}) q7f_inject_key_press(key);
}

TEST_F(Keyboard, AnyKeyHeldClearsOnTheFirstRelease) {
  // Key 0 is the any-key entry, and releasing A clears it although B is still down.
  down(ALLEGRO_KEY_A);
  down(ALLEGRO_KEY_B);
  EXPECT_TRUE(q7f_key_held(0));
  up(ALLEGRO_KEY_A);
  EXPECT_FALSE(q7f_key_held(0));
  EXPECT_TRUE(q7f_key_held(ALLEGRO_KEY_B));
}

TEST_F(Keyboard, AReleaseWithoutAPressIsIgnored) {
  // An up with no matching down sets no release, neither for the key nor for the any-key entry.
  up(ALLEGRO_KEY_C);
  EXPECT_FALSE(q7f_key_released(ALLEGRO_KEY_C));
  EXPECT_FALSE(q7f_key_released(0));
}

TEST_F(Keyboard, AutoRepeatRaisesThePressAgain) {
  down(ALLEGRO_KEY_LEFT);
  // The last argument marks a repeat. A plain character event right after the down does not raise
  // the press again, but a repeat does.
  send(key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_LEFT, -1, false));
  EXPECT_TRUE(q7f_use_key_press(ALLEGRO_KEY_LEFT));
  send(key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_LEFT, -1, false));
  EXPECT_FALSE(q7f_key_pressed(ALLEGRO_KEY_LEFT)) << "the first character event is no repeat";
  send(key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_LEFT, -1, true));
  EXPECT_TRUE(q7f_key_pressed(ALLEGRO_KEY_LEFT));
  EXPECT_FALSE(q7f_char_in_buffer()) << "-1 is no character";
}

// Typed faster than one a tick, a name must still come out in typing order.
TEST_F(Keyboard, CharactersComeOutInTypingOrderWithCaseMapping) {
  // The queue keeps typing order. The flag passed to q7f_get_char maps the case, and 0 returns the
  // character unchanged, or 0 once the queue is empty.
  send(key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_A, 'a'));
  send(key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_B, 'B'));
  send(key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_C, 0xE9));
  EXPECT_EQ(q7f_get_char(Q7F_CHAR_UPPER), 'A');
  EXPECT_EQ(q7f_get_char(Q7F_CHAR_LOWER), 'b');
  EXPECT_EQ(q7f_get_char(Q7F_CHAR_UPPER), 0xE9) << "only ASCII letters change case";
  EXPECT_EQ(q7f_get_char(0), 0);
}

TEST_F(Keyboard, TheQueueHoldsTwoHundredFiftySixCharacters) {
  // The queue accepts exactly Q7F_KEY_BUFFER_SIZE characters; the next put fails while the first
  // character stays at the front.
  for (int i = 0; i < Q7F_KEY_BUFFER_SIZE; i++) ASSERT_TRUE(q7f_put_char('x'));
  EXPECT_FALSE(q7f_put_char('y'));
  EXPECT_EQ(q7f_get_char(0), 'x');
  q7f_clear_chars();
  EXPECT_FALSE(q7f_char_in_buffer());
}

TEST_F(Keyboard, ClearingForgetsEveryFlagAndBadKeysReadFalse) {
  down(ALLEGRO_KEY_Z);
  q7f_clear_key_states();
  EXPECT_FALSE(q7f_key_held(ALLEGRO_KEY_Z));
  EXPECT_FALSE(q7f_key_pressed(0));
  // -1 and ALLEGRO_KEY_MAX lie outside the key range, so queries and uses of them return false.
  EXPECT_FALSE(q7f_key_held(-1));
  EXPECT_FALSE(q7f_use_key_press(ALLEGRO_KEY_MAX));
}

}  // namespace
