// The title screen: the player's name reaching the server only with consent,
// the idle logo slide and credits run, Escape and the first press, typing a
// name, mangled stored choices, and the reference pictures of the pages.
#include "src/screens/intro.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "q7f/input/keyboard.h"
#include "q7f/input/mouse.h"
#include "q7f/q7f.h"
#include "q7f/core/view.h"
#include "src/game/bg_object.h"
#include "src/main.h"
#include "src/screens/menus.h"
#include "common/name_limit.h"
#include "src/screens/screen_links.h"
#include "support/framework.h"
#include "support/game_app.h"
#include "support/reference_images.h"

namespace {

// Names that would have left for the server, and what it answers.
std::vector<std::string> sent_names;
bool server_takes_names = true;

bool record_sent_name(APP_INSTANCE *app) {
  sent_names.push_back(app->user_name);
  return server_takes_names;
}

class Intro : public testing::Test {
 protected:
  void SetUp() override {
    sent_names.clear();
    server_takes_names = true;
    mrb_send_user_name_proc = record_sent_name;
  }
  void TearDown() override { mrb_send_user_name_proc = mrb_link_send_user_name; }
  APP_INSTANCE *app() { return game_.app(); }
  static std::string stored(const char *key) {
    const char *value = al_get_config_value(q7f_user_data, "Game Data", key);
    return value ? value : "(absent)";
  }
  // A frame of the wide layout drawn into a new picture of the virtual
  // display, or null.
  ALLEGRO_BITMAP *draw_wide_frame() {
    ALLEGRO_BITMAP *picture = al_create_bitmap(MRB_VIRTUAL_WIDTH, MRB_WIDE_HEIGHT);
    if (!picture) return nullptr;
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_TRANSFORM);
    al_set_target_bitmap(picture);
    _mrb_update_views(app(), MRB_VIRTUAL_WIDTH, MRB_WIDE_HEIGHT);
    app_render(app());
    al_restore_state(&state);
    return picture;
  }
  q7f_test::GameApp game_;
};

