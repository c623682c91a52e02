// Drawing the game screen: the field with its background, the rings, the
// balls, the player with its eyes, the splash particles, the bar with score,
// lives and the face, and the start prompt or the pause veil. Reads the game
// state only. Depends on the framework's views, bitmaps and text, and on the
// background objects, particles and the pause page.
#include <allegro5/allegro_primitives.h>

#include <cstdio>

#include "q7f/graphics/bitmap.h"
#include "q7f/q7f.h"
#include "q7f/text/text.h"
#include "q7f/core/view.h"
#include "src/game/bg_object.h"
#include "src/game/game.h"
#include "src/game/game_pause.h"
#include "src/main.h"
#include "src/game/particle.h"
#include "src/game/text.h"

// ---------------------------------------------------------------- constants

namespace {

// A quarter-strength black, used as the shadow of the bar's text and of the face.
constexpr ALLEGRO_COLOR BAR_SHADOW = {0, 0, 0, 0.25f};
constexpr ALLEGRO_COLOR COMBO_TINT = {0.125f, 0.125f, 0.125f, 0.125f};
constexpr ALLEGRO_COLOR SHIELD_TINT = {0.125f, 0.125f, 0.0625f, 0.125f};
constexpr ALLEGRO_COLOR OVERLAP_TINT = {0.75f, 0.75f, 0.75f, 0.75f};
// The combo ring starts this much wider than the player and shrinks to the player's diameter as
// combo_ticks runs to COMBO_WINDOW_TICKS; with radius 16, halfway through the window it is 32 +
// 128 - 64 = 96 across.
constexpr float COMBO_RING_GROWTH = 128.0f;
// A target mark on a ball that is not highlighted is drawn 64 across.
constexpr float TARGET_HALF_SIZE = 32.0f;
constexpr float SMALL_SHADOW = 2.0f;
constexpr float LARGE_SHADOW = 4.0f;
// The start prompt switches colour every six ticks: ticks 0 to 5 white, 6 to 11 yellow, and so on.
constexpr int BLINK_TICKS = 6;
constexpr float WIDE_CAPTION_Y = 8.0f;
// The bar spans y 440 to 520 of the main view; each label sits one large line above BAR_TEXT_Y,
// with its value at BAR_TEXT_Y.
constexpr float BAR_TOP = 440.0f, BAR_BOTTOM = 520.0f, BAR_TEXT_Y = 480.0f, BAR_MARGIN = 8.0f;
// Half a unit added to the far edges so the fills cover the last row and column.
constexpr float EDGE_SLACK = 0.5f;
// The face is a 64-unit square whose left edge is 32 left of the centre; its shadow copy sits 4
// units left and 4 units down.
constexpr float FACE_SIZE = 64.0f, FACE_X = 32.0f, FACE_Y = 448.0f, FACE_SHADOW = 4.0f;

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

// The virtual display width as a float, for centring and right-aligning text.
float vw() { return static_cast<float>(q7f_virtual_display_width); }

// Builds a colour at run time, for the target tints that change with each ball's highlight.
ALLEGRO_COLOR tint(float r, float g, float b, float a) { return {r, g, b, a}; }

// Draws an image size x size, centred on (x, y).
void draw_centred(Q7F_BITMAP *bitmap, ALLEGRO_COLOR color, float x, float y, float size) {
  q7f_draw_scaled_bitmap(bitmap, color, x - size / 2, y - size / 2, 0, size, size, 0);
}

// Draws an image turned about its centre, its half-size scaled to r.
void draw_turned(Q7F_BITMAP *bitmap, float x, float y, float r, float angle) {
  // A missing image or one with no size is skipped; a zero size would divide by zero in the scales
  // below.
  if (!bitmap || !bitmap->bitmap || bitmap->target_width <= 0 || bitmap->target_height <= 0) return;
  float cx = bitmap->target_width / 2, cy = bitmap->target_height / 2;
  // Scaling by r over the half-size makes the drawn image 2r across, whatever its own size.
  q7f_draw_scaled_rotated_bitmap(bitmap, MRB_COLOR_WHITE, cx, cy, x, y, 0, angle, r / cx, r / cy, 0);
}

void text_with_shadow(APP_INSTANCE *app, int font, ALLEGRO_COLOR color, ALLEGRO_COLOR shadow, float offset, float x,
                      float y, int flags, const char *text) {
  mrb_shadow_text(app->font[font], color, shadow, x, y, -offset, offset, flags, text);
}

void draw_rings(APP_INSTANCE *app) {
  const MRB_GAME &game = app->game;
  const MRB_BALL &player = game.player;
  Q7F_BITMAP *ring = app->bitmap[MRB_IMAGE_COMBO];
  // The ring shows only while a combo runs.
  if (game.combo != 0) {
    float s = 2 * player.radius + COMBO_RING_GROWTH -
              static_cast<float>(player.combo_ticks) / COMBO_WINDOW_TICKS * COMBO_RING_GROWTH;
    draw_centred(ring, COMBO_TINT, player.x, player.y, s);
  }
  // The shield ring stays centred where the shield opened and does not follow the player.
  if (game.shield) draw_centred(ring, SHIELD_TINT, game.shield_x, game.shield_y, 2 * game.shield_radius);
}

void draw_balls(APP_INSTANCE *app) {
  const MRB_GAME &game = app->game;
  for (int i = 0; i < game.balls; i++) {
    const MRB_BALL &ball = game.ball[i];
    if (!ball.active) continue;
    draw_centred(app->bitmap[ball.kind], ball.overlap ? OVERLAP_TINT : MRB_COLOR_WHITE, ball.x, ball.y, 2 * ball.radius);
  }
  // Target marks go in a second pass so that no ball is drawn over a mark.
  Q7F_BITMAP *target = app->bitmap[MRB_IMAGE_TARGET];
  for (int i = 0; i < game.balls; i++) {
    const MRB_BALL &ball = game.ball[i];
    if (!ball.active || ball.kind != game.player.kind) continue;
    // While highlight counts down, the mark shrinks to its resting size and t rises to 1, so it
    // grows more opaque; at half of HIGHLIGHT_TICKS, t is 0.5. On an overlapping ball the blue
    // channel is halved.
    float h = static_cast<float>(ball.highlight);
    float s = 2 * h + TARGET_HALF_SIZE;
    float t = 1 - h / HIGHLIGHT_TICKS;
    draw_centred(target, ball.overlap ? tint(t, t, 0.5f * t, t) : tint(t, t, t, t), ball.x, ball.y, 2 * s);
  }
}

void draw_player(APP_INSTANCE *app) {
  const MRB_GAME &game = app->game;
  const MRB_BALL &player = game.player;
  if (!player.active) return;
  // While waiting for the start the player is not drawn; the kind check keeps the image index
  // inside the ball images. The body is drawn unturned, and only the eyes turn to player.angle.
  if (game.game_state != MRB_GAME_WAITING && player.kind >= 0 && player.kind < MRB_BALL_COLORS) {
    draw_turned(app->bitmap[player.kind], player.x, player.y, player.radius, 0);
    draw_turned(app->bitmap[MRB_IMAGE_BALL_EYES], player.x, player.y, player.radius, player.angle);
    al_hold_bitmap_drawing(true);
  }
  if (game.combo != 0) {
    // Sixteen characters hold any 32-bit value with its sign.
    char text[16];
    std::snprintf(text, sizeof text, "%d", game.combo_points);
    text_with_shadow(app, MRB_FONT_NORMAL, MRB_COLOR_WHITE, MRB_COLOR_SHADOW, SMALL_SHADOW, player.x,
                     player.y - player.radius - COMBO_TEXT_GAP, Q7F_FONT_ALIGN_CENTER, text);
  }
}

void fill(float x1, float y1, float x2, float y2, ALLEGRO_COLOR color) { al_draw_filled_rectangle(x1, y1, x2, y2, color); }

// Shades everything of the lower view outside the area where a click starts.
void shade_outside_start_area(const Q7F_VIEW *view) {
  float w = static_cast<float>(view->virtual_width), h = static_cast<float>(view->virtual_height);
  float left = START_MARGIN, top = START_MARGIN, right = w - START_MARGIN, bottom = h - START_MARGIN;
  float full_w = MRB_FIELD_WIDTH + EDGE_SLACK;
  // When the margins leave no area, the whole width is shaded; otherwise four bands, above, below,
  // left and right, frame the area.
  if (right <= left || bottom <= top) {
    fill(0, 0, full_w, h, MRB_COLOR_SHADOW);
    return;
  }
  fill(0, 0, full_w, top, MRB_COLOR_SHADOW);
  fill(0, bottom, full_w, h, MRB_COLOR_SHADOW);
  fill(0, top, left, bottom, MRB_COLOR_SHADOW);
  fill(right, top, full_w, bottom, MRB_COLOR_SHADOW);
}

void draw_paused(APP_INSTANCE *app, ALLEGRO_COLOR prompt, float caption_y) {
  q7f_select_view(app->main_view);
  // The veil covers the whole main view, bar included.
  fill(0, 0, app->main_view->virtual_width + EDGE_SLACK, app->main_view->virtual_height + EDGE_SLACK, MRB_COLOR_SHADOW);
  al_hold_bitmap_drawing(true);
  // The "Paused" caption is drawn only in the tall layout.
  if (!app->landscape) {
    text_with_shadow(app, MRB_FONT_LARGE, prompt, MRB_COLOR_SHADOW, LARGE_SHADOW, vw() / 2, caption_y,
                     Q7F_FONT_ALIGN_CENTER, "Paused");
  }
  // The pause page is drawn in the lower view.
  q7f_select_view(app->lower_view);
  mrb_game_pause_menu_render(app);
}

void draw_waiting(APP_INSTANCE *app, ALLEGRO_COLOR prompt, float caption_y, const char *first, const char *second) {
  // In the tall layout the field and bar are shaded down to the bar's bottom.
  if (!app->landscape) fill(0, 0, vw(), BAR_BOTTOM, MRB_COLOR_SHADOW);
  q7f_select_view(app->lower_view);
  q7f_set_clipping_rectangle(0, 0, 0, 0);
  shade_outside_start_area(app->lower_view);
  al_hold_bitmap_drawing(true);
  // The level caption goes in the main view, then drawing returns to the lower view for the
  // prompt.
  if (app->game.show_level) {
    q7f_select_view(app->main_view);
    char text[32];
    // Levels are counted from 0 and shown from 1.
    std::snprintf(text, sizeof text, "Level %d", app->game.level + 1);
    text_with_shadow(app, MRB_FONT_LARGE, prompt, MRB_COLOR_SHADOW, LARGE_SHADOW, vw() / 2, caption_y,
                     Q7F_FONT_ALIGN_CENTER, text);
    q7f_select_view(app->lower_view);
  }
  float h = static_cast<float>(app->lower_view->virtual_height);
  float line = q7f_get_font_line_height(app->font[MRB_FONT_LARGE]);
  // The two prompt words stack: the first ends one line above the lower view's middle, the second
  // starts at it.
  text_with_shadow(app, MRB_FONT_LARGE, prompt, MRB_COLOR_SHADOW, LARGE_SHADOW, vw() / 2, h / 2 - line,
                   Q7F_FONT_ALIGN_CENTER, first);
  text_with_shadow(app, MRB_FONT_LARGE, prompt, MRB_COLOR_SHADOW, LARGE_SHADOW, vw() / 2, h / 2, Q7F_FONT_ALIGN_CENTER,
                   second);
}

}  // namespace

