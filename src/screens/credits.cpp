// The credits run: who made Marblo and the font it uses, each entry sliding
// in from both sides, holding, and sliding out; and the panel of balls that
// waves behind it. Depends on the fonts, bitmaps and shadowed text.
#include "src/screens/credits.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "q7f/graphics/bitmap.h"
#include "q7f/q7f.h"
#include "q7f/text/text.h"
#include "src/main.h"
#include "src/screens/screen_links.h"
#include "src/game/text.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr float SLIDE_SPEED = 8.0f;
// An entry holds for (lines + 1) * 120 ticks, because the title counts as a line; two lines hold
// for 360 ticks.
constexpr int HOLD_TICKS_PER_LINE = 120;  // two seconds
constexpr float CENTRE_Y = 220.0f;
constexpr float SHADOW_OFFSET = 4.0f;
constexpr int PANEL_BALLS = 16;
constexpr int BALL_IMAGES = 6;
constexpr float BALL_SIZE = 32.0f, BALL_SPACING = 32.0f, BALL_LEFT = 18.0f;
constexpr float WAVE_HEIGHT = 32.0f, WAVE_STEP = 4.0f, WAVE_SLOWNESS = 10.0f;
constexpr float TOP_ROW_Y = 44.0f, BOTTOM_ROW_Y = 363.0f;

// Only the listed lines are set, and the rest are null pointers that end the list; an entry with
// all eight filled has no terminator, so setup also stops at MRB_CREDITS_MAX_LINES.
struct Entry {
  const char *title;
  const char *lines[MRB_CREDITS_MAX_LINES];
};

// The makers are the project's own; the font is Debian's fonts-pc, kept
// with its licence beside it in the data folder.
constexpr Entry ENTRIES[] = {
    {"Production", {"Q7 Games"}},
    {"Design", {"Q7 Games"}},
    {"Programming", {"The Marblo Team"}},
    {"Graphics", {"The Marblo Team", "with marblo_art"}},
    {"Font", {"Px IBM CGA", "by", "VileR"}},
    {"Sound", {"The Marblo Team", "with marblo_sounds"}},
    {"Music", {"The Marblo Team"}},
    {"Testing", {"The Marblo Team", "Q7 Games", "and you"}},
};

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

// snprintf cuts text at MRB_CREDITS_TEXT_SIZE - 1 characters and always ends it with a null.
void copy_text(char *buffer, const char *text) { std::snprintf(buffer, MRB_CREDITS_TEXT_SIZE, "%s", text); }

void draw_ball_rows(APP_INSTANCE *app, float x) {
  float t = static_cast<float>(app->title_ticks);
  for (int i = 0; i < PANEL_BALLS; i++) {
    float ball_x = BALL_SPACING * i + BALL_LEFT + x;
    // The phase moves 0.1 radian per title tick, and neighbouring balls are 0.4 radian apart. The
    // bottom row uses cosine and images shifted by three, so it moves out of step with the top
    // row.
    float phase = (WAVE_STEP * i + t) / WAVE_SLOWNESS;
    q7f_draw_scaled_bitmap(app->bitmap[i % BALL_IMAGES], q7f_color_white, ball_x,
                           WAVE_HEIGHT * std::sin(phase) + TOP_ROW_Y, 0, BALL_SIZE, BALL_SIZE, 0);
    q7f_draw_scaled_bitmap(app->bitmap[(i + 3) % BALL_IMAGES], q7f_color_white, ball_x,
                           WAVE_HEIGHT * std::cos(phase) + BOTTOM_ROW_Y, 0, BALL_SIZE, BALL_SIZE, 0);
  }
}

