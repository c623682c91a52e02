// The GUI's built-in driver: an element's box from its text's measure or its
// image's size, and drawing with a shadow under it and a lift while it is
// selected.
#include <cmath>

#include "q7f/internal/gui.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr float SHADOW_ALPHA = 0.5f;

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

void put(float *out, float value) {
  if (out) *out = value;
}

void render_text(const Q7F_GUI_ELEMENT &element, ALLEGRO_COLOR color, int x, int y, int lift_x, int lift_y) {
  Q7F_FONT *font = _q7f_gui_element_font(element);
  if (!font || !element.data) return;
  int align = element.flags & Q7F_GUI_ELEMENT_CENTER ? Q7F_FONT_ALIGN_CENTER : 0;
  if (element.flags & Q7F_GUI_ELEMENT_SHADOW) {
    q7f_draw_text(font, al_map_rgba_f(0, 0, 0, SHADOW_ALPHA), x + element.shadow_x, y + element.shadow_y, 0, align,
                  element.data);
  }
  q7f_draw_text(font, color, static_cast<float>(x + lift_x), static_cast<float>(y + lift_y), 0, align,
                element.data);
}

void render_image(const Q7F_GUI_ELEMENT &element, int x, int y, int lift_x, int lift_y) {
  ALLEGRO_BITMAP *bitmap = _q7f_gui_element_bitmap(element);
  if (!bitmap) return;
  if (element.flags & Q7F_GUI_ELEMENT_CENTER) {
    x -= al_get_bitmap_width(bitmap) / 2;
    y -= al_get_bitmap_height(bitmap) / 2;
  }
  // An image's shadow lies under it; the lift alone shows it.
  if (element.flags & Q7F_GUI_ELEMENT_SHADOW) {
    al_draw_tinted_bitmap(bitmap, al_map_rgba_f(0, 0, 0, SHADOW_ALPHA), static_cast<float>(x),
                          static_cast<float>(y), 0);
  }
  al_draw_bitmap(bitmap, static_cast<float>(x + lift_x), static_cast<float>(y + lift_y), 0);
}

}  // namespace

// ---------------------------------------------------------------- driver operations

void _q7f_gui_allegro_get_element_edges(Q7F_GUI *gui, int index, float *left, float *top, float *right, float *bottom) {
  if (!_q7f_gui_in_use(gui, index)) return;
  const Q7F_GUI_ELEMENT &element = gui->element[index];
  float x = static_cast<float>(element.x), y = static_cast<float>(element.y);
  // An element whose font or image is missing (loading, being rebuilt) is
  // an empty box at its position: never hit, never drawn.
  float l = x, t = y, r = x, b = y;
  bool centred = element.flags & Q7F_GUI_ELEMENT_CENTER;
  if (element.type == Q7F_GUI_ELEMENT_TEXT) {
    if (Q7F_FONT *font = _q7f_gui_element_font(element); font && element.data) {
      float w = q7f_get_text_width(font, element.data), h = q7f_get_font_line_height(font);
      l = centred ? std::trunc(x - w * 0.5f) : x;
      r = centred ? std::trunc(x + w * 0.5f) : std::trunc(x + w);
      b = std::trunc(y + h);
    }
  } else if (ALLEGRO_BITMAP *bitmap = _q7f_gui_element_bitmap(element)) {
    int w = al_get_bitmap_width(bitmap), h = al_get_bitmap_height(bitmap);
    int cx = centred ? w / 2 : 0, cy = centred ? h / 2 : 0;
    l = x - cx;
    t = y - cy;
    r = l + w;
    b = t + h;
  }
  put(left, l);
  put(top, t);
  put(right, r);
  put(bottom, b);
}

void _q7f_gui_allegro_render_element(Q7F_GUI *gui, int index, bool selected, int) {
  if (!_q7f_gui_in_use(gui, index)) return;
  const Q7F_GUI_ELEMENT &element = gui->element[index];
  ALLEGRO_COLOR color = selected ? element.active_color : _q7f_gui_is_static(element) ? element.color : element.inactive_color;
  int lift_x = selected ? static_cast<int>(element.hover_lift_x) : 0;
  int lift_y = selected ? static_cast<int>(element.hover_lift_y) : 0;
  int x = element.x + gui->offset_x, y = element.y + gui->offset_y;
  if (element.type == Q7F_GUI_ELEMENT_TEXT) {
    render_text(element, color, x, y, lift_x, lift_y);
  } else {
    render_image(element, x, y, lift_x, lift_y);
  }
}

