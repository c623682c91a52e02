// The title screen: the first level's colour, the background, the logo and
// the best score of the chosen mode. Escape leaves the game.
#include "src/intro.h"

#include <cstdio>

#include "q7f/bitmap.h"
#include "q7f/keyboard.h"
#include "q7f/q7f.h"
#include "q7f/text.h"
#include "q7f/view.h"
#include "src/main.h"
#include "src/text.h"

namespace {

constexpr float LOGO_Y = 60.0f;
constexpr float SCORE_Y = 330.0f;

void draw_logo(APP_INSTANCE *app) {
  Q7F_BITMAP *logo = app->bitmap[MRB_IMAGE_LOGO];
  if (!logo || !logo->bitmap) return;
  // The logo is drawn at its size in the 1x set.
  float width = static_cast<float>(al_get_bitmap_width(logo->bitmap)) / app->graphics_size;
  float height = static_cast<float>(al_get_bitmap_height(logo->bitmap)) / app->graphics_size;
  q7f_draw_scaled_bitmap(logo, q7f_color_white, (MRB_VIRTUAL_WIDTH - width) / 2, LOGO_Y, 0, width, height, 0);
}

}  // namespace

void mrb_intro_logic(APP_INSTANCE *app) {
  app->title_ticks++;
  if (q7f_use_key_press(ALLEGRO_KEY_ESCAPE)) q7f_exit();
}

void mrb_intro_render(APP_INSTANCE *app) {
  q7f_select_view(app->main_view);
  al_clear_to_color(app->level_color[0]);
  if (Q7F_BITMAP *background = app->bitmap[MRB_IMAGE_BACKGROUND]) {
    q7f_draw_bitmap(background, q7f_color_white, 0, 0, 0, 0);
  }
  draw_logo(app);
  char text[64];
  std::snprintf(text, sizeof text, "Best: %u", app->game.high_score[app->game_mode]);
  mrb_shadow_text(app->font[MRB_FONT_NORMAL], q7f_color_white, MRB_COLOR_SHADOW, MRB_VIRTUAL_WIDTH / 2,
                  SCORE_Y, -2, 2, Q7F_FONT_ALIGN_CENTER, text);
}
