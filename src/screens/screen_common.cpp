// What the title, leaderboard and privacy screens share. Depends on the
// framework's keyboard, touch, views and bitmaps, the menus, the title
// screen's bar and the links to the background objects.
#include "src/screens/screen_common.h"

#include "q7f/graphics/bitmap.h"
#include "q7f/input/keyboard.h"
#include "q7f/q7f.h"
#include "q7f/input/touch.h"
#include "q7f/core/view.h"
#include "src/screens/intro.h"
#include "src/main.h"
#include "src/screens/menus.h"
#include "src/screens/screen_links.h"

bool mrb_screen_back_pressed() {
  bool escape = q7f_use_key_press(ALLEGRO_KEY_ESCAPE);
  bool back = q7f_use_key_press(ALLEGRO_KEY_BACK);
  return escape || back;
}

bool mrb_screen_any_touch_pressed() {
  bool pressed = false;
  for (int slot = 0; slot < Q7F_TOUCH_SLOTS; slot++) pressed = q7f_use_touch_press(slot) || pressed;
  return pressed;
}

void mrb_screen_back_logic(APP_INSTANCE *app, void (*leave)(APP_INSTANCE *app)) {
  mrb_link_background_logic(app);
  if (app->landscape) {
    // Every way back is used up in the same tick, so that none is left over
    // for the screen that follows.
    bool touched = mrb_screen_any_touch_pressed();
    bool backed = mrb_screen_back_pressed();
    bool button = app->input.button;
    app->input.button = false;
    if (touched || backed || button) leave(app);
  } else if (!mrb_intro_process_menu(app, app->menu[app->menu_state]) && mrb_screen_back_pressed()) {
    leave(app);
  }
  // Leaving resets the clock of the title screen, which counts on from there.
  app->title_ticks++;
}

void mrb_screen_render_backdrop(APP_INSTANCE *app) {
  q7f_select_view(nullptr);
  al_clear_to_color(app->level_color[0]);
  q7f_select_view(app->main_view);
  al_hold_bitmap_drawing(true);
  mrb_link_background_render(app);
  q7f_draw_bitmap(app->bitmap[MRB_IMAGE_BACKGROUND], q7f_color_white, 0, 0, 0, 0);
}

void mrb_screen_render_front(APP_INSTANCE *app) {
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