// ---------------------------------------------------------------- public functions

void mrb_game_render(APP_INSTANCE *app) {
  const MRB_GAME &game = app->game;
  // Nothing is drawn until both views exist.
  if (!app->main_view || !app->lower_view) return;
  // Touch is the default prompt; the mouse says "Click Here" in the wide layout and "Click
  // Anywhere" in the tall one, and keys say "Press Button".
  const char *first = "Touch", *second = "Screen";
  if (app->control_mode == MRB_CONTROL_MOUSE) {
    first = "Click";
    second = app->landscape ? "Here" : "Anywhere";
  } else if (app->control_mode == MRB_CONTROL_KEYS) {
    first = "Press";
    second = "Button";
  }
  // The caption sits near the top in the wide layout and is centred on the field in the tall one.
  float caption_y =
      app->landscape ? WIDE_CAPTION_Y : MRB_FIELD_CENTRE_Y - q7f_get_font_line_height(app->font[MRB_FONT_LARGE]) / 2;

  // The whole display is cleared to the level's colour before the field is clipped and drawn.
  q7f_select_view(q7f_default_view);
  al_reset_clipping_rectangle();
  al_clear_to_color(game.bg_color);
  q7f_select_view(app->main_view);
  q7f_set_clipping_rectangle(0, 0, MRB_VIRTUAL_WIDTH, MRB_FIELD_HEIGHT);
  al_hold_bitmap_drawing(true);

  mrb_bg_objects_render(app);
  if (Q7F_BITMAP *background = app->bitmap[MRB_IMAGE_BACKGROUND]) {
    q7f_draw_scaled_bitmap(background, MRB_COLOR_WHITE, 0, 0, 0, MRB_FIELD_WIDTH, MRB_FIELD_HEIGHT_UNITS, 0);
  }
  draw_rings(app);
  draw_balls(app);
  draw_player(app);
  // The back particles are drawn after the player, so they cover it.
  mrb_render_particle_list(app, app->particle_list_back, app->particle_list_back_count);

  // Releasing and retaking the hold draws what has been batched before the bar is drawn.
  al_hold_bitmap_drawing(false);
  al_hold_bitmap_drawing(true);
  mrb_game_render_hud(app);
  // One prompt colour serves both the pause caption and the start prompt.
  ALLEGRO_COLOR prompt = (game.game_tick / BLINK_TICKS) % 2 == 1 ? MRB_COLOR_YELLOW : MRB_COLOR_WHITE;
  al_hold_bitmap_drawing(false);

  // In any other state nothing is drawn over the field.
  if (game.game_state == MRB_GAME_PAUSED) {
    draw_paused(app, prompt, caption_y);
  } else if (game.game_state == MRB_GAME_WAITING) {
    draw_waiting(app, prompt, caption_y, first, second);
  }
  al_hold_bitmap_drawing(false);
}

