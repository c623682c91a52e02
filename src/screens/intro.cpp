// The title screen: its tick (name editing and name sync, the idle logo
// slide and credits run, the first press and Escape) and its frame (the
// background, the logo, the notice, the credits panel, the best-score bar
// and the current menu page). Depends on the menus, the credits, the text
// services and the framework's views, input state and fonts.
#include "src/screens/intro.h"

#include <allegro5/allegro_primitives.h>

#include <cstdio>
#include <cstring>

#include "q7f/graphics/bitmap.h"
#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "q7f/input/mouse.h"
#include "q7f/audio/music.h"
#include "q7f/q7f.h"
#include "q7f/core/raii.h"
#include "q7f/text/text.h"
#include "q7f/input/touch.h"
#include "q7f/core/view.h"
#include "src/screens/credits.h"
#include "src/main.h"
#include "src/screens/menus.h"
#include "src/screens/screen_common.h"
#include "src/screens/screen_links.h"
#include "src/game/text.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr float SLIDE_SPEED = 4.0f;
constexpr float LOGO_CENTRE_Y = 220.0f;
constexpr float BAR_TOP = 440.0f, BAR_TEXT_Y = 480.0f;
constexpr float BAR_RIGHT = 540.5f, BAR_BOTTOM = 520.5f;
constexpr float TEXT_SHADOW = 2.0f, BAR_SHADOW = 4.0f;
constexpr int CURSOR_BLINK_TICKS = 15;
constexpr const char *NOTICE = "(c) 2026 Q7 Games";
// The waiting title asks for the press that shows the page, on for a second
// and off for half a second, so that it catches the eye but stays readable.
constexpr const char *PROMPT = "Click or press a key";
constexpr float PROMPT_Y = 350.0f;
constexpr int PROMPT_SHOWN_TICKS = 60, PROMPT_BLINK_TICKS = 90;

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

void run_text_entry(APP_INSTANCE *app) {
  int result = mrb_text_entry_logic();
  if (result == MRB_ENTRY_TYPING) return;
  if (result == MRB_ENTRY_DONE) mrb_menu_proc_profile_okay(app, 0, app->menu[MRB_MENU_NAME]);
  // Keys typed into the name must not come back as menu choices.
  q7f_clear_key_states();
  app->text_entry = false;
}

void animate_title(APP_INSTANCE *app) {
  MRB_CREDITS &credits = app->credits;
  switch (app->title_state) {
    case MRB_TITLE_IDLE:
      if (app->title_ticks > MRB_TITLE_IDLE_TICKS - 1) app->title_state = MRB_TITLE_LOGO_LEAVING;
      break;
    case MRB_TITLE_LOGO_LEAVING:
      app->logo_x -= SLIDE_SPEED;
      app->panel_x -= SLIDE_SPEED;
      if (app->logo_x < -MRB_VIRTUAL_WIDTH) {
        credits.state = MRB_CREDITS_SLIDING_IN;
        app->title_state = MRB_TITLE_CREDITS;
      }
      break;
    case MRB_TITLE_CREDITS:
      mrb_credits_logic(&credits);
      if (credits.current >= credits.entries) {
        credits.state = MRB_CREDITS_STOPPED;
        app->title_state = MRB_TITLE_LOGO_RETURNING;
      }
      break;
    case MRB_TITLE_LOGO_RETURNING:
      app->logo_x += SLIDE_SPEED;
      app->panel_x += SLIDE_SPEED;
      if (app->logo_x >= 0) {
        credits.current = 0;
        app->title_state = MRB_TITLE_IDLE;
        app->title_ticks = 0;  // counted up to 1 below
      }
      break;
    default:
      break;
  }
  app->title_ticks++;
}

// The page Escape leads back to: the options page from a page it opened,
// otherwise the main page.
int page_before(APP_INSTANCE *app) {
  bool from_options =
      app->options_visit && (app->menu_state == MRB_MENU_NAME || app->menu_state == MRB_MENU_SENSITIVITY);
  app->options_visit = false;
  return from_options ? MRB_MENU_OPTIONS : MRB_MENU_MAIN;
}

// Escape goes one page back; on the main page it hides the page again (wide)
// or quits (tall).
void go_back(APP_INSTANCE *app) {
  mrb_play_menu_sound(app, MRB_SOUND_MENU_BACK);
  if (app->landscape) {
    if (app->menu_state == MRB_MENU_MAIN) {
      mrb_intro_setup(app);
      app->show_menu = false;
      return;
    }
    if (app->menu_state == MRB_MENU_PLAY_AGAIN && app->music_enabled) q7f_play_music(MRB_TITLE_MUSIC);
    app->menu_state = page_before(app);
    return;
  }
  if (app->menu_state == MRB_MENU_MAIN) {
    q7f_exit();
  } else {
    app->menu_state = page_before(app);
  }
}