TEST_F(Intro, TheNameLeavesOnlyWithConsentAndAKey) {
  struct Case {
    const char *name;
    std::string user_data;
    bool server_takes;
    std::vector<std::string> sent;
    const char *uploaded;  // "User Name Uploaded" afterwards
  };
  const Case cases[] = {
      {"a first start asks first", "", true, {}, "false"},
      {"no consent, with a key",
       "[Game Data]\nUser Key=k1\nUser Name=Ann\nUser Name Uploaded=false\nUpload Scores=false\n", true, {},
       "false"},
      {"consent, no key yet", "[Game Data]\nUser Name=Ann\nUser Name Uploaded=false\nUpload Scores=true\n", true,
       {}, "false"},
      {"consent and a key: a new name is sent",
       "[Game Data]\nUser Key=k1\nUser Name=Ann\nUser Name Uploaded=false\nUpload Scores=true\n", true, {"Ann"},
       "(absent)"},
      {"a failed send is tried at the next start",
       "[Game Data]\nUser Key=k1\nUser Name=Ann\nUser Name Uploaded=false\nUpload Scores=true\n", false, {"Ann"},
       "false"},
      {"a name already sent stays put", "[Game Data]\nUser Key=k1\nUser Name=Ann\nUpload Scores=true\n", true, {},
       "(absent)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sent_names.clear();
    server_takes_names = c.server_takes;
    q7f_test::GameApp game;
    ASSERT_TRUE(game.start(c.user_data));
    game.tick(3);
    EXPECT_EQ(sent_names, c.sent);
    const char *uploaded = al_get_config_value(q7f_user_data, "Game Data", "User Name Uploaded");
    EXPECT_STREQ(uploaded ? uploaded : "(absent)", c.uploaded);
    // What is stored is on disk too.
    std::string file = q7f_test::read_file(q7f_user_data_filename);
    EXPECT_NE(file.find("User Name=" + std::string(game.app()->user_name)), std::string::npos) << file;
  }
}

TEST_F(Intro, ATypedNameIsStoredCleanAndSentOnTheNextTick) {
  ASSERT_TRUE(game_.start("[Game Data]\nSetup Done=true\nUser Key=k1\nUser Name=Ann\nUpload Scores=true\n"));
  game_.tick();
  app()->show_menu = true;
  app()->menu_state = MRB_MENU_NAME;
  Q7F_GUI *page = app()->menu[MRB_MENU_NAME];
  ASSERT_EQ(mrb_menu_proc_profile_name(app(), 1, page), 1);
  EXPECT_TRUE(app()->text_entry);
  // Escape restores the name and stays on the page.
  game_.press_key(ALLEGRO_KEY_B, 'B');
  game_.tick();
  game_.press_key(ALLEGRO_KEY_ESCAPE, 27);
  game_.tick(2);
  EXPECT_STREQ(app()->user_name, "Ann");
  EXPECT_FALSE(app()->text_entry);
  EXPECT_EQ(app()->menu_state, MRB_MENU_NAME);
  EXPECT_TRUE(sent_names.empty());

  mrb_menu_proc_profile_name(app(), 1, page);
  for (int c : {int{'o'}, 1, int{'b'}, 31, 127}) {
    game_.press_key(ALLEGRO_KEY_O, c);
    game_.tick();
  }
  game_.press_key(ALLEGRO_KEY_ENTER, 13);
  game_.tick(3);
  EXPECT_EQ(app()->menu_state, MRB_MENU_MUSIC);
  EXPECT_EQ(sent_names, std::vector<std::string>{"Annob"});
  EXPECT_EQ(stored("User Name"), "Annob");
  EXPECT_EQ(stored("Upload Scores"), "true");
  EXPECT_EQ(stored("Music Enabled"), "(absent)") << "typed keys never choose on the next page";
}

// The server takes names of up to 32 characters: the editor stops there.
TEST_F(Intro, TheNameEditorStopsAtTheLengthTheServerTakes) {
  ASSERT_TRUE(game_.start("[Game Data]\nSetup Done=true\nUser Name=Ann\n"));
  game_.tick();
  app()->show_menu = true;
  app()->menu_state = MRB_MENU_NAME;
  mrb_menu_proc_profile_name(app(), 1, app()->menu[MRB_MENU_NAME]);
  for (int i = 0; i < 40; i++) {
    game_.press_key(ALLEGRO_KEY_W, 'W');
    game_.tick();
  }
  game_.press_key(ALLEGRO_KEY_ENTER, 13);
  game_.tick(3);
  EXPECT_EQ(stored("User Name"), "Ann" + std::string(MRB_MAX_USER_NAME_CHARACTERS - 3, 'W'));
}

TEST_F(Intro, KeysOfTheWindowAndOfScreenshotsNeverReachTheNameEditor) {
  struct Case {
    const char *name;
    int keycode;
    int unichar;
    int modifiers;
  };
  constexpr Case cases[] = {
      {"Alt+Enter", ALLEGRO_KEY_ENTER, 13, ALLEGRO_KEYMOD_ALT},
      {"backquote", ALLEGRO_KEY_TILDE, '`', 0},
      {"tilde", ALLEGRO_KEY_TILDE, '~', ALLEGRO_KEYMOD_SHIFT},
      {"Print Screen", ALLEGRO_KEY_PRINTSCREEN, '?', 0},
  };
  ASSERT_TRUE(game_.start("[Game Data]\nSetup Done=true\nUser Name=Ann\n"));
  game_.tick();
  app()->show_menu = true;
  app()->menu_state = MRB_MENU_NAME;
  Q7F_GUI *page = app()->menu[MRB_MENU_NAME];
  mrb_menu_proc_profile_name(app(), 1, page);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ALLEGRO_EVENT event{};
    event.keyboard.keycode = c.keycode;
    event.keyboard.modifiers = c.modifiers;
    for (ALLEGRO_EVENT_TYPE type : {ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_EVENT_KEY_UP}) {
      event.type = type;
      event.keyboard.unichar = type == ALLEGRO_EVENT_KEY_CHAR ? c.unichar : 0;
      game_.send(event);
    }
    // Nothing is left for later ticks either.
    game_.tick(2);
    EXPECT_TRUE(app()->text_entry);
    EXPECT_STREQ(app()->user_name, "Ann");
    EXPECT_EQ(app()->menu_state, MRB_MENU_NAME);
  }
  game_.press_key(ALLEGRO_KEY_B, 'b');
  game_.tick();
  game_.press_key(ALLEGRO_KEY_ENTER, 13);
  game_.tick(3);
  EXPECT_FALSE(app()->text_entry);
  EXPECT_EQ(stored("User Name"), "Annb");
}