void mrb_game_render_hud(APP_INSTANCE *app) {
  const MRB_GAME &game = app->game;
  // The caller's hold state is kept and restored at the end; the hold is released while the bar's
  // filled rectangles are drawn.
  bool held = al_is_bitmap_drawing_held();
  al_hold_bitmap_drawing(false);
  q7f_set_clipping_rectangle(0, 0, 0, 0);
  fill(0, BAR_TOP, MRB_FIELD_WIDTH + EDGE_SLACK, BAR_BOTTOM + EDGE_SLACK, MRB_COLOR_SHADOW);
  // Darker while waiting for the start, where the wide layout's click goes.
  if (app->landscape && app->state == MRB_STATE_GAME && game.game_state == MRB_GAME_WAITING) {
    // A second fill over the first doubles the bar's shade.
    fill(0, BAR_TOP, MRB_FIELD_WIDTH + EDGE_SLACK, BAR_BOTTOM + EDGE_SLACK, MRB_COLOR_SHADOW);
  }
  al_hold_bitmap_drawing(true);

  float line = q7f_get_font_line_height(app->font[MRB_FONT_LARGE]);
  char text[32];
  text_with_shadow(app, MRB_FONT_LARGE, MRB_COLOR_WHITE, BAR_SHADOW, LARGE_SHADOW, vw() - BAR_MARGIN, BAR_TEXT_Y - line,
                   Q7F_FONT_ALIGN_RIGHT, "Score");
  std::snprintf(text, sizeof text, "%d", game.score);
  text_with_shadow(app, MRB_FONT_LARGE, MRB_COLOR_WHITE, BAR_SHADOW, LARGE_SHADOW, vw() - BAR_MARGIN, BAR_TEXT_Y,
                   Q7F_FONT_ALIGN_RIGHT, text);
  text_with_shadow(app, MRB_FONT_LARGE, MRB_COLOR_WHITE, BAR_SHADOW, LARGE_SHADOW, BAR_MARGIN, BAR_TEXT_Y - line, 0, "Lives");
  // With extra_life_flash at 120, 120 / 6 = 20 is even and gives white, while 114 / 6 = 19 is odd
  // and gives yellow, so the count blinks until the flash counts down.
  bool flash = game.extra_life_flash != 0 && (game.extra_life_flash / BLINK_TICKS) % 2 == 1;
  std::snprintf(text, sizeof text, "%d", game.lives);
  text_with_shadow(app, MRB_FONT_LARGE, flash ? MRB_COLOR_YELLOW : MRB_COLOR_WHITE, BAR_SHADOW, LARGE_SHADOW, BAR_MARGIN, BAR_TEXT_Y, 0,
                   text);

  float face_x = vw() / 2 - FACE_X;
  Q7F_BITMAP *face_bg = app->bitmap[MRB_IMAGE_EMO_BG];
  q7f_draw_scaled_bitmap(face_bg, BAR_SHADOW, face_x - FACE_SHADOW, FACE_Y + FACE_SHADOW, 0, FACE_SIZE, FACE_SIZE, 0);
  // A kind outside the ball colours takes colour 0, so the index stays in range.
  int kind = game.player.kind >= 0 && game.player.kind < MRB_BALL_COLORS ? game.player.kind : 0;
  q7f_draw_scaled_bitmap(face_bg, app->ball_color[kind], face_x, FACE_Y, 0, FACE_SIZE, FACE_SIZE, 0);
  // The expression image is found by its offset from MRB_IMAGE_EMO_NORMAL, so the EMO states must
  // keep the order of those images; a state out of range draws no expression.
  if (game.emo_state >= MRB_EMO_NORMAL && game.emo_state <= MRB_EMO_DEAD) {
    q7f_draw_scaled_bitmap(app->bitmap[MRB_IMAGE_EMO_NORMAL + game.emo_state], MRB_COLOR_WHITE, face_x, FACE_Y, 0,
                           FACE_SIZE, FACE_SIZE, 0);
  }
  // The foreground goes last, over the tinted background and the expression.
  q7f_draw_scaled_bitmap(app->bitmap[MRB_IMAGE_EMO_FG], MRB_COLOR_WHITE, face_x, FACE_Y, 0, FACE_SIZE, FACE_SIZE, 0);
  al_hold_bitmap_drawing(held);
}