// The press that shows the page is used up, so it never also picks an item.
void wait_for_first_press(APP_INSTANCE *app) {
  if (mrb_screen_back_pressed()) {
    q7f_exit();
    return;
  }
  if (app->touch_index >= 0 && q7f_touch_pressed(app->touch_index)) {
    q7f_use_mouse_button_press(0);
    q7f_use_touch_press(app->touch_index);
    app->input.button = false;
    app->show_menu = true;
  } else if (app->input.button) {
    app->input.button = false;
    app->show_menu = true;
  }
}

void handle_input(APP_INSTANCE *app) {
  if (!app->show_menu) {
    wait_for_first_press(app);
    return;
  }
  // While a name is typed, Escape belongs to the editor.
  if (!app->text_entry && mrb_screen_back_pressed()) {
    go_back(app);
    return;
  }
  mrb_intro_process_menu(app, app->menu[app->menu_state]);
}

void draw_logo(APP_INSTANCE *app) {
  Q7F_BITMAP *logo = app->bitmap[MRB_IMAGE_LOGO];
  if (!logo || !logo->bitmap || app->graphics_size <= 0) return;
  int w = al_get_bitmap_width(logo->bitmap) / app->graphics_size;
  int h = al_get_bitmap_height(logo->bitmap) / app->graphics_size;
  float x = static_cast<float>(MRB_VIRTUAL_WIDTH / 2 - w / 2) + app->logo_x;
  float y = LOGO_CENTRE_Y - static_cast<float>(h / 2);
  q7f_draw_scaled_bitmap(logo, q7f_color_white, x, y, 0, static_cast<float>(w), static_cast<float>(h), 0);
}

void draw_notice(APP_INSTANCE *app) {
  Q7F_FONT *font = app->font[MRB_FONT_MEDIUM];
  float x = MRB_VIRTUAL_WIDTH / 2 - q7f_get_text_width(font, NOTICE) * 0.5f + app->logo_x;
  float y = MRB_FIELD_HEIGHT - 2 * q7f_get_font_line_height(app->font[MRB_FONT_NORMAL]);
  mrb_shadow_text(font, q7f_color_white, al_map_rgba_f(0, 0, 0, 0.5f), x, y, -TEXT_SHADOW, TEXT_SHADOW, 0, NOTICE);
}

void draw_prompt(APP_INSTANCE *app) {
  if (app->show_menu || app->title_state != MRB_TITLE_IDLE) return;
  if (app->title_ticks % PROMPT_BLINK_TICKS >= PROMPT_SHOWN_TICKS) return;
  Q7F_FONT *font = app->font[MRB_FONT_NORMAL];
  float x = MRB_VIRTUAL_WIDTH / 2 - q7f_get_text_width(font, PROMPT) * 0.5f + app->logo_x;
  mrb_shadow_text(font, q7f_color_white, MRB_COLOR_SHADOW, x, PROMPT_Y, -TEXT_SHADOW, TEXT_SHADOW, 0, PROMPT);
}

// The cursor after the name being typed, blinking every quarter second.
void draw_text_cursor(APP_INSTANCE *app) {
  if (!app->text_entry || (app->title_ticks / CURSOR_BLINK_TICKS) % 2 == 0) return;
  Q7F_GUI *page = app->menu[MRB_MENU_NAME];
  if (!page || page->elements < 2) return;
  const Q7F_GUI_ELEMENT &name = page->element[1];
  Q7F_FONT *font = *static_cast<Q7F_FONT **>(name.resource);
  float x = name.x + page->offset_x + q7f_get_text_width(font, app->user_name) * 0.5f;
  float y = static_cast<float>(name.y + page->offset_y);
  mrb_shadow_text(font, q7f_color_white, al_map_rgba_f(0, 0, 0, 0.5f), x, y, -TEXT_SHADOW, TEXT_SHADOW, 0, "_");
}

void draw_menu_page(APP_INSTANCE *app) {
  q7f_select_view(app->lower_view);
  al_hold_bitmap_drawing(true);
  if (app->menu_state == MRB_MENU_NAME) mrb_fit_user_name(app);
  mrb_render_menu_page(app->menu[app->menu_state]);
  if (app->menu_state == MRB_MENU_NAME) draw_text_cursor(app);
  if (mrb_page_needs_back_hint(app->menu_state)) {
    mrb_render_back_hint(app, static_cast<float>(app->lower_view->virtual_height));
  }
  al_hold_bitmap_drawing(false);
}

