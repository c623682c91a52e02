// What the GUI engine and its built-in driver share: element lookups and the
// built-in driver's two operations.
#pragma once

#include "q7f/gui/gui.h"
#include "q7f/text/text.h"

inline bool _q7f_gui_in_use(const Q7F_GUI *gui, int index) { return gui && index >= 0 && index < gui->elements; }

inline bool _q7f_gui_is_static(const Q7F_GUI_ELEMENT &element) { return element.flags & Q7F_GUI_ELEMENT_STATIC; }

// The font or image an element's resource slot holds now; null while it is
// loading or being rebuilt.
inline Q7F_FONT *_q7f_gui_element_font(const Q7F_GUI_ELEMENT &element) {
  auto slot = static_cast<Q7F_FONT **>(element.resource);
  return slot ? *slot : nullptr;
}

inline ALLEGRO_BITMAP *_q7f_gui_element_bitmap(const Q7F_GUI_ELEMENT &element) {
  auto slot = static_cast<ALLEGRO_BITMAP **>(element.resource);
  return slot ? *slot : nullptr;
}

// The built-in driver: measures with the framework's text calls and the
// images' sizes, draws with shadow and lift.
void _q7f_gui_allegro_get_element_edges(Q7F_GUI *gui, int index, float *left, float *top, float *right,
                                        float *bottom);
void _q7f_gui_allegro_render_element(Q7F_GUI *gui, int index, bool selected, int flags);
