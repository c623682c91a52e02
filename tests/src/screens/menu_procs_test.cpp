// The items' procedures: the page flow as one table of where each item leads
// and what it writes, the selection that keys find on arrival, and the
// sensitivity steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "q7f/input/keyboard.h"
#include "q7f/q7f.h"
#include "src/main.h"
#include "src/screens/menus.h"
#include "src/game/sounds.h"
#include "support/audio.h"
#include "support/framework.h"
#include "support/game_app.h"

namespace {

using q7f_test::find_item;

const auto *const capture_environment = testing::AddGlobalTestEnvironment(new q7f_test::AudioCaptureEnvironment);

class MenuProcs : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(game_.start()); }
  APP_INSTANCE *app() { return game_.app(); }
  // Runs the item's procedure as an activation of the page does.
  void choose(int page, const char *item) {
    // With no key set, the lookup's -1 fails the next assertion instead of indexing the element
    // array out of range.
    Q7F_GUI *gui = app()->menu[page];
    int index = find_item(gui, item);
    // An ASSERT in this helper returns only from choose itself; gtest records the fatal failure,
    // but the calling test keeps running with the state unchanged.
    ASSERT_GE(index, 0) << item;
    ASSERT_NE(gui->element[index].proc, nullptr) << item;
    // Every item procedure is expected to return 1 when it runs. The call passes the page and the
    // element's own index, as the page routine does.
    EXPECT_EQ(gui->element[index].proc(app(), index, gui), 1);
  }
  // Returns "(absent)" for a missing key or a null config, so EXPECT_EQ compares two readable
  // strings instead of a null pointer.
  static std::string stored(ALLEGRO_CONFIG *config, const char *section, const char *key) {
    const char *value = config ? al_get_config_value(config, section, key) : nullptr;
    return value ? value : "(absent)";
  }
  q7f_test::GameApp game_;
};