void draw_entry(APP_INSTANCE *app, float x) {
  const MRB_CREDITS &credits = app->credits;
  const MRB_CREDITS_ENTRY &entry = credits.entry[credits.current];
  Q7F_FONT *font = app->font[MRB_FONT_LARGE];
  float h = q7f_get_font_line_height(font);
  float centre = x + MRB_VIRTUAL_WIDTH / 2;
  // This centres the title and its lines as one block on CENTRE_Y. With h = 16 and two lines, y =
  // 220 - 16 * 3 * 0.5 = 196; the title sits at 196 and the lines at 212 and 228.
  float y = CENTRE_Y - h * (entry.lines + 1) * 0.5f;
  ALLEGRO_COLOR shadow = al_map_rgba_f(0, 0, 0, 0.5f);
  mrb_shadow_text(font, al_map_rgba_f(1, 1, 0, 1), shadow, centre + credits.x, y, -SHADOW_OFFSET, SHADOW_OFFSET,
                  Q7F_FONT_ALIGN_CENTER, entry.title);
  // The title and odd lines come in from the left, even lines from the right.
  for (int j = 0; j < entry.lines; j++) {
    y += h;
    // j = 0 gets -credits.x, a positive shift while x is negative, so it enters from the right.
    float shift = j % 2 ? credits.x : -credits.x;
    mrb_shadow_text(font, q7f_color_white, shadow, centre + shift, y, -SHADOW_OFFSET, SHADOW_OFFSET,
                    Q7F_FONT_ALIGN_CENTER, entry.line[j]);
  }
}

}  // namespace

// ---------------------------------------------------------------- public functions

void mrb_setup_credits(MRB_CREDITS *credits) {
  // Zeroing leaves state STOPPED, current 0, x 0 and every line count 0 before the entries are
  // counted in.
  std::memset(credits, 0, sizeof *credits);
  for (const Entry &source : ENTRIES) {
    MRB_CREDITS_ENTRY &entry = credits->entry[credits->entries++];
    copy_text(entry.title, source.title);
    while (entry.lines < MRB_CREDITS_MAX_LINES && source.lines[entry.lines]) {
      copy_text(entry.line[entry.lines], source.lines[entry.lines]);
      entry.lines++;
    }
  }
}

void mrb_credits_logic(MRB_CREDITS *credits) {
  // The title screen ends the run once current reaches entries, so an index out of range does
  // nothing.
  if (credits->current < 0 || credits->current >= credits->entries) return;
  switch (credits->state) {
    case MRB_CREDITS_SLIDING_IN:
      // x snaps to 0 rather than overshooting the centre. From -MRB_VIRTUAL_WIDTH it rises 8 per
      // tick.
      if (credits->x + SLIDE_SPEED >= 0) {
        credits->x = 0;
        credits->state = MRB_CREDITS_HOLDING;
        credits->ticks = 0;
      } else {
        credits->x += SLIDE_SPEED;
      }
      break;
    case MRB_CREDITS_HOLDING:
      // Pre-increment makes the first holding tick count as 1.
      if (++credits->ticks >= (credits->entry[credits->current].lines + 1) * HOLD_TICKS_PER_LINE) {
        credits->state = MRB_CREDITS_SLIDING_OUT;
      }
      break;
    case MRB_CREDITS_SLIDING_OUT:
      credits->x -= SLIDE_SPEED;
      // x is not reset here. The next entry slides in from just past the left edge, where this one
      // left.
      if (credits->x < -MRB_VIRTUAL_WIDTH) {
        credits->ticks = 0;
        credits->current++;
        credits->state = MRB_CREDITS_SLIDING_IN;
      }
      break;
    default:
      break;
  }
}

void mrb_credits_render(APP_INSTANCE *app, float x) {
  // The background and ball bitmaps are drawn while drawing is held, and the hold is released
  // before the entry's text.
  al_hold_bitmap_drawing(true);
  mrb_link_background_render(app);
  draw_ball_rows(app, x);
  al_hold_bitmap_drawing(false);
  const MRB_CREDITS &credits = app->credits;
  // The balls show even when the run is stopped; the text shows only while an entry in range is
  // running.
  if (credits.state == MRB_CREDITS_STOPPED || credits.current < 0 || credits.current >= credits.entries) return;
  draw_entry(app, x);
}
