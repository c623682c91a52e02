// The line editor: typing, its limit, Backspace, Enter and Escape.
#include <gtest/gtest.h>

#include <cstring>

#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "src/game/text.h"
#include "support/events.h"
#include "support/framework.h"

namespace {

// Each test opens the editor on its own local buffer, and the helpers are static because they only
// feed the queue and run ticks.
class LineEditor : public q7f_test::FrameworkTest {
 protected:
  // One character per tick, as the game types them.
  static int type(const char *text) {
    int result = MRB_ENTRY_TYPING;
    // The loop stops at the first result other than typing, so nothing after an Enter or Escape is
    // queued; "y\r" runs two ticks and returns done.
    for (const char *c = text; *c && result == MRB_ENTRY_TYPING; ++c) {
      // The cast turns bytes above 0x7F into 128..255 rather than negative values where char is
      // signed, so 0xE9 arrives as 233.
      q7f_put_char(static_cast<unsigned char>(*c));
      result = mrb_text_entry_logic();
    }
    return result;
  }
  // A key going down and the character it types, as the keyboard reports them.
  static void press(int key, int unichar) {
    // Sends the key-down before its character, the order the keyboard reports them in.
    for (ALLEGRO_EVENT event : {q7f_test::key_event(ALLEGRO_EVENT_KEY_DOWN, key),
                                q7f_test::key_event(ALLEGRO_EVENT_KEY_CHAR, key, unichar)}) {
      q7f_event_handler(&event);
    }
  }
};

TEST_F(LineEditor, TypesEditsAndFinishesWithEnter) {
  char name[16] = "Bo";
  mrb_enter_text(name, sizeof name);
  // "Bo" plus 'b' is "Bob", two Backspaces leave "B", and 'x' makes "Bx".
  EXPECT_EQ(type("b\x08\x08x"), MRB_ENTRY_TYPING);
  EXPECT_STREQ(name, "Bx");
  EXPECT_EQ(type("\t"), MRB_ENTRY_TYPING) << "tabs are ignored";
  EXPECT_EQ(type("y\r"), MRB_ENTRY_DONE);
  EXPECT_STREQ(name, "Bxy");
}

TEST_F(LineEditor, StopsOneShortOfTheBufferSize) {
  char name[256] = "";
  mrb_enter_text(name, sizeof name);
  // These are 300 one-character ticks into 256 bytes: 255 characters and the terminator fit, and
  // the other 45 are dropped.
  for (int i = 0; i < 300; i++) type("a");
  EXPECT_EQ(std::strlen(name), 255u);
  EXPECT_EQ(mrb_entry_text_pos, 255);
}

TEST_F(LineEditor, BackspaceAtTheStartLeavesTheTextEmpty) {
  char name[8] = "";
  mrb_enter_text(name, sizeof name);
  // Backspace on an empty line keeps the position at 0 instead of moving below it.
  type("\x08\x08");
  EXPECT_STREQ(name, "");
  EXPECT_EQ(mrb_entry_text_pos, 0);
}

TEST_F(LineEditor, EscapeRestoresTheTextAsItWas) {
  char name[16] = "Player";
  mrb_enter_text(name, sizeof name);
  // "Player" loses three letters to "Pla" and gains "zzz"; Escape must bring back the text as it
  // was when the edit began.
  type("\x08\x08\x08zzz");
  EXPECT_EQ(type("\x1b"), MRB_ENTRY_CANCELLED);
  EXPECT_STREQ(name, "Player");
}

TEST_F(LineEditor, NonAsciiBytesAndNothingTypedAreIgnored) {
  char name[8] = "";
  mrb_enter_text(name, sizeof name);
  // A tick with nothing queued still reports typing.
  EXPECT_EQ(mrb_text_entry_logic(), MRB_ENTRY_TYPING);
  q7f_put_char(0xE9);
  EXPECT_EQ(mrb_text_entry_logic(), MRB_ENTRY_TYPING);
  EXPECT_STREQ(name, "");
}

// The server refuses names with control bytes, and they draw as nothing.
TEST_F(LineEditor, ControlBytesAndDeleteAreNotTyped) {
  char name[8] = "";
  mrb_enter_text(name, sizeof name);
  // 0x0A is a line feed, not the '\r' that finishes, so it must neither end the edit nor be typed.
  for (unsigned char byte : {0x01, 0x07, 0x0A, 0x1F, 0x7F}) {
    SCOPED_TRACE(static_cast<int>(byte));
    q7f_put_char(byte);
    EXPECT_EQ(mrb_text_entry_logic(), MRB_ENTRY_TYPING);
  }
  // Space and tilde, the two ends of the range that is typed, both go in.
  EXPECT_EQ(type(" ~"), MRB_ENTRY_TYPING);
  EXPECT_STREQ(name, " ~");
}

TEST_F(LineEditor, TheKeyThatStartedTheEditIsNotTyped) {
  // Enter counts as pressed before the editor opens, like the key that opened it.
  _q7f_key_state[ALLEGRO_KEY_ENTER].pressed = true;
  char name[8] = "";
  mrb_enter_text(name, sizeof name);
  EXPECT_FALSE(q7f_key_pressed(ALLEGRO_KEY_ENTER));
}

TEST_F(LineEditor, StartsWithAnEmptyQueueAndLeavesNoPressesBehind) {
  press(ALLEGRO_KEY_Q, 'q');       // typed earlier on another page
  press(ALLEGRO_KEY_ENTER, '\r');  // the Enter that opened the editor
  char name[8] = "";
  mrb_enter_text(name, sizeof name);
  EXPECT_FALSE(q7f_char_in_buffer());
  EXPECT_FALSE(q7f_key_pressed(0));
  EXPECT_EQ(mrb_text_entry_logic(), MRB_ENTRY_TYPING) << "the opening Enter does not end the edit";
  EXPECT_STREQ(name, "");

  struct Case {
    int key;
    char typed;
    int result;
  };
  constexpr Case cases[] = {
      {ALLEGRO_KEY_A, 'a', MRB_ENTRY_TYPING},
      {ALLEGRO_KEY_SPACE, ' ', MRB_ENTRY_TYPING},
      {ALLEGRO_KEY_ENTER, '\r', MRB_ENTRY_DONE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    press(c.key, c.typed);
    // The Enter case comes last, so the loop ends on done and types nothing more.
    EXPECT_EQ(mrb_text_entry_logic(), c.result);
    EXPECT_FALSE(q7f_key_pressed(c.key)) << "the press was the editor's";
    EXPECT_FALSE(q7f_key_pressed(0)) << "and so was the any-key press";
    EXPECT_TRUE(q7f_key_held(c.key)) << "held stays as the keyboard says";
  }
  // The finishing Enter adds no character to the text.
  EXPECT_STREQ(name, "a ");
  EXPECT_FALSE(q7f_char_in_buffer());
}

}  // namespace