TEST_F(MenuProcs, EachItemLeadsToItsPageOrScreenAndWritesItsChoice) {
  struct Written {
    const char *key;
    const char *value;
    bool settings;  // "App Config" in "settings.ini", else "Game Data" in "user_data.ini"
  };
  struct Case {
    int page;
    const char *item;
    int next_page;
    int next_state;
    std::vector<Written> written;  // each also saved to its file
  };
  // All cases run in order on one instance, so later rows see earlier writes. The sensitivity
  // starts at 0 on a fresh start, so ">" makes it 0.05, and the following "Okay" saves that 0.05.
  // The lines after the loop depend on this order too.
  const Case cases[] = {
      {MRB_MENU_MAIN, "Setup", MRB_MENU_UPLOAD, MRB_STATE_MENUS, {}},
      {MRB_MENU_MAIN, "Privacy", MRB_MENU_PRIVACY, MRB_STATE_PRIVACY, {}},
      {MRB_MENU_MAIN, "Options", MRB_MENU_OPTIONS, MRB_STATE_MENUS, {}},
      {MRB_MENU_OPTIONS, "Back", MRB_MENU_MAIN, MRB_STATE_MENUS, {}},
      {MRB_MENU_UPLOAD, "Yes", MRB_MENU_NAME, MRB_STATE_MENUS, {{"Upload Scores", "true", false}}},
      {MRB_MENU_UPLOAD, "No", MRB_MENU_MUSIC, MRB_STATE_MENUS, {{"Upload Scores", "false", false}}},
      {MRB_MENU_NAME, "Okay", MRB_MENU_MUSIC, MRB_STATE_MENUS, {}},
      {MRB_MENU_MUSIC, "Yes", MRB_MENU_DIFFICULTY, MRB_STATE_MENUS, {}},
      {MRB_MENU_MUSIC, "No", MRB_MENU_DIFFICULTY, MRB_STATE_MENUS, {}},
      {MRB_MENU_DIFFICULTY, "Easy", MRB_MENU_SENSITIVITY, MRB_STATE_MENUS,
       {{"Game Mode", "1", false}, {"Music Enabled", "false", false}}},
      {MRB_MENU_DIFFICULTY, "Normal", MRB_MENU_SENSITIVITY, MRB_STATE_MENUS, {{"Game Mode", "0", false}}},
      {MRB_MENU_SENSITIVITY, ">", MRB_MENU_SENSITIVITY, MRB_STATE_MENUS, {}},
      {MRB_MENU_SENSITIVITY, "Okay", MRB_MENU_MAIN, MRB_STATE_MENUS,
       {{"Setup Done", "true", false}, {"Mouse Sensitivity", "0.05", true}}},
      {MRB_MENU_PRIVACY, "Back", MRB_MENU_MAIN, MRB_STATE_MENUS, {}},
      {MRB_MENU_LEADERBOARD, "Back", MRB_MENU_MAIN, MRB_STATE_MENUS, {}},
      {MRB_MENU_PLAY_AGAIN, "No", MRB_MENU_MAIN, MRB_STATE_MENUS, {}},
      {MRB_MENU_PAUSE, "Quit", MRB_MENU_MAIN, MRB_STATE_MENUS, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + " " + c.item);
    // The state is set to match the page, because the privacy page lives in its own state while
    // every other page is shown in MRB_STATE_MENUS.
    app()->menu_state = c.page;
    app()->state = c.page == MRB_MENU_PRIVACY ? MRB_STATE_PRIVACY : MRB_STATE_MENUS;
    choose(c.page, c.item);
    EXPECT_EQ(app()->menu_state, c.next_page);
    EXPECT_EQ(app()->state, c.next_state);
    // Both files are read after every choice. A row that writes nothing still needs them read,
    // because the loop below checks only the keys that row lists.
    std::string user_data = q7f_test::read_file(q7f_user_data_filename);
    std::string settings = q7f_test::read_file(q7f_config_filename);
    for (const Written &w : c.written) {
      SCOPED_TRACE(w.key);
      ALLEGRO_CONFIG *config = w.settings ? q7f_config : q7f_user_data;
      EXPECT_EQ(stored(config, w.settings ? "App Config" : "Game Data", w.key), w.value);
      // The exact "key=value" line in the file proves the value reached disk, not only the
      // in-memory config.
      std::string line = std::string(w.key) + "=" + w.value + "\n";
      EXPECT_NE((w.settings ? settings : user_data).find(line), std::string::npos) << "saved";
    }
  }
  // The instance follows the stored choices.
  EXPECT_FALSE(app()->music_enabled);
  // "Normal" comes after "Easy" in the table, so the last Game Mode written is 0. Music stays off,
  // because Easy wrote it false and nothing later turned it on.
  EXPECT_EQ(app()->game_mode, MRB_MODE_NORMAL);
  EXPECT_FALSE(app()->setup_pending);
  // "Exit to OS" asks the main loop to stop.
  q7f_quit = false;
  // q7f_quit was cleared just before this call, so only this procedure can have set it.
  choose(MRB_MENU_MAIN, "Exit to OS");
  EXPECT_TRUE(q7f_quit);
}

TEST_F(MenuProcs, KeysArriveOnTheFirstItemBelowTheHeading) {
  app()->control_mode = MRB_CONTROL_KEYS;
  struct Case {
    int page;
    const char *item;
    int arrived;   // the page reached
    int selected;  // its selection
  };
  // On the setup pages element 0 is the heading, so arrival lands on 1. On the main page, element
  // 5 is "Play", the bottom item of the layout checked in menus_test.
  constexpr Case cases[] = {
      {MRB_MENU_MAIN, "Setup", MRB_MENU_UPLOAD, 1},
      {MRB_MENU_UPLOAD, "No", MRB_MENU_MUSIC, 1},
      {MRB_MENU_UPLOAD, "Yes", MRB_MENU_NAME, 1},
      {MRB_MENU_PLAY_AGAIN, "No", MRB_MENU_MAIN, 5},  // "Play"
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    app()->menu_state = c.page;
    // The arrival page is cleared to -1 first, so the expected value can only have come from the
    // procedure.
    app()->menu[c.arrived]->selected = -1;
    choose(c.page, c.item);
    EXPECT_EQ(app()->menu_state, c.arrived);
    EXPECT_EQ(app()->menu[c.arrived]->selected, c.selected);
  }
  // The main page's selection survives a visit to the setup pages.
  app()->menu_state = MRB_MENU_MAIN;
  app()->menu[MRB_MENU_MAIN]->selected = 2;
  choose(MRB_MENU_MAIN, "Setup");
  // The live selection is cleared while away. Getting 2 back shows that "Okay" restores a value
  // kept from before "Setup", not whatever is left on the page.
  app()->menu[MRB_MENU_MAIN]->selected = -1;
  choose(MRB_MENU_SENSITIVITY, "Okay");
  EXPECT_EQ(app()->menu[MRB_MENU_MAIN]->selected, 2);
}

