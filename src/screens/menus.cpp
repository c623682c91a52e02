// The menu pages: one table of their elements, built in a fixed order and
// centred in the lower view; the per-tick routine that drives a page by
// mouse, touch or keys; and the value helpers of the name and sensitivity
// pages. The item procedures are in menu_procs.cpp.
#include "src/screens/menus.h"

#include <allegro5/allegro_primitives.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "q7f/core/raii.h"
#include "q7f/input/keyboard.h"
#include "q7f/input/mouse.h"
#include "q7f/q7f.h"
#include "q7f/text/text.h"
#include "q7f/input/touch.h"
#include "q7f/core/view.h"
#include "src/main.h"
#include "common/name_limit.h"
#include "src/game/sounds.h"
#include "src/game/text.h"

// ---------------------------------------------------------------- constants

namespace {

enum class Kind {
  HEADING,   // yellow, static
  ITEM,      // white, selectable, centred
  ARROW,     // white, selectable, left-aligned beside the value
  NAME,      // shows the player's name buffer itself
  VALUE,     // shows the sensitivity text itself, static
  MEANING,   // shows what the sensitivity means, small and static
  OPTION,    // shows one switch of the options page, "Name: value"
  NOTE,      // a small static line of explanation
};

struct ElementSpec {
  Kind kind;
  const char *text;
  int y;
  Q7F_GUI_PROC proc;
  int option = -1;  // the switch an OPTION element shows
};

constexpr int MAX_PAGE_ELEMENTS = 10;

struct PageSpec {
  int page;
  ElementSpec element[MAX_PAGE_ELEMENTS];
  bool back_hint = false;  // no item of the page leads back, so a hint says how
};

// The pages in the order they are built.
constexpr PageSpec PAGES[] = {
    {MRB_MENU_DIFFICULTY,
     {{Kind::HEADING, "Difficulty", 0, nullptr},
      {Kind::ITEM, "Easy", 64, mrb_menu_proc_game_mode_easy},
      {Kind::ITEM, "Normal", 128, mrb_menu_proc_game_mode_normal}},
     true},
    {MRB_MENU_SENSITIVITY,
     {{Kind::HEADING, "Mouse/Touch", 0, nullptr},
      {Kind::HEADING, "Sensitivity", 32, nullptr},
      {Kind::VALUE, nullptr, 96, nullptr},
      {Kind::ARROW, "<", 96, mrb_menu_proc_mouse_sensitivity_down},
      {Kind::ARROW, ">", 96, mrb_menu_proc_mouse_sensitivity_up},
      {Kind::MEANING, nullptr, 132, nullptr},
      {Kind::ITEM, "Default", 168, mrb_menu_proc_mouse_sensitivity_default},
      {Kind::ITEM, "Okay", 232, mrb_menu_proc_mouse_sensitivity_ok}},
     true},
    {MRB_MENU_MAIN,
     {{Kind::ITEM, "Exit to OS", 0, mrb_menu_proc_exit},
      {Kind::ITEM, "Leaderboard", 64, mrb_menu_proc_leaderboard},
      {Kind::ITEM, "Setup", 128, mrb_menu_proc_setup},
      {Kind::ITEM, "Options", 192, mrb_menu_proc_options},
      {Kind::ITEM, "Privacy", 256, mrb_menu_proc_privacy},
      {Kind::ITEM, "Play", 320, mrb_menu_proc_play}}},
    {MRB_MENU_PRIVACY, {{Kind::ITEM, "Back", 0, mrb_menu_proc_privacy_back}}},
    {MRB_MENU_LEADERBOARD, {{Kind::ITEM, "Back", 0, mrb_menu_proc_leaderboard_back}}},
    {MRB_MENU_PLAY_AGAIN,
     {{Kind::HEADING, "Play Again?", 0, nullptr},
      {Kind::ITEM, "Yes", 64, mrb_menu_proc_play},
      {Kind::ITEM, "No", 128, mrb_menu_proc_leaderboard_main_menu}},
     true},
    {MRB_MENU_UPLOAD,
     {{Kind::HEADING, "Upload Scores?", 0, nullptr},
      {Kind::ITEM, "Yes", 64, mrb_menu_proc_upload_yes},
      {Kind::ITEM, "No", 128, mrb_menu_proc_upload_no}},
     true},
    {MRB_MENU_NAME,
     {{Kind::HEADING, "User Name", 0, nullptr},
      {Kind::NAME, nullptr, 64, mrb_menu_proc_profile_name},
      {Kind::ITEM, "Okay", 128, mrb_menu_proc_profile_okay}},
     true},
    {MRB_MENU_MUSIC,
     {{Kind::HEADING, "Enable Music?", 0, nullptr},
      {Kind::ITEM, "Yes", 64, mrb_menu_proc_music_yes},
      {Kind::ITEM, "No", 128, mrb_menu_proc_music_no}},
     true},
    {MRB_MENU_PAUSE,
     {{Kind::ITEM, "Resume", 0, mrb_menu_proc_pause_resume},
      {Kind::ITEM, "Quit", 64, mrb_menu_proc_pause_quit}}},
    // Closer rows than the other pages, so that every switch fits the field.
    {MRB_MENU_OPTIONS,
     {{Kind::HEADING, "Options", 0, nullptr},
      {Kind::OPTION, nullptr, 44, mrb_menu_proc_option_music, MRB_OPTION_MUSIC},
      {Kind::OPTION, nullptr, 82, mrb_menu_proc_option_sound, MRB_OPTION_SOUND},
      {Kind::OPTION, nullptr, 120, mrb_menu_proc_option_fullscreen, MRB_OPTION_FULLSCREEN},
      {Kind::OPTION, nullptr, 158, mrb_menu_proc_option_sensitivity, MRB_OPTION_SENSITIVITY},
      {Kind::OPTION, nullptr, 196, mrb_menu_proc_option_difficulty, MRB_OPTION_DIFFICULTY},
      {Kind::OPTION, nullptr, 234, mrb_menu_proc_option_name, MRB_OPTION_NAME},
      {Kind::OPTION, nullptr, 272, mrb_menu_proc_option_upload, MRB_OPTION_UPLOAD},
      {Kind::NOTE, "Sends name and scores. See Privacy.", 314, nullptr},
      {Kind::ITEM, "Back", 340, mrb_menu_proc_options_back}}},
};

constexpr int MENU_X = MRB_VIRTUAL_WIDTH / 2;
// Room kept free on each side of the name on the name page.
constexpr float NAME_MARGIN = 8.0f;
constexpr float PAGE_SHADOW_X = -2.0f, PAGE_SHADOW_Y = 2.0f;
constexpr float PAGE_LIFT_X = 2.0f, PAGE_LIFT_Y = -2.0f;
constexpr const char *SENSITIVITY_PLACEHOLDER = "-------";
constexpr const char *DIRECT_STEERING_TEXT = "1:1";
constexpr const char *DIRECT_STEERING_MEANING = "Direct";
constexpr const char *BACK_HINT = "Esc: Back";
// The menu sounds are made quiet; they play as made, from the middle.
constexpr float MENU_SOUND_GAIN = 1.0f;
constexpr float HINT_BOTTOM_MARGIN = 8.0f, HINT_SHADOW = 2.0f;
// Where relative steering stops being about as fast as the pointer.
constexpr float SLOW_BELOW = 0.75f, FAST_ABOVE = 1.25f;
// The marker left of the selected item: a triangle pointing at it.
constexpr float MARKER_GAP = 10.0f, MARKER_WIDTH = 12.0f, MARKER_HALF_HEIGHT = 8.0f;

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

int flags_of(Kind kind) {
  constexpr int shown = Q7F_GUI_ELEMENT_CENTER | Q7F_GUI_ELEMENT_SHADOW;
  switch (kind) {
    case Kind::HEADING:
    case Kind::VALUE:
    case Kind::MEANING:
    case Kind::NOTE:
      return shown | Q7F_GUI_ELEMENT_STATIC;
    case Kind::ARROW:
      return Q7F_GUI_ELEMENT_SHADOW;
    default:
      return shown;
  }
}

// Where "<" or ">" sits: beside the value text as wide as it is when built.
int arrow_x(APP_INSTANCE *app, const char *arrow) {
  Q7F_FONT *font = app->font[MRB_FONT_LARGE];
  float value_width = q7f_get_text_width(font, SENSITIVITY_PLACEHOLDER);
  if (std::strcmp(arrow, "<") == 0) {
    return static_cast<int>(MENU_X - value_width * 0.5f - q7f_get_text_width(font, arrow));
  }
  return static_cast<int>(MENU_X + value_width * 0.5f);
}

bool add_element(APP_INSTANCE *app, Q7F_GUI *gui, const ElementSpec &entry) {
  const char *text = entry.text;
  if (entry.kind == Kind::NAME) text = app->user_name;
  if (entry.kind == Kind::VALUE) text = app->sensitivity_text;
  if (entry.kind == Kind::MEANING) text = app->sensitivity_meaning;
  if (entry.kind == Kind::OPTION) {
    if (entry.option < 0 || entry.option >= MRB_OPTION_ITEMS) return false;
    text = app->option_text[entry.option];
  }
  int x = entry.kind == Kind::ARROW ? arrow_x(app, entry.text) : MENU_X;
  ALLEGRO_COLOR color = entry.kind == Kind::HEADING ? al_map_rgba_f(1, 1, 0, 1) : q7f_color_white;
  bool small = entry.kind == Kind::NOTE || entry.kind == Kind::MEANING;
  int font = small ? MRB_FONT_MEDIUM : MRB_FONT_LARGE;
  return q7f_add_gui_text_element(gui, entry.proc, text, &app->font[font], x, entry.y, color, flags_of(entry.kind));
}

bool names_text(const ElementSpec &element) {
  return element.text || element.kind == Kind::NAME || element.kind == Kind::VALUE || element.kind == Kind::MEANING ||
         element.kind == Kind::OPTION;
}

const char *on_off(bool on) { return on ? "On" : "Off"; }

Q7F_GUI *build_page(APP_INSTANCE *app, const PageSpec &entry) {
  Q7F_GUI *gui = q7f_create_gui(0, 0);
  if (!gui) return nullptr;
  for (const ElementSpec &element : entry.element) {
    if (!names_text(element)) break;
    if (!add_element(app, gui, element)) {
      q7f_destroy_gui(gui);
      return nullptr;
    }
  }
  q7f_set_gui_shadow(gui, PAGE_SHADOW_X, PAGE_SHADOW_Y);
  q7f_set_gui_hover_lift(gui, PAGE_LIFT_X, PAGE_LIFT_Y);
  q7f_set_gui_element_interaction_colors(gui, q7f_color_white, MRB_COLOR_SELECTED);
  return gui;
}

bool has_selection(const Q7F_GUI *page) { return page->selected >= 0 && page->selected < page->elements; }

// The "Back" items sound as going back by themselves, as Escape does.
bool leads_back(Q7F_GUI_PROC proc) {
  return proc == mrb_menu_proc_privacy_back || proc == mrb_menu_proc_leaderboard_back ||
         proc == mrb_menu_proc_options_back;
}

// Runs the selected item; every item but "Back" sounds as a choice.
void activate_selection(APP_INSTANCE *app, Q7F_GUI *page) {
  if (!leads_back(page->element[page->selected].proc)) mrb_play_menu_sound(app, MRB_SOUND_MENU_CONFIRM);
  q7f_activate_selected_gui_element(page, app);
}

// A move of the selection onto an item is heard; leaving every item is not.
void sound_selection_change(APP_INSTANCE *app, const Q7F_GUI *page, int before) {
  if (page->selected != before && has_selection(page)) mrb_play_menu_sound(app, MRB_SOUND_MENU_MOVE);
}

// The page's usual way on: "Play" on the main page, the first answer on
// every other page.
void select_default_item(APP_INSTANCE *app, Q7F_GUI *page) {
  page->selected = -1;
  if (page == app->menu[MRB_MENU_MAIN]) {
    q7f_select_previous_gui_element(page);
  } else {
    q7f_select_next_gui_element(page);
  }
}

bool process_with_mouse(APP_INSTANCE *app, Q7F_GUI *page) {
  int before = page->selected;
  q7f_select_hover_gui_element(page, q7f_get_mouse_x(), q7f_get_mouse_y());
  sound_selection_change(app, page, before);
  if (!q7f_mouse_button_pressed(0)) return false;
  bool activated = has_selection(page);
  if (activated) activate_selection(app, page);
  q7f_use_mouse_button_press(0);
  q7f_use_touch_press(0);
  return activated;
}

bool process_with_touch(APP_INSTANCE *app, Q7F_GUI *page) {
  constexpr int PRIMARY_TOUCH = 1;
  if (!q7f_touch_pressed(PRIMARY_TOUCH)) return false;
  q7f_select_hover_gui_element(page, q7f_get_touch_x(PRIMARY_TOUCH), q7f_get_touch_y(PRIMARY_TOUCH));
  bool activated = has_selection(page);
  if (activated) activate_selection(app, page);
  page->selected = -1;
  q7f_use_touch_press(PRIMARY_TOUCH);
  return activated;
}

bool process_with_keys(APP_INSTANCE *app, Q7F_GUI *page) {
  MRB_INPUT &input = app->input;
  bool had_selection = has_selection(page);
  int before = page->selected;
  if (input.move_y < 0 && input.move_y_pressed) {
    q7f_select_previous_gui_element(page);
    q7f_use_key_press(ALLEGRO_KEY_UP);
    q7f_use_key_press(ALLEGRO_KEY_W);
    input.move_y_pressed = false;
  } else if (input.move_y > 0 && input.move_y_pressed) {
    q7f_select_next_gui_element(page);
    q7f_use_key_press(ALLEGRO_KEY_DOWN);
    q7f_use_key_press(ALLEGRO_KEY_S);
    input.move_y_pressed = false;
  }
  // Left and Right turn the sensitivity wherever its page's selection is,
  // and on the options page while its switch is selected.
  if (input.move_x_pressed && input.move_x != 0) {
    int direction = input.move_x < 0 ? -1 : 1;
    if (page == app->menu[MRB_MENU_SENSITIVITY]) {
      if (direction < 0) {
        mrb_menu_proc_mouse_sensitivity_down(app, 0, page);
      } else {
        mrb_menu_proc_mouse_sensitivity_up(app, 0, page);
      }
      mrb_play_menu_sound(app, MRB_SOUND_MENU_MOVE);
      input.move_x_pressed = false;
    } else if (page == app->menu[MRB_MENU_OPTIONS] && had_selection &&
               page->element[page->selected].proc == mrb_menu_proc_option_sensitivity) {
      mrb_step_sensitivity_and_save(app, direction);
      mrb_play_menu_sound(app, MRB_SOUND_MENU_MOVE);
      input.move_x_pressed = false;
    }
  }
  if (!had_selection) {
    if (!has_selection(page)) select_default_item(app, page);
    sound_selection_change(app, page, before);
    // A press with nothing on show only shows the choice: after a pause by
    // focus loss the player's first key must not pick anything unseen.
    input.button = false;
    return false;
  }
  sound_selection_change(app, page, before);
  if (!input.button) return false;
  input.button = false;
  activate_selection(app, page);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- public functions

bool mrb_intro_initialize(APP_INSTANCE *app) {
  q7f_set_gui_driver(nullptr);
  std::snprintf(app->sensitivity_text, sizeof app->sensitivity_text, "%s", SENSITIVITY_PLACEHOLDER);
  app->sensitivity_meaning[0] = '\0';
  mrb_update_option_texts(app);
  for (const PageSpec &entry : PAGES) {
    q7f_destroy_gui(app->menu[entry.page]);
    app->menu[entry.page] = build_page(app, entry);
    if (!app->menu[entry.page]) return false;
  }
  mrb_intro_center_menus(app);
  app->menu_state = MRB_MENU_MAIN;
  return true;
}

void mrb_intro_center_menus(APP_INSTANCE *app) {
  if (!app->lower_view) return;
  for (Q7F_GUI *page : app->menu) {
    if (page) q7f_center_gui(page, 0, static_cast<float>(app->lower_view->virtual_height));
  }
}

void mrb_intro_destroy_menus(APP_INSTANCE *app) {
  for (Q7F_GUI *&page : app->menu) {
    q7f_destroy_gui(page);
    page = nullptr;
  }
}

bool mrb_intro_process_menu(APP_INSTANCE *app, Q7F_GUI *page) {
  if (!page) return false;
  q7f_select_input_view(app->lower_view);
  switch (app->control_mode) {
    case MRB_CONTROL_MOUSE:
      return process_with_mouse(app, page);
    case MRB_CONTROL_TOUCH:
      return process_with_touch(app, page);
    case MRB_CONTROL_KEYS:
      return process_with_keys(app, page);
    default:
      return false;
  }
}

void _mrb_reset_menu_selection(APP_INSTANCE *app, int page) {
  Q7F_GUI *gui = page >= 0 && page < MRB_MENU_PAGES ? app->menu[page] : nullptr;
  if (!gui || app->control_mode != MRB_CONTROL_KEYS) return;
  gui->selected = 0;
  if (gui->elements > 0 && !gui->element[0].proc) q7f_select_next_gui_element(gui);
}

void _mrb_show_menu_page(APP_INSTANCE *app, int page) {
  app->menu_state = page;
  _mrb_reset_menu_selection(app, page);
}

void mrb_render_menu_page(Q7F_GUI *page) {
  if (!page) return;
  q7f_render_gui(page, 0);
  if (!has_selection(page) || !q7f_gui_current_driver || !q7f_gui_current_driver->get_element_edges) return;
  const Q7F_GUI_ELEMENT &element = page->element[page->selected];
  float left = 0, top = 0, right = 0, bottom = 0;
  q7f_gui_current_driver->get_element_edges(page, page->selected, &left, &top, &right, &bottom);
  if (bottom <= top) return;
  // Drawn where the lifted item is, in its colour over the same shadow.
  float tip_x = left + page->offset_x + element.hover_lift_x - MARKER_GAP;
  float middle_y = (top + bottom) * 0.5f + page->offset_y + element.hover_lift_y;
  const Q7fBitmapHold unbatched(false);
  for (int layer = 0; layer < 2; layer++) {
    float dx = layer == 0 ? element.shadow_x - element.hover_lift_x : 0;
    float dy = layer == 0 ? element.shadow_y - element.hover_lift_y : 0;
    ALLEGRO_COLOR color = layer == 0 ? MRB_COLOR_SHADOW : element.active_color;
    al_draw_filled_triangle(tip_x - MARKER_WIDTH + dx, middle_y - MARKER_HALF_HEIGHT + dy, tip_x + dx, middle_y + dy,
                            tip_x - MARKER_WIDTH + dx, middle_y + MARKER_HALF_HEIGHT + dy, color);
  }
}

void mrb_play_menu_sound(APP_INSTANCE *app, int slot) { mrb_play_sound(app, slot, MENU_SOUND_GAIN, 0.0f); }

bool mrb_page_needs_back_hint(int page) {
  for (const PageSpec &entry : PAGES) {
    if (entry.page == page) return entry.back_hint;
  }
  return false;
}

void mrb_render_back_hint(APP_INSTANCE *app, float bottom) {
  Q7F_FONT *font = app->font[MRB_FONT_MEDIUM];
  if (!font) return;
  float y = bottom - HINT_BOTTOM_MARGIN - q7f_get_font_line_height(font);
  mrb_shadow_text(font, q7f_color_white, MRB_COLOR_SHADOW, MENU_X, y, -HINT_SHADOW, HINT_SHADOW, Q7F_FONT_ALIGN_CENTER,
                  BACK_HINT);
}

void mrb_update_sensitivity_texts(APP_INSTANCE *app) {
  mrb_format_sensitivity(app->sensitivity_text, sizeof app->sensitivity_text, app->mouse_sensitivity);
  // The value already says "1:1" for direct steering; the line below says it in a word.
  const char *word = mrb_sensitivity_word(app->mouse_sensitivity);
  if (mrb_clamp_sensitivity(app->mouse_sensitivity) <= 0) word = DIRECT_STEERING_MEANING;
  std::snprintf(app->sensitivity_meaning, sizeof app->sensitivity_meaning, "%s", word);
}

void mrb_update_option_texts(APP_INSTANCE *app) {
  const bool fullscreen = q7f_flags & Q7F_USE_FULLSCREEN;
  // Short names: each line must fit the field's width in the large font.
  auto set = [app](int option, const char *name, const char *value) {
    std::snprintf(app->option_text[option], sizeof app->option_text[option], "%s: %s", name, value);
  };
  set(MRB_OPTION_MUSIC, "Music", on_off(app->music_enabled));
  set(MRB_OPTION_SOUND, "Effects", on_off(app->sound_enabled));
  set(MRB_OPTION_FULLSCREEN, "Fullscreen", on_off(fullscreen));
  set(MRB_OPTION_SENSITIVITY, "Mouse", mrb_sensitivity_word(app->mouse_sensitivity));
  set(MRB_OPTION_DIFFICULTY, "Mode", app->game_mode == MRB_MODE_EASY ? "Easy" : "Normal");
  set(MRB_OPTION_NAME, "Name", app->user_name);
  set(MRB_OPTION_UPLOAD, "Upload", on_off(app->upload_scores));
}

const char *mrb_sensitivity_word(float sensitivity) {
  sensitivity = mrb_clamp_sensitivity(sensitivity);
  if (sensitivity <= 0) return DIRECT_STEERING_TEXT;
  if (sensitivity < SLOW_BELOW) return "Slow";
  if (sensitivity > FAST_ABOVE) return "Fast";
  return "Normal";
}

float mrb_clamp_sensitivity(float sensitivity) {
  if (!std::isfinite(sensitivity)) return MRB_SENSITIVITY_MIN;
  if (sensitivity < MRB_SENSITIVITY_MIN) return MRB_SENSITIVITY_MIN;
  if (sensitivity > MRB_SENSITIVITY_MAX) return MRB_SENSITIVITY_MAX;
  return sensitivity;
}

void mrb_format_sensitivity(char *buffer, int size, float sensitivity) {
  if (!buffer || size <= 0) return;
  if (sensitivity > 0) {
    std::snprintf(buffer, static_cast<size_t>(size), "%1.2f", mrb_clamp_sensitivity(sensitivity));
  } else {
    std::snprintf(buffer, static_cast<size_t>(size), "%s", DIRECT_STEERING_TEXT);
  }
}

void mrb_fit_user_name(APP_INSTANCE *app) {
  Q7F_GUI *page = app->menu[MRB_MENU_NAME];
  if (!page) return;
  Q7F_FONT *large = app->font[MRB_FONT_LARGE];
  // The name and one more letter for the cursor, within the page's margins.
  bool fits = large && q7f_get_text_width(large, app->user_name) + q7f_get_text_width(large, "_") <=
                           MRB_VIRTUAL_WIDTH - 2 * NAME_MARGIN;
  for (int i = 0; i < page->elements; i++) {
    if (page->element[i].data != app->user_name) continue;
    page->element[i].resource = &app->font[fits ? MRB_FONT_LARGE : MRB_FONT_MEDIUM];
  }
}

void mrb_clean_user_name(char *name, int size) {
  if (!name || size <= 0) return;
  char *out = name;
  int characters = 0;
  for (const char *in = name; *in; in++) {
    auto byte = static_cast<unsigned char>(*in);
    if (mrb_is_name_control_byte(byte)) continue;
    // A UTF-8 lead byte (or ASCII) starts a character; the server takes no
    // more than it allows.
    if ((byte & 0xC0) != 0x80 && ++characters > MRB_MAX_USER_NAME_CHARACTERS) break;
    *out++ = *in;
  }
  *out = '\0';
  if (!*name) std::snprintf(name, static_cast<size_t>(size), "%s", MRB_DEFAULT_USER_NAME);
}
