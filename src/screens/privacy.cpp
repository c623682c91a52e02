// The privacy screen: the notice drawn line by line, and leaving it by any
// press (wide layout) or by its "Back" page (tall layout), Escape in both.
// Depends on the menus, what the screens share and the text services.
#include "src/screens/privacy.h"

#include "q7f/q7f.h"
#include "q7f/text/text.h"
#include "src/main.h"
#include "src/screens/menus.h"
#include "src/screens/screen_common.h"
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

void leave(APP_INSTANCE *app) {
  app->input.button = false;
  mrb_menu_proc_privacy_back(app, 0, app->menu[MRB_MENU_PRIVACY]);
}

}  // namespace

// ---------------------------------------------------------------- public functions

void mrb_privacy_logic(APP_INSTANCE *app) { mrb_screen_back_logic(app, leave); }

void mrb_privacy_render(APP_INSTANCE *app) {
  mrb_screen_render_backdrop(app);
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
  mrb_screen_render_front(app);
}