TEST_F(MenuProcs, AFirstRunSetupWithKeysEndsOnPlayNotOnExit) {
  ASSERT_TRUE(app()->setup_pending) << "a fresh start runs the setup";
  app()->control_mode = MRB_CONTROL_KEYS;
  app()->menu_state = MRB_MENU_SENSITIVITY;
  choose(MRB_MENU_SENSITIVITY, "Okay");
  Q7F_GUI *main_page = app()->menu[MRB_MENU_MAIN];
  // With no input pending, the page routine activates nothing. It returns false, and the selection
  // it leaves is the one set on the way back.
  EXPECT_FALSE(mrb_intro_process_menu(app(), main_page));
  EXPECT_EQ(main_page->selected, find_item(main_page, "Play"));
}

TEST_F(MenuProcs, SensitivityStepsByFiveHundredthsBetweenZeroAndTwo) {
  struct Case {
    float from;
    const char *item;
    float to;
    const char *shown;
    const char *meaning;  // the line below the value
  };
  // Steps are 0.05, clamped to [0, 2]. For example, 1.98 plus a step is 2.03, which clamps to
  // 2.00. And 0.07 minus a step is 0.02, which the table expects as 0, shown as "1:1". "Default"
  // sets 0 from any value.
  const Case cases[] = {
      {0.10f, "<", 0.05f, "0.05", "Slow"},     {0.05f, "<", 0.0f, "1:1", "Direct"},
      {0.0f, "<", 0.0f, "1:1", "Direct"},      {0.07f, "<", 0.0f, "1:1", "Direct"},
      {1.98f, ">", 2.0f, "2.00", "Fast"},      {2.0f, ">", 2.0f, "2.00", "Fast"},
      {0.0f, ">", 0.05f, "0.05", "Slow"},      {0.95f, ">", 1.0f, "1.00", "Normal"},
      {1.5f, "Default", 0.0f, "1:1", "Direct"},
  };
  app()->menu_state = MRB_MENU_SENSITIVITY;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + c.item);
    app()->mouse_sensitivity = c.from;
    choose(MRB_MENU_SENSITIVITY, c.item);
    EXPECT_NEAR(app()->mouse_sensitivity, c.to, 1e-6);
    // The shown texts are checked only after a tick; the procedure itself is checked only for the
    // number.
    game_.tick();
    EXPECT_STREQ(app()->sensitivity_text, c.shown);
    EXPECT_STREQ(app()->sensitivity_meaning, c.meaning);
  }
}

TEST_F(MenuProcs, EachOptionsSwitchAppliesAtOnceAndIsSaved) {
  struct Case {
    int option;
    const char *shown;  // after the switch
    const char *key;    // in "Game Data" of "user_data.ini"
    const char *value;
  };
  // Each switch twice, so that both ways are written.
  const Case cases[] = {
      {MRB_OPTION_MUSIC, "Music: On", "Music Enabled", "true"},
      {MRB_OPTION_MUSIC, "Music: Off", "Music Enabled", "false"},
      {MRB_OPTION_SOUND, "Effects: Off", "Sound Effects", "false"},
      {MRB_OPTION_SOUND, "Effects: On", "Sound Effects", "true"},
      {MRB_OPTION_DIFFICULTY, "Mode: Normal", "Game Mode", "0"},
      {MRB_OPTION_DIFFICULTY, "Mode: Easy", "Game Mode", "1"},
      {MRB_OPTION_UPLOAD, "Upload: On", "Upload Scores", "true"},
      {MRB_OPTION_UPLOAD, "Upload: Off", "Upload Scores", "false"},
  };
  Q7F_GUI *page = app()->menu[MRB_MENU_OPTIONS];
  app()->menu_state = MRB_MENU_OPTIONS;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shown);
    // Element 0 of the options page is its heading, so switch n is element n + 1.
    int index = c.option + 1;
    ASSERT_NE(page->element[index].proc, nullptr);
    EXPECT_EQ(page->element[index].proc(app(), index, page), 1);
    // The label is read after a tick, so the test covers the label the game shows, not only the
    // stored value.
    game_.tick();
    EXPECT_STREQ(page->element[index].data, c.shown);
    EXPECT_EQ(app()->menu_state, MRB_MENU_OPTIONS);
    EXPECT_EQ(stored(q7f_user_data, "Game Data", c.key), c.value);
    std::string line = std::string(c.key) + "=" + c.value + "\n";
    EXPECT_NE(q7f_test::read_file(q7f_user_data_filename).find(line), std::string::npos) << "saved";
  }
  // Each switch was turned twice from its fresh value, so these are the starting values again:
  // music off, effects on, Easy mode, upload off.
  EXPECT_FALSE(app()->music_enabled);
  EXPECT_TRUE(app()->sound_enabled);
  EXPECT_EQ(app()->game_mode, MRB_MODE_EASY);
  EXPECT_FALSE(app()->upload_scores);
}

