// Tests of the store layer on a desktop without the store: the fixed answers
// and the handheld switch in "settings.ini".
#include <gtest/gtest.h>

#include <cstdlib>

#include "q7f/q7f.h"
#include "q7f/extras/steam.h"
#include "support/framework.h"

namespace {

class StoreStubs : public q7f_test::FrameworkTest {
 protected:
  // Starts the framework with no display, so only the configuration and the store stubs are used.
  unsigned flags() const override { return Q7F_NO_DISPLAY; }
};

TEST_F(StoreStubs, ReportTheStoreAsNotRunning) {
  Q7F_ACHIEVEMENTS_LIST *list = q7f_create_achievements_list(1);
  // Without the store running, setup fails both with a list and with a null one.
  EXPECT_FALSE(q7f_init_steam_integration(list));
  EXPECT_FALSE(q7f_init_steam_integration(nullptr));
  EXPECT_TRUE(q7f_show_steam_text_input());
  // The missing name is null, and passing null to free is a no-op, so freeing it is harmless.
  char *name = q7f_get_steam_user_display_name();
  EXPECT_EQ(name, nullptr);
  std::free(name);
  q7f_steam_integration_logic();
  q7f_reset_steam_stats();
  q7f_shutdown_steam_integration();
  q7f_destroy_achievements_list(list);
}

TEST_F(StoreStubs, HandheldModeFollowsForceDeck) {
  struct Case {
    const char *value;
    bool deck;
  };
  // Only case-insensitive spellings of "true" turn handheld mode on; "yes", "1" and an empty value
  // leave it off.
  constexpr Case cases[] = {{"TRUE", true}, {"true", true}, {"True", true}, {"yes", false}, {"1", false}, {"", false}};
  for (const Case &c : cases) {
    al_set_config_value(q7f_config, "Q7F", "force_deck", c.value);
    EXPECT_EQ(q7f_steam_deck_mode(), c.deck) << c.value;
  }
  al_remove_config_key(q7f_config, "Q7F", "force_deck");
  EXPECT_FALSE(q7f_steam_deck_mode());
  // The key counts only in the Q7F section.
  al_set_config_value(q7f_config, "Other", "force_deck", "true");
  EXPECT_FALSE(q7f_steam_deck_mode());
}

TEST(StoreStubsWithoutSettings, HandheldModeIsOff) {
  // Runs outside the framework fixture, so no settings are loaded, and the mode must still read as
  // off rather than fault.
  ASSERT_EQ(q7f_config, nullptr);
  EXPECT_FALSE(q7f_steam_deck_mode());
}

}  // namespace
