// Shadowed text, the one-line message and the line editor. Depends on the
// framework's fonts, views, main loop and keyboard state.
#include "src/game/text.h"

#include <allegro5/allegro_primitives.h>

#include <algorithm>
#include <cstring>

#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "q7f/q7f.h"
#include "q7f/text/text.h"
#include "q7f/core/view.h"
#include "src/main.h"
#include "common/name_limit.h"

// ---------------------------------------------------------------- module state

char *mrb_entry_text = nullptr;
char mrb_initial_entry_text[MRB_INITIAL_ENTRY_SIZE] = "";
int mrb_entry_text_max = 0;
int mrb_entry_text_pos = 0;

// ---------------------------------------------------------------- internal functions

namespace {

constexpr float MESSAGE_LINE_Y = 220.0f;
constexpr float SHADOW_OFFSET = 2.0f;
constexpr char KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_BACKSPACE = 8, KEY_TAB = 9;

void backspace() {
  mrb_entry_text[mrb_entry_text_pos] = '\0';
  if (mrb_entry_text_pos > 0) mrb_entry_text[--mrb_entry_text_pos] = '\0';
}

void type_character(char c) {
  if (mrb_is_name_control_byte(static_cast<unsigned char>(c))) return;
  if (mrb_entry_text_pos >= mrb_entry_text_max - 1) return;
  mrb_entry_text[mrb_entry_text_pos++] = c;
  mrb_entry_text[mrb_entry_text_pos] = '\0';
}

void use_key_presses() {
  for (int key = 0; key < ALLEGRO_KEY_MAX; key++) q7f_use_key_press(key);
}

}  // namespace

// ---------------------------------------------------------------- public functions

void mrb_shadow_text(Q7F_FONT *font, ALLEGRO_COLOR color, ALLEGRO_COLOR shadow_color, float x, float y,
                     float shadow_x, float shadow_y, int flags, const char *text) {
  q7f_draw_text(font, shadow_color, x + shadow_x, y + shadow_y, 0, flags, text);
  q7f_draw_text(font, color, x, y, 0, flags, text);
}

void mrb_show_message(APP_INSTANCE *app, const char *text) {
  q7f_render(false);
  al_hold_bitmap_drawing(false);
  q7f_select_view(q7f_default_view);
  float width = static_cast<float>(q7f_default_view->virtual_width);
  float height = static_cast<float>(q7f_default_view->virtual_height);
  al_draw_filled_rectangle(0, 0, width + 0.5f, height + 0.5f, MRB_COLOR_DEEP_SHADOW);

  q7f_select_view(app->main_view);
  Q7F_FONT *font = app->font[MRB_FONT_NORMAL];
  float x = static_cast<float>(app->main_view->virtual_width / 2);
  float y = MESSAGE_LINE_Y - q7f_get_font_line_height(font) * 0.5f;
  mrb_shadow_text(font, q7f_color_white, MRB_COLOR_SHADOW, x, y, -SHADOW_OFFSET, SHADOW_OFFSET,
                  Q7F_FONT_ALIGN_CENTER, text);
  // Shown now: the caller blocks and no regular frame comes until it returns.
  al_flip_display();
}

void mrb_enter_text(char *buffer, int size) {
  mrb_entry_text = buffer;
  size_t length = std::min(std::strlen(buffer), sizeof mrb_initial_entry_text - 1);
  std::memcpy(mrb_initial_entry_text, buffer, length);
  mrb_initial_entry_text[length] = '\0';
  mrb_entry_text_max = size;
  mrb_entry_text_pos = static_cast<int>(std::strlen(buffer));
  // Neither the key that started the edit nor anything typed before it may
  // be typed into the text.
  q7f_clear_key_states();
  q7f_clear_chars();
}

int mrb_text_entry_logic() {
  if (!mrb_entry_text) return MRB_ENTRY_TYPING;
  // The editor owns the keyboard while it runs: the presses behind what it
  // types must not come back afterwards as presses on the page.
  use_key_presses();
  auto c = static_cast<signed char>(q7f_get_char(0));
  if (c <= 0 || c == KEY_TAB) return MRB_ENTRY_TYPING;
  switch (c) {
    case KEY_ENTER:
      mrb_entry_text[mrb_entry_text_pos] = '\0';
      q7f_use_key_press(ALLEGRO_KEY_ENTER);
      return MRB_ENTRY_DONE;
    case KEY_ESCAPE: {
      // The buffer may be smaller than the copy when it began empty and full.
      size_t length = std::min(std::strlen(mrb_initial_entry_text), static_cast<size_t>(mrb_entry_text_max - 1));
      std::memcpy(mrb_entry_text, mrb_initial_entry_text, length);
      mrb_entry_text[length] = '\0';
      mrb_entry_text_pos = static_cast<int>(length);
      return MRB_ENTRY_CANCELLED;
    }
    case KEY_BACKSPACE:
      backspace();
      return MRB_ENTRY_TYPING;
    default:
      type_character(c);
      return MRB_ENTRY_TYPING;
  }
}