TEST_F(MenuProcs, TheNameAndSensitivityPagesOpenedFromTheOptionsLeadBackThere) {
  app()->control_mode = MRB_CONTROL_KEYS;
  Q7F_GUI *options = app()->menu[MRB_MENU_OPTIONS];
  // Right on the sensitivity switch turns it and saves it at once; on
  // another switch it does nothing.
  struct Step {
    int option;
    float sensitivity;
  };
  // The first step raises 0 to 0.05. The second, with Right on the music switch, must leave 0.05
  // untouched.
  constexpr Step steps[] = {{MRB_OPTION_SENSITIVITY, 0.05f}, {MRB_OPTION_MUSIC, 0.05f}};
  for (const Step &s : steps) {
    SCOPED_TRACE(s.option);
    app()->menu_state = MRB_MENU_OPTIONS;
    options->selected = s.option + 1;
    app()->input.move_x = 1;
    app()->input.move_x_pressed = true;
    mrb_intro_process_menu(app(), options);
    EXPECT_NEAR(app()->mouse_sensitivity, s.sensitivity, 1e-6);
  }
  // The step on the options page writes settings.ini at once, without passing through the
  // sensitivity page's "Okay".
  EXPECT_NE(q7f_test::read_file(q7f_config_filename).find("Mouse Sensitivity=0.05\n"), std::string::npos);

  struct Visit {
    int option;
    int page;
  };
  constexpr Visit visits[] = {{MRB_OPTION_NAME, MRB_MENU_NAME}, {MRB_OPTION_SENSITIVITY, MRB_MENU_SENSITIVITY}};
  for (const Visit &v : visits) {
    SCOPED_TRACE(v.page);
    app()->menu_state = MRB_MENU_OPTIONS;
    EXPECT_EQ(options->element[v.option + 1].proc(app(), v.option + 1, options), 1);
    EXPECT_EQ(app()->menu_state, v.page);
    choose(v.page, "Okay");
    EXPECT_EQ(app()->menu_state, MRB_MENU_OPTIONS);
    // Each page opened from the options returns there with "Okay". Keys then land on switch 1, not
    // on the heading.
    EXPECT_EQ(options->selected, 1) << "keys arrive on the first switch";
  }
  EXPECT_TRUE(app()->setup_pending) << "the options do not stand in for the first-run setup";
  // The setup still runs its own way after a visit.
  choose(MRB_MENU_MAIN, "Setup");
  choose(MRB_MENU_UPLOAD, "Yes");
  choose(MRB_MENU_NAME, "Okay");
  EXPECT_EQ(app()->menu_state, MRB_MENU_MUSIC);
}

