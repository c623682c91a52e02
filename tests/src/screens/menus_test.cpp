// The menu pages as built at start-up, the per-tick routine that drives a
// page with the mouse and with keys, and the helpers behind the name and
// sensitivity pages.
#include "src/screens/menus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "q7f/input/mouse.h"
#include "q7f/q7f.h"
#include "q7f/text/text.h"
#include "src/main.h"
#include "support/game_app.h"

namespace {

using q7f_test::find_item;

TEST(Sensitivity, IsClampedToThePagesRangeAndFormattedWithinItsBuffer) {
  struct Case {
    float value;
    float clamped;
    const char *shown;
    const char *word;
  };
  // Infinity and NaN clamp to 0, while 1e30 clamps to 2. The word is taken from the raw value, so
  // -3 gives "1:1" and 7.5 gives "Fast". The shown text uses two decimals: 1.234 shows as "1.23".
  const Case cases[] = {
      {0.0f, 0.0f, "1:1", "1:1"},
      {0.05f, 0.05f, "0.05", "Slow"},
      {0.75f, 0.75f, "0.75", "Normal"},
      {1.234f, 1.234f, "1.23", "Normal"},
      {1.3f, 1.3f, "1.30", "Fast"},
      {-3.0f, 0.0f, "1:1", "1:1"},
      {7.5f, 2.0f, "2.00", "Fast"},
      {1e30f, 2.0f, "2.00", "Fast"},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f, "1:1", "1:1"},
      {std::numeric_limits<float>::infinity(), 0.0f, "1:1", "1:1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(mrb_clamp_sensitivity(c.value), c.clamped);
    char text[MRB_SENSITIVITY_TEXT_SIZE];
    mrb_format_sensitivity(text, sizeof text, mrb_clamp_sensitivity(c.value));
    EXPECT_STREQ(text, c.shown);
    EXPECT_STREQ(mrb_sensitivity_word(c.value), c.word);
  }
  // A 3-byte buffer holds "1." and the terminator, so formatting cuts the text to fit instead of
  // overrunning the buffer.
  char small[3] = "xx";
  mrb_format_sensitivity(small, sizeof small, 1.5f);
  EXPECT_STREQ(small, "1.");
}

TEST(UserName, LosesControlBytesKeepsTheLengthTheServerTakesAndIsNeverEmpty) {
  struct Case {
    std::string typed;
    std::string stored;
  };
  // Bytes below 0x20 and 0x7f are dropped, and a name left empty becomes "Anonymous". The limit
  // counts characters: 31 'W' plus two 2-byte accents is 33 characters, cut to 32, which is 33
  // bytes.
  const Case cases[] = {
      {"Zed", "Zed"},
      {"Z\ted\r\nX", "ZedX"},
      {"\x01\x1f", "Anonymous"},
      {"", "Anonymous"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},  // UTF-8 stays
      {"Del\x7f", "Del"},
      {std::string(32, 'W'), std::string(32, 'W')},
      {std::string(40, 'W'), std::string(32, 'W')},
      {std::string(31, 'W') + "\xc3\xa9\xc3\xa9", std::string(31, 'W') + "\xc3\xa9"},  // characters, not bytes
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    char name[MRB_USER_NAME_SIZE];
    // snprintf cuts the typed text to the buffer before cleaning. The accent case needs room for
    // all 35 of its bytes.
    std::snprintf(name, sizeof name, "%s", c.typed.c_str());
    mrb_clean_user_name(name, sizeof name);
    EXPECT_EQ(std::string(name), c.stored);
  }
}

class Menus : public testing::Test {
 protected:
  // Starts with user data that already marks the setup done, so the pages are checked as they are
  // built for a returning player.
  void SetUp() override { ASSERT_TRUE(game_.start("[Game Data]\nSetup Done=true\n")); }
  APP_INSTANCE *app() { return game_.app(); }
  q7f_test::GameApp game_;
};

TEST_F(Menus, EveryPageHoldsItsItemsInOrderCentredInTheLowerView) {
  struct Item {
    const char *text;  // null: the name or the sensitivity value
    int y;
    bool selectable;
  };
  struct Case {
    int page;
    std::vector<Item> items;
  };
  const Case cases[] = {
      {MRB_MENU_MAIN,
       {{"Exit to OS", 0, true}, {"Leaderboard", 64, true}, {"Setup", 128, true}, {"Options", 192, true},
        {"Privacy", 256, true}, {"Play", 320, true}}},
      {MRB_MENU_LEADERBOARD, {{"Back", 0, true}}},
      {MRB_MENU_PLAY_AGAIN, {{"Play Again?", 0, false}, {"Yes", 64, true}, {"No", 128, true}}},
      {MRB_MENU_PRIVACY, {{"Back", 0, true}}},
      {MRB_MENU_UPLOAD, {{"Upload Scores?", 0, false}, {"Yes", 64, true}, {"No", 128, true}}},
      {MRB_MENU_NAME, {{"User Name", 0, false}, {nullptr, 64, true}, {"Okay", 128, true}}},
      {MRB_MENU_MUSIC, {{"Enable Music?", 0, false}, {"Yes", 64, true}, {"No", 128, true}}},
      {MRB_MENU_PAUSE, {{"Resume", 0, true}, {"Quit", 64, true}}},
      {MRB_MENU_DIFFICULTY, {{"Difficulty", 0, false}, {"Easy", 64, true}, {"Normal", 128, true}}},
      {MRB_MENU_SENSITIVITY,
       {{"Mouse/Touch", 0, false}, {"Sensitivity", 32, false}, {nullptr, 96, false}, {"<", 96, true},
        {">", 96, true}, {nullptr, 132, false}, {"Default", 168, true}, {"Okay", 232, true}}},
      {MRB_MENU_OPTIONS,
       {{"Options", 0, false}, {"Music: Off", 44, true}, {"Effects: On", 82, true},
        {(q7f_flags & Q7F_USE_FULLSCREEN) ? "Fullscreen: On" : "Fullscreen: Off", 120, true},
        {"Mouse: 1:1", 158, true}, {"Mode: Easy", 196, true}, {"Name: Anonymous", 234, true},
        {"Upload: Off", 272, true}, {"Sends name and scores. See Privacy.", 314, false}, {"Back", 340, true}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.page);
    const Q7F_GUI *page = app()->menu[c.page];
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->elements, static_cast<int>(c.items.size()));
    int last_bottom = 0;
    for (size_t i = 0; i < c.items.size(); i++) {
      const Q7F_GUI_ELEMENT &element = page->element[i];
      // A null text marks an element whose data is a live buffer; its pointer is checked after the
      // loop.
      if (c.items[i].text) {
        EXPECT_STREQ(element.data, c.items[i].text);
      }
      EXPECT_EQ(element.y, c.items[i].y);
      EXPECT_EQ(element.proc != nullptr, c.items[i].selectable) << i;
      EXPECT_EQ(element.flags & Q7F_GUI_ELEMENT_STATIC, c.items[i].selectable ? 0 : Q7F_GUI_ELEMENT_STATIC) << i;
      EXPECT_EQ(element.shadow_x, -2);
      EXPECT_EQ(element.hover_lift_x, 2);
      // Each item is taken as 32 rows tall, so the last item's y plus 32 is the bottom of the
      // page.
      last_bottom = element.y + 32;
    }
    // Centred in the wide layout's 440 rows.
    EXPECT_EQ(page->offset_y, 220 - last_bottom / 2);
  }
  // The name and value elements show the instance's own buffers.
  EXPECT_EQ(app()->menu[MRB_MENU_NAME]->element[1].data, app()->user_name);
  // Pointers are compared, not strings: the elements show the instance's buffers, so writing those
  // buffers changes what is drawn.
  EXPECT_EQ(app()->menu[MRB_MENU_SENSITIVITY]->element[2].data, app()->sensitivity_text);
  EXPECT_EQ(app()->menu[MRB_MENU_SENSITIVITY]->element[5].data, app()->sensitivity_meaning);
  for (int option = 0; option < MRB_OPTION_ITEMS; option++) {
    EXPECT_EQ(app()->menu[MRB_MENU_OPTIONS]->element[option + 1].data, app()->option_text[option]) << option;
  }
  // The arrows sit beside the value as wide as "-------".
  Q7F_FONT *font = app()->font[MRB_FONT_LARGE];
  float value = q7f_get_text_width(font, "-------");
  const Q7F_GUI *page = app()->menu[MRB_MENU_SENSITIVITY];
  // Both arrows sit around the centre x of 270, half the width of "-------" to each side. The left
  // arrow's right edge touches that span, and the right arrow starts at its edge. The int cast
  // truncates.
  EXPECT_EQ(page->element[3].x, static_cast<int>(270 - value * 0.5f - q7f_get_text_width(font, "<")));
  EXPECT_EQ(page->element[4].x, static_cast<int>(270 + value * 0.5f));
  EXPECT_EQ(page->element[3].flags, Q7F_GUI_ELEMENT_SHADOW);
}

TEST_F(Menus, KeysStepOverHeadingsAndTheButtonRunsTheSelection) {
  app()->control_mode = MRB_CONTROL_KEYS;
  Q7F_GUI *page = app()->menu[MRB_MENU_UPLOAD];
  app()->menu_state = MRB_MENU_UPLOAD;
  page->selected = -1;
  struct Step {
    float move_y;
    bool button;
    int selected;
    bool activated;
  };
  // Nothing selected takes the first answer; steps wrap past the heading.
  const Step steps[] = {{0, false, 1, false}, {1, false, 2, false}, {1, false, 1, false},
                        {-1, false, 2, false}, {1, false, 1, false}, {0, true, 1, true}};
  for (const Step &s : steps) {
    app()->input.move_y = s.move_y;
    app()->input.move_y_pressed = s.move_y != 0;
    app()->input.button = s.button;
    bool activated = mrb_intro_process_menu(app(), page);
    EXPECT_EQ(activated, s.activated);
    // Each call consumes the move and button flags, so one press never acts twice.
    EXPECT_FALSE(app()->input.move_y_pressed);
    EXPECT_FALSE(app()->input.button);
    if (!activated) {
      EXPECT_EQ(page->selected, s.selected);
    }
  }
  // "Yes" ran: the name page follows with its name selected.
  EXPECT_EQ(app()->menu_state, MRB_MENU_NAME);
  EXPECT_EQ(app()->menu[MRB_MENU_NAME]->selected, 1);
  // With no control mode, the routine returns false, as it does for a null page.
  app()->control_mode = MRB_CONTROL_NONE;
  EXPECT_FALSE(mrb_intro_process_menu(app(), page));
  EXPECT_FALSE(mrb_intro_process_menu(app(), nullptr));
}

TEST_F(Menus, AKeyWithNothingSelectedOnlySelectsThePagesDefaultItem) {
  struct Case {
    int page;
    const char *selected;
  };
  constexpr Case cases[] = {{MRB_MENU_PAUSE, "Resume"}, {MRB_MENU_UPLOAD, "Yes"}, {MRB_MENU_MUSIC, "Yes"},
                            {MRB_MENU_PLAY_AGAIN, "Yes"}, {MRB_MENU_DIFFICULTY, "Easy"},
                            {MRB_MENU_MAIN, "Play"}};
  app()->control_mode = MRB_CONTROL_KEYS;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.selected);
    Q7F_GUI *page = app()->menu[c.page];
    app()->menu_state = c.page;
    page->selected = -1;
    app()->input.button = true;
    // The first press only selects the default item; it returns false and the page is not changed.
    EXPECT_FALSE(mrb_intro_process_menu(app(), page));
    EXPECT_FALSE(app()->input.button);
    EXPECT_EQ(app()->menu_state, c.page);
    ASSERT_GE(page->selected, 0);
    EXPECT_STREQ(page->element[page->selected].data, c.selected);
  }
  // The second press runs what is now on show.
  app()->input.button = true;
  // The Difficulty page now shows "Easy" selected, so this press runs it and moves on to the
  // sensitivity page.
  EXPECT_TRUE(mrb_intro_process_menu(app(), app()->menu[MRB_MENU_DIFFICULTY]));
  EXPECT_EQ(app()->menu_state, MRB_MENU_SENSITIVITY);
}