TEST_F(Intro, AfterFifteenIdleSecondsTheCreditsRunAndTheLogoReturns) {
  ASSERT_TRUE(game_.start("[Game Data]\nSetup Done=true\n"));
  mrb_intro_setup(app());
  for (int i = 0; i < MRB_TITLE_IDLE_TICKS; i++) mrb_intro_logic(app());
  EXPECT_EQ(app()->title_state, MRB_TITLE_IDLE);
  mrb_intro_logic(app());
  EXPECT_EQ(app()->title_state, MRB_TITLE_LOGO_LEAVING);
  // The logo and the panel move together, 4 a tick, until the logo is out.
  int ticks = 0;
  while (app()->title_state == MRB_TITLE_LOGO_LEAVING && ticks++ < 1000) mrb_intro_logic(app());
  EXPECT_EQ(app()->title_state, MRB_TITLE_CREDITS);
  EXPECT_LT(app()->logo_x, -MRB_VIRTUAL_WIDTH);
  EXPECT_FLOAT_EQ(app()->panel_x, app()->logo_x + MRB_VIRTUAL_WIDTH);
  EXPECT_EQ(app()->credits.state, MRB_CREDITS_SLIDING_IN);
  ticks = 0;
  while (app()->title_state == MRB_TITLE_CREDITS && ticks++ < 20000) mrb_intro_logic(app());
  EXPECT_EQ(app()->credits.current, app()->credits.entries);
  EXPECT_EQ(app()->credits.state, MRB_CREDITS_STOPPED);
  ticks = 0;
  while (app()->title_state == MRB_TITLE_LOGO_RETURNING && ticks++ < 1000) mrb_intro_logic(app());
  EXPECT_EQ(app()->title_state, MRB_TITLE_IDLE);
  EXPECT_GE(app()->logo_x, 0);
  EXPECT_EQ(app()->credits.current, 0);
  EXPECT_EQ(app()->title_ticks, 1);
}

