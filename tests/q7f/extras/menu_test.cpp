// Tests of native window menus: the item registry and its limits, clicks
// with ids that were never handed out, flags, and a menu attached to a real
// window whose click comes through the event path into the main loop, which
// calls the item's procedure and then the refresh callbacks. Runs on a
// private screen with a window manager, as a window with a menu bar would
// be shown to a person.
#include "q7f/extras/menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "q7f/loop.h"
#include "q7f/q7f.h"
#include "support/framework.h"
#include "support/images.h"
#include "support/x11.h"

namespace {

const bool screen_ready = q7f_test::start_private_screen_with_window_manager();

struct Calls {
  std::vector<int> clicked;
  std::vector<int> refreshed;
  int ticks = 0;
  int give_up_after = 120;
  ALLEGRO_MENU *refreshed_menu = nullptr;
};
Calls calls;

int click(int id, void *) {
  calls.clicked.push_back(id);
  q7f_refresh_menus();
  return id * 10;
}

void refresh(ALLEGRO_MENU *menu, int id, void *) {
  calls.refreshed.push_back(id);
  calls.refreshed_menu = menu;
}

// Ends the loop once the refresh ran, or when the test gives up waiting.
void logic(void *) {
  if (!calls.refreshed.empty() || ++calls.ticks > calls.give_up_after) q7f_exit();
}

class Menus : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screen_ready);
    calls = {};
    q7f_reset_menus();
    q7f_enable_menus(true);
    q7f_refresh_menus_needed = false;
  }
  void TearDown() override {
    // A menu given to the display goes with it.
    if (bar_ && !attached_) al_destroy_menu(bar_);
    q7f_test::stop_framework();
    q7f_reset_menus();
  }
  // Starts the framework and makes an empty menu bar.
  void start(unsigned flags = q7f_test::WINDOWED_FLAGS, Q7F_APP_PROC logic_proc = nullptr) {
    ASSERT_TRUE(q7f_test::start_framework(flags, 540, 520, logic_proc));
    bar_ = al_create_menu();
    ASSERT_NE(bar_, nullptr);
  }
  ALLEGRO_MENU *bar_ = nullptr;
  bool attached_ = false;
};

