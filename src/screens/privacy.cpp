// The privacy screen: the notice drawn line by line, and leaving it by any
// press (wide layout) or by its "Back" page (tall layout), Escape in both.
// Depends on the menus, the title screen's bar and the text services.
#include "src/screens/privacy.h"

#include "q7f/graphics/bitmap.h"
#include "q7f/q7f.h"
#include "q7f/input/keyboard.h"
#include "q7f/text/text.h"
#include "q7f/input/touch.h"
#include "q7f/core/view.h"
#include "src/screens/intro.h"
#include "src/main.h"
#include "src/screens/menus.h"
#include "src/screens/screen_links.h"
#include "src/game/text.h"

const char *const mrb_privacy_notice[MRB_PRIVACY_LINES] = {
    "",
    "",
    "",
    "Information We Collect:",
    "",
    " We collect only enough",
    " information to process your",
    " request. With regards to this",
    " software, that entails storing",
    " any scores you submit to our",
    " leaderboards (includes your",
    " profile name and score",
    " information).",
    "",
    "",
    "What We Do with Your",
    "Information:",
    "",
    " Your leaderboard data is",
    " accessible to everyone, so it",
    " is advisable to not put",
    " personal information you don't",
    " want to share in your screen",
    " name.",
};

// ---------------------------------------------------------------- internal functions

namespace {

constexpr float NOTICE_LEFT = 8.0f;
constexpr float NOTICE_TOP = 24.0f;
// Lines of a paragraph sit a little apart and an empty line only parts
// paragraphs, so that the notice reads as paragraphs, not as one block.
constexpr float NOTICE_LINE_HEIGHT = 19.0f;
constexpr float NOTICE_PARAGRAPH_GAP = 10.0f;
constexpr float SHADOW_OFFSET = 2.0f;

bool back_pressed() {
  bool escape = q7f_use_key_press(ALLEGRO_KEY_ESCAPE);
  bool back = q7f_use_key_press(ALLEGRO_KEY_BACK);
  return escape || back;
}

// Every touch slot with a new press; all of them are used up.
bool any_touch_pressed() {
  bool pressed = false;
  for (int slot = 0; slot < Q7F_TOUCH_SLOTS; slot++) pressed = q7f_use_touch_press(slot) || pressed;
  return pressed;
}

void leave(APP_INSTANCE *app) {
  app->input.button = false;
  mrb_menu_proc_privacy_back(app, 0, app->menu[MRB_MENU_PRIVACY]);
}

}  // namespace

// ---------------------------------------------------------------- public functions

void mrb_privacy_logic(APP_INSTANCE *app) {
  mrb_link_background_logic(app);
  if (app->landscape) {
    bool touched = any_touch_pressed();
    bool backed = back_pressed();
    if (touched || backed || app->input.button) leave(app);
  } else if (!mrb_intro_process_menu(app, app->menu[app->menu_state]) && back_pressed()) {
    leave(app);
  }
  // Leaving resets the clock of the title screen, which counts on from there.
  app->title_ticks++;
}

void mrb_privacy_render(APP_INSTANCE *app) {
  q7f_select_view(nullptr);
  al_clear_to_color(app->level_color[0]);
  q7f_select_view(app->main_view);
  al_hold_bitmap_drawing(true);
  mrb_link_background_render(app);
  q7f_draw_bitmap(app->bitmap[MRB_IMAGE_BACKGROUND], q7f_color_white, 0, 0, 0, 0);
  ALLEGRO_COLOR shadow = al_map_rgba_f(0, 0, 0, 0.5f);
  float y = NOTICE_TOP;
  for (const char *line : mrb_privacy_notice) {
    // Leading empty lines are the top margin, which NOTICE_TOP already is.
    if (!*line) {
      if (y > NOTICE_TOP) y += NOTICE_PARAGRAPH_GAP;
      continue;
    }
    mrb_shadow_text(app->font[MRB_FONT_NORMAL], q7f_color_white, shadow, NOTICE_LEFT, y, -SHADOW_OFFSET,
                    SHADOW_OFFSET, 0, line);
    y += NOTICE_LINE_HEIGHT;
  }
  // The wide layout has no "Back" item: any press leaves, and a hint says so.
  if (app->landscape) mrb_render_back_hint(app, MRB_FIELD_HEIGHT);
  al_hold_bitmap_drawing(false);
  mrb_intro_render_split(app);
  if (app->landscape) return;
  q7f_select_view(app->lower_view);
  al_hold_bitmap_drawing(true);
  mrb_render_menu_page(app->menu[app->menu_state]);
  al_hold_bitmap_drawing(false);
}