TEST_F(Intro, EscapeStepsBackAndTheFirstPressOnlyShowsThePage) {
  struct Case {
    const char *name;
    bool tall;
    bool show_menu;
    int page;
    bool show_after;
    int page_after;
    bool quits;
    bool from_options = false;  // the page was opened from the options page
  };
  constexpr Case cases[] = {
      {"wide, main page: back to the waiting title", false, true, MRB_MENU_MAIN, false, MRB_MENU_MAIN, false},
      {"wide, waiting title: quits", false, false, MRB_MENU_MAIN, false, MRB_MENU_MAIN, true},
      {"wide, another page: the main page", false, true, MRB_MENU_MUSIC, true, MRB_MENU_MAIN, false},
      {"tall, another page: the main page", true, true, MRB_MENU_PLAY_AGAIN, true, MRB_MENU_MAIN, false},
      {"tall, main page: quits", true, true, MRB_MENU_MAIN, true, MRB_MENU_MAIN, true},
      {"wide, options: the main page", false, true, MRB_MENU_OPTIONS, true, MRB_MENU_MAIN, false},
      {"wide, name page from the options: the options", false, true, MRB_MENU_NAME, true, MRB_MENU_OPTIONS, false,
       true},
      {"tall, sensitivity from the options: the options", true, true, MRB_MENU_SENSITIVITY, true, MRB_MENU_OPTIONS,
       false, true},
      {"wide, name page of the setup: the main page", false, true, MRB_MENU_NAME, true, MRB_MENU_MAIN, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    q7f_test::GameApp game;
    ASSERT_TRUE(game.start("[Game Data]\nSetup Done=true\n", "", c.tall));
    game.tick();
    q7f_quit = false;
    game.app()->show_menu = c.show_menu;
    game.app()->menu_state = c.page;
    game.app()->options_visit = c.from_options;
    game.press_key(ALLEGRO_KEY_ESCAPE, 27);
    game.tick();
    EXPECT_EQ(game.app()->show_menu, c.show_after);
    EXPECT_EQ(game.app()->menu_state, c.page_after);
    EXPECT_EQ(q7f_quit, c.quits);
    EXPECT_FALSE(q7f_key_pressed(ALLEGRO_KEY_ESCAPE));
    EXPECT_FALSE(game.app()->options_visit) << "a later setup goes on through its pages";
  }
  q7f_quit = false;

  // A click on the waiting title shows the page without choosing on it.
  ASSERT_TRUE(game_.start("[Game Data]\nSetup Done=true\n"));
  game_.tick();
  EXPECT_FALSE(app()->show_menu);
  Q7F_GUI *page = app()->menu[MRB_MENU_MAIN];
  game_.click_menu(270, page->offset_y + 256 + 16);  // on "Privacy"
  game_.tick();
  EXPECT_TRUE(app()->show_menu);
  EXPECT_EQ(app()->state, MRB_STATE_MENUS);
  game_.tick();
  EXPECT_EQ(app()->state, MRB_STATE_MENUS);
  game_.click_menu(270, page->offset_y + 256 + 16);
  game_.tick();
  EXPECT_EQ(app()->state, MRB_STATE_PRIVACY);
}

TEST_F(Intro, MangledStoredChoicesReadAsTheirDefaultsAndStayOtherwiseUntouched) {
  const std::string user_data =
      "[Game Data]\nUpload Scores=yes please\nUser Name=\x01\x02\nGame Mode=many\nMusic Enabled=\n"
      "Sound Effects=quiet please\nKeep Me=as it was\n[Elsewhere]\nAlso=kept\n";
  const std::string settings = "[App Config]\nMouse Sensitivity=nan\n[Other]\nKept=1\n";
  ASSERT_TRUE(game_.start(user_data, settings));
  EXPECT_FALSE(app()->upload_scores);
  EXPECT_FALSE(app()->music_enabled);
  EXPECT_TRUE(app()->sound_enabled) << "only \"false\" silences the effects";
  EXPECT_EQ(app()->mouse_sensitivity, 0.0f);
  EXPECT_EQ(app()->menu_state, MRB_MENU_UPLOAD);
  game_.tick();
  EXPECT_STREQ(app()->user_name, "Anonymous");
  EXPECT_TRUE(sent_names.empty());
  // The menus still run the whole setup.
  app()->show_menu = true;
  app()->control_mode = MRB_CONTROL_KEYS;
  // Each page answered with its last item, the way that skips the name.
  for (int i = 0; i < 6 && app()->menu_state != MRB_MENU_MAIN; i++) {
    Q7F_GUI *page = app()->menu[app()->menu_state];
    page->selected = -1;
    q7f_select_previous_gui_element(page);
    app()->input.button = true;
    mrb_intro_process_menu(app(), page);
  }
  EXPECT_EQ(app()->menu_state, MRB_MENU_MAIN);
  std::string file = q7f_test::read_file(q7f_user_data_filename);
  EXPECT_NE(file.find("Keep Me=as it was"), std::string::npos) << file;
  EXPECT_NE(file.find("Also=kept"), std::string::npos) << file;
  EXPECT_NE(file.find("Setup Done=true"), std::string::npos) << file;
  EXPECT_NE(q7f_test::read_file(q7f_config_filename).find("Kept=1"), std::string::npos);
  std::string sensitivity = q7f_test::read_file(q7f_config_filename);
  EXPECT_NE(sensitivity.find("Mouse Sensitivity=0.00"), std::string::npos) << sensitivity;
}

// Pictures a player sees around the title at a fixed clock, drawn into a
// picture of the virtual display: the waiting title with its prompt, the
// main page as the mouse finds it with nothing selected, the options page
// as keys find it (its first switch in the selection colour beside the
// marker), the sensitivity page with the meaning of its value and the hint
// that says how to go back, the first page of the setup with that hint, and
// the privacy notice in paragraphs with that
// hint. Tolerance: every channel within 8 of the reference, except for at
// most 0.5% of the pixels (edges that a different rasteriser may round
// otherwise).
TEST_F(Intro, PagesLookAsTheirReferencePictures) {
  constexpr q7f_test::Tolerance tolerance = {8, MRB_VIRTUAL_WIDTH * MRB_WIDE_HEIGHT / 200};
  struct Case {
    const char *reference;
    int state;
    bool show_menu;
    int page;
    int selected;
    float sensitivity = 0;
  };
  constexpr Case cases[] = {
      {"title_prompt", MRB_STATE_MENUS, false, MRB_MENU_MAIN, -1},
      {"title_main_page", MRB_STATE_MENUS, true, MRB_MENU_MAIN, -1},
      {"options_page", MRB_STATE_MENUS, true, MRB_MENU_OPTIONS, 1},
      {"sensitivity_page", MRB_STATE_MENUS, true, MRB_MENU_SENSITIVITY, 6, 1.5f},
      {"upload_page", MRB_STATE_MENUS, true, MRB_MENU_UPLOAD, -1},
      {"privacy_page", MRB_STATE_PRIVACY, true, MRB_MENU_PRIVACY, -1},
  };
  ASSERT_TRUE(game_.start("[Game Data]\nSetup Done=true\nUser Name=Zed\n"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reference);
    app()->mouse_sensitivity = c.sensitivity;
    game_.tick();
    app()->state = c.state;
    app()->show_menu = c.show_menu;
    app()->menu_state = c.page;
    app()->menu[c.page]->selected = c.selected;
    app()->title_ticks = 0;
    mrb_seed_bg_objects(app(), 20261216);

    ALLEGRO_BITMAP *picture = draw_wide_frame();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(q7f_test::matches_reference(picture, c.reference, tolerance));
    al_destroy_bitmap(picture);
  }
}

// The name page with a name of the longest length the server takes, in its
// widest letters, and the cursor after it: all of it within the picture.
TEST_F(Intro, TheNamePageShowsTheWholeOfTheLongestName) {
  ASSERT_TRUE(game_.start("[Game Data]\nSetup Done=true\nUser Name=" + std::string(MRB_MAX_USER_NAME_CHARACTERS, 'W') +
                          "\n"));
  game_.tick();
  app()->show_menu = true;
  app()->menu_state = MRB_MENU_NAME;
  mrb_menu_proc_profile_name(app(), 1, app()->menu[MRB_MENU_NAME]);
  app()->title_ticks = 20;  // the cursor's visible phase
  mrb_seed_bg_objects(app(), 20261216);

  ALLEGRO_BITMAP *picture = draw_wide_frame();
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(q7f_test::matches_reference(picture, "title_name_page_longest_name", q7f_test::LINE_ART_TOLERANCE));
  al_destroy_bitmap(picture);
}

}  // namespace