bool stored_name_differs(const APP_INSTANCE *app) {
  const char *stored = al_get_config_value(q7f_user_data, GAME_DATA, "User Name");
  return !stored || std::strcmp(stored, app->user_name) != 0;
}

}  // namespace

// ---------------------------------------------------------------- public functions

void mrb_intro_setup(APP_INSTANCE *app) {
  q7f_clear_touch_state();
  app->logo_x = 0;
  app->panel_x = MRB_VIRTUAL_WIDTH;
  app->credits.current = 0;
  app->credits.state = MRB_CREDITS_STOPPED;
  app->credits.x = -MRB_VIRTUAL_WIDTH;
  app->menu_state = MRB_MENU_MAIN;
  app->title_state = MRB_TITLE_IDLE;
  app->title_ticks = 0;
}

void mrb_sync_user_name(APP_INSTANCE *app) {
  if (!q7f_user_data) return;
  bool pending = false;
  if (!app->name_upload_read) {
    const char *uploaded = al_get_config_value(q7f_user_data, GAME_DATA, "User Name Uploaded");
    pending = uploaded && std::strcmp(uploaded, "false") == 0;
    app->name_upload_read = true;
  }
  // A name with control bytes (typed, or stored by hand) is stored without them.
  mrb_clean_user_name(app->user_name, sizeof app->user_name);
  if (!pending && !stored_name_differs(app)) return;
  al_set_config_value(q7f_user_data, GAME_DATA, "User Name Uploaded", "false");
  al_set_config_value(q7f_user_data, GAME_DATA, "User Name", app->user_name);
  q7f_save_user_data();
  // The name goes to the server only with the player's consent and a key.
  if (!app->upload_scores || !app->user_key[0]) return;
  Q7fTimerPause pause(q7f_timer);
  mrb_show_message(app, "Synchronizing User Key Data...");
  if (mrb_send_user_name_proc && mrb_send_user_name_proc(app)) {
    al_remove_config_key(q7f_user_data, GAME_DATA, "User Name Uploaded");
    q7f_save_user_data();
  }
}

void mrb_intro_logic(APP_INSTANCE *app) {
  mrb_update_sensitivity_texts(app);
  mrb_update_option_texts(app);
  if (app->text_entry) {
    run_text_entry(app);
  } else {
    mrb_sync_user_name(app);
  }
  mrb_link_face_logic(app);
  mrb_link_background_logic(app);
  animate_title(app);
  handle_input(app);
}

void mrb_intro_render(APP_INSTANCE *app) {
  mrb_screen_render_backdrop(app);
  if (!app->landscape || !app->show_menu) {
    draw_logo(app);
    mrb_credits_render(app, app->panel_x);
    al_hold_bitmap_drawing(true);
    draw_notice(app);
    draw_prompt(app);
  }
  al_hold_bitmap_drawing(false);
  mrb_intro_render_split(app);
  if (app->show_menu) draw_menu_page(app);
}

void mrb_intro_render_split(APP_INSTANCE *app) {
  bool held = al_is_bitmap_drawing_held();
  al_hold_bitmap_drawing(false);
  al_draw_filled_rectangle(0, BAR_TOP, BAR_RIGHT, BAR_BOTTOM, al_map_rgba_f(0, 0, 0, 0.5f));
  al_hold_bitmap_drawing(true);
  Q7F_FONT *font = app->font[MRB_FONT_LARGE];
  ALLEGRO_COLOR shadow = al_map_rgba_f(0, 0, 0, 0.25f);
  constexpr float x = MRB_VIRTUAL_WIDTH / 2;
  mrb_shadow_text(font, q7f_color_white, shadow, x, BAR_TEXT_Y - q7f_get_font_line_height(font), -BAR_SHADOW,
                  BAR_SHADOW, Q7F_FONT_ALIGN_CENTER, "High Score");
  char score[32];
  int mode = app->game_mode == MRB_MODE_EASY ? MRB_MODE_EASY : MRB_MODE_NORMAL;
  std::snprintf(score, sizeof score, "%d", static_cast<int>(app->game.high_score[mode]));
  mrb_shadow_text(font, q7f_color_white, shadow, x, BAR_TEXT_Y, -BAR_SHADOW, BAR_SHADOW, Q7F_FONT_ALIGN_CENTER, score);
  al_hold_bitmap_drawing(held);
}