TEST_F(Menus, IdsRunOutAt511WhileSeparatorsAlwaysGoIn) {
  start();
  for (int expected = 1; expected < Q7F_MAX_MENU_ITEMS; expected++) {
    ASSERT_EQ(q7f_add_menu_item(bar_, "Item", 0, nullptr, click, nullptr), expected);
  }
  EXPECT_EQ(q7f_add_menu_item(bar_, "One too many", 0, nullptr, click, nullptr), -1);
  // Allegro counts positions from 0 downwards; positive numbers are ids.
  const int after_last = -(Q7F_MAX_MENU_ITEMS - 1);
  EXPECT_EQ(al_get_menu_item_caption(bar_, after_last), nullptr) << "it was not added";
  EXPECT_EQ(q7f_add_menu_item(bar_, nullptr, 0, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(al_get_menu_item_flags(bar_, after_last), 0) << "the separator was added";
}

TEST_F(Menus, ClicksReachOnlyIdsThatWereHandedOut) {
  start();
  ASSERT_EQ(q7f_add_menu_item(bar_, "First", 0, nullptr, click, nullptr), 1);
  ASSERT_EQ(q7f_add_menu_item(bar_, "No procedure", 0, nullptr, nullptr, nullptr), 2);
  struct Case {
    const char *what;
    int id;
    bool allowed;
    int result;
  };
  const Case cases[] = {
      {"a handed-out id", 1, true, 10},
      {"menus switched off", 1, false, 0},
      {"an item without a procedure", 2, true, 0},
      {"the next id", 3, true, 0},
      {"id 0", 0, true, 0},
      {"a negative id", -7, true, 0},
      {"an id past the tables", Q7F_MAX_MENU_ITEMS + 5, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    q7f_enable_menus(c.allowed);
    EXPECT_EQ(q7f_process_menu_click(c.id, nullptr), c.result);
  }
  EXPECT_EQ(calls.clicked, std::vector<int>{1});
}

TEST_F(Menus, FlagsChangeOnlyWhenTheyDifferBesideTheCheckbox) {
  start();
  ASSERT_EQ(q7f_add_menu_item(bar_, "Check", ALLEGRO_MENU_ITEM_CHECKBOX, nullptr, click, nullptr), 1);
  // Allegro keeps an item a checkbox whatever flags it is given.
  struct Case {
    int flags;
    int after;
  };
  const Case cases[] = {
      {0, ALLEGRO_MENU_ITEM_CHECKBOX},
      {ALLEGRO_MENU_ITEM_DISABLED, ALLEGRO_MENU_ITEM_CHECKBOX | ALLEGRO_MENU_ITEM_DISABLED},
      {ALLEGRO_MENU_ITEM_CHECKBOX | ALLEGRO_MENU_ITEM_CHECKED, ALLEGRO_MENU_ITEM_CHECKBOX | ALLEGRO_MENU_ITEM_CHECKED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    q7f_set_menu_item_flags(bar_, 0, c.flags);
    EXPECT_EQ(al_get_menu_item_flags(bar_, 0), c.after);
  }
  q7f_set_menu_item_flags(bar_, 5, 0);  // no item there: nothing happens
  q7f_set_menu_item_flags(nullptr, 0, 0);
}

// Allegro runs one GTK thread per process and cannot start it again after
// shut-down: this is the only test that makes a window for menus.
TEST_F(Menus, AClickInTheWindowsMenuBarRunsItsProcedureAndTheRefresh) {
  start(q7f_test::WINDOWED_FLAGS | Q7F_USE_NATIVE_MENUS, logic);
  ALLEGRO_MENU *file = al_create_menu();
  int first = q7f_add_menu_item(file, "First", 0, nullptr, click, refresh);
  int second = q7f_add_menu_item(file, "Second", 0, nullptr, click, refresh);
  ASSERT_GT(q7f_add_menu_item(bar_, "File", 0, file, nullptr, nullptr), 0);
  // Attaching refits the view without wiping what the window shows.
  al_set_target_backbuffer(q7f_display);
  al_clear_to_color(al_map_rgb(200, 40, 10));
  ASSERT_TRUE(q7f_attach_menu(bar_));
  attached_ = true;
  EXPECT_EQ(q7f_test::pixel_rgba(al_get_backbuffer(q7f_display), 270, 260), q7f_test::rgba(200, 40, 10, 255));
  EXPECT_EQ(al_get_display_menu(q7f_display), bar_);
  EXPECT_EQ(al_get_display_width(q7f_display), 540) << "the window keeps its size";

  // What the platform's menu sends for a click on the first item.
  calls.give_up_after = 60 * 20;
  ALLEGRO_EVENT event{};
  event.user.type = ALLEGRO_EVENT_MENU_CLICK;
  event.user.data1 = first;
  event.user.data2 = reinterpret_cast<intptr_t>(q7f_display);
  event.user.data3 = reinterpret_cast<intptr_t>(file);
  ASSERT_TRUE(al_emit_user_event(al_get_default_menu_event_source(), &event, nullptr));
  q7f_run();
  EXPECT_EQ(calls.clicked, std::vector<int>{first});
  EXPECT_EQ(calls.refreshed, (std::vector<int>{first, second}));
  EXPECT_EQ(calls.refreshed_menu, file) << "each refresh gets the menu that holds its item";
  EXPECT_FALSE(q7f_refresh_menus_needed);
}

TEST_F(Menus, AWindowWithoutTheMenuFlagRefusesMenus) {
  start();
  EXPECT_FALSE(q7f_attach_menu(bar_));
}

}  // namespace