TEST_F(Menus, LeftAndRightTurnTheSensitivityOnItsPageOnly) {
  app()->control_mode = MRB_CONTROL_KEYS;
  struct Step {
    int page;
    float move_x;
    float sensitivity;
  };
  // Each press steps 0.05 from 1.0. On the Difficulty page, Right changes nothing. The 1e-4
  // tolerance allows for float drift across steps.
  constexpr Step steps[] = {{MRB_MENU_SENSITIVITY, 1, 1.05f}, {MRB_MENU_SENSITIVITY, -1, 1.0f},
                            {MRB_MENU_SENSITIVITY, -1, 0.95f}, {MRB_MENU_DIFFICULTY, 1, 0.95f}};
  app()->mouse_sensitivity = 1.0f;
  for (const Step &s : steps) {
    SCOPED_TRACE(s.page);
    app()->menu_state = s.page;
    app()->input.move_x = s.move_x;
    app()->input.move_x_pressed = true;
    mrb_intro_process_menu(app(), app()->menu[s.page]);
    EXPECT_NEAR(app()->mouse_sensitivity, s.sensitivity, 1e-4);
    EXPECT_EQ(app()->menu_state, s.page);
  }
}

TEST_F(Menus, TheMouseSelectsByHoverAndAClickRunsAndIsUsed) {
  app()->control_mode = MRB_CONTROL_MOUSE;
  app()->show_menu = true;
  Q7F_GUI *page = app()->menu[MRB_MENU_MAIN];
  // "Setup": 128 rows down the page, centred at 270.
  game_.click_menu(270, 128 + page->offset_y + 16);
  game_.tick();
  EXPECT_EQ(app()->menu_state, MRB_MENU_UPLOAD);
  // The click is consumed, so it cannot run another item on the page that follows.
  EXPECT_FALSE(q7f_mouse_button_pressed(0));
  // A click beside every item runs nothing.
  game_.click_menu(20, 20);
  game_.tick();
  EXPECT_EQ(app()->menu_state, MRB_MENU_UPLOAD);
  // A miss leaves the new page with no selection under the mouse.
  EXPECT_EQ(app()->menu[MRB_MENU_UPLOAD]->selected, -1);
}

}  // namespace