TEST_F(MenuProcs, TheSoundEffectsSwitchSilencesEveryEffect) {
  ASSERT_TRUE(q7f_flags & Q7F_USE_SOUND) << "no audio output";
  // Music must be off, so any captured sound can only come from an effect.
  ASSERT_FALSE(app()->music_enabled);
  q7f_test::AudioCapture *capture = q7f_test::audio_capture();
  Q7F_GUI *page = app()->menu[MRB_MENU_OPTIONS];
  int index = MRB_OPTION_SOUND + 1;
  // On a fresh start effects are on, so the first turn switches them off and the second switches
  // them back on.
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    page->element[index].proc(app(), index, page);
    EXPECT_EQ(app()->sound_enabled, on);
    size_t mark = capture->mark();
    // Every slot is tried, and each play call must report true only while effects are on.
    for (int slot = 0; slot < MRB_SOUNDS; slot++) EXPECT_EQ(mrb_play_sound(app(), slot, 1.0f, 0.0f), on) << slot;
    // When nothing should play, the wait is short: 0.5 seconds of silence is taken as enough.
    EXPECT_EQ(capture->wait_for_sound(mark, on ? 5.0 : 0.5), on);
  }
}

// Each kind of step through the menus is heard as its own sound: with only
// that sound loaded, the step is heard.
TEST_F(MenuProcs, MovingChoosingAndGoingBackEachSoundTheirOwn) {
  ASSERT_TRUE(q7f_flags & Q7F_USE_SOUND) << "no audio output";
  ASSERT_FALSE(app()->music_enabled);
  q7f_test::AudioCapture *capture = q7f_test::audio_capture();
  APP_INSTANCE *a = app();
  a->show_menu = true;
  a->control_mode = MRB_CONTROL_KEYS;
  // Puts the instance on a page with a given selection and returns that page, so each step below
  // starts from a known place.
  auto on_page = [a](int page, int selected) {
    a->menu_state = page;
    a->menu[page]->selected = selected;
    return a->menu[page];
  };
  struct Case {
    const char *name;
    int slot;
    std::function<void()> step;
  };
  const Case cases[] = {
      {"Down moves the selection", MRB_SOUND_MENU_MOVE,
       [&] {
         a->input.move_y = 1;
         a->input.move_y_pressed = true;
         mrb_intro_process_menu(a, on_page(MRB_MENU_MUSIC, 1));
       }},
      {"a first press selects", MRB_SOUND_MENU_MOVE,
       [&] {
         a->input.button = true;
         mrb_intro_process_menu(a, on_page(MRB_MENU_PAUSE, -1));
       }},
      {"Right turns the sensitivity", MRB_SOUND_MENU_MOVE,
       [&] {
         a->input.move_x = 1;
         a->input.move_x_pressed = true;
         // Selection 6 is "Default", not an arrow. Right turns the value whatever item is
         // selected.
         mrb_intro_process_menu(a, on_page(MRB_MENU_SENSITIVITY, 6));
       }},
      {"the button chooses", MRB_SOUND_MENU_CONFIRM,
       [&] {
         a->input.button = true;
         mrb_intro_process_menu(a, on_page(MRB_MENU_DIFFICULTY, 1));
       }},
      {"\"Back\" leaves the options", MRB_SOUND_MENU_BACK,
       [&] {
         Q7F_GUI *page = on_page(MRB_MENU_OPTIONS, -1);
         page->selected = find_item(page, "Back");
         a->input.button = true;
         mrb_intro_process_menu(a, page);
       }},
      {"Escape steps back", MRB_SOUND_MENU_BACK,
       [&] {
         on_page(MRB_MENU_MUSIC, 1);
         // Escape goes through the key queue and a full tick, not through the page routine
         // directly.
         game_.press_key(ALLEGRO_KEY_ESCAPE, 27);
         game_.tick();
       }},
  };
  // The loaded samples are kept aside, because each case nulls every slot but one. Any sound heard
  // can then come only from that slot.
  ALLEGRO_SAMPLE *loaded[MRB_SOUNDS];
  std::copy(std::begin(a->sample), std::begin(a->sample) + MRB_SOUNDS, loaded);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int slot = 0; slot < MRB_SOUNDS; slot++) a->sample[slot] = slot == c.slot ? loaded[slot] : nullptr;
    size_t mark = capture->mark();
    c.step();
    EXPECT_TRUE(capture->wait_for_sound(mark, 5.0));
    // The sound ends before the next case listens.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // Puts every sample back, so later tests on this instance hear all sounds again.
  std::copy(loaded, loaded + MRB_SOUNDS, a->sample);
}

}  // namespace
