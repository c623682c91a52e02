// Menu GUI engine: element lists, selection by pointer and by stepping,
// activation, and drawing through the current driver (the built-in one is in
// gui_driver.cpp). Builds on the mouse and touch state, the resource manager
// and fonts.
#include "q7f/gui/gui.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "q7f/input/mouse.h"
#include "q7f/core/state.h"
#include "q7f/graphics/resource.h"
#include "q7f/text/text.h"
#include "q7f/input/touch.h"
#include "q7f/internal/gui.h"

// ---------------------------------------------------------------- constants

namespace {

// Every new element starts with these offsets; q7f_set_gui_shadow and q7f_set_gui_hover_lift
// change only elements already in the list, so elements added later start from these again.
constexpr float DEFAULT_SHADOW = 2.0f;
constexpr float DEFAULT_LIFT = -2.0f;
constexpr int GUI_MOUSE_BUTTON = 0;
constexpr int GUI_TOUCH_SLOT = 1;  // the primary touch
// q7f_get_gui_height reports these for a null or empty GUI, so q7f_center_gui then pushes it far
// off: top 0 and bottom 600 give 300 + 5000 - 10000, an offset_y of -4700.
constexpr float EMPTY_GUI_HEIGHT = -10000.0f;
constexpr float EMPTY_GUI_TOP = 10000.0f;

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

// The selection as an index in use, or -1: callers may write any value.
int selection(const Q7F_GUI *gui) { return _q7f_gui_in_use(gui, gui->selected) ? gui->selected : -1; }

// Stepping needs a proc, while pointer hover (hit) selects any element that is not static, proc or
// not.
bool steppable(const Q7F_GUI_ELEMENT &element) { return element.proc && !_q7f_gui_is_static(element); }

// Null text gives null, as does a failed malloc; callers tell the two apart by checking the input
// first.
char *copy_text(const char *text) {
  if (!text) return nullptr;
  size_t size = std::strlen(text) + 1;
  char *copy = static_cast<char *>(std::malloc(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

// Defaults every new element starts with.
Q7F_GUI_ELEMENT new_element(int type, Q7F_GUI_PROC proc, void *resource, int x, int y, int flags) {
  // Value-initialising zeroes allocated_data, allocated_bitmap and description, which
  // q7f_destroy_gui frees or releases for every COPY element whether or not they were set.
  Q7F_GUI_ELEMENT element{};
  element.type = type;
  element.resource = resource;
  element.flags = flags;
  element.proc = proc;
  element.x = x;
  element.y = y;
  element.shadow_x = element.shadow_y = DEFAULT_SHADOW;
  element.hover_lift_x = element.hover_lift_y = DEFAULT_LIFT;
  return element;
}

// The current driver's edges; all four are 0 without a driver.
struct Edges {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// Edges are unshifted; callers add the GUI's offset_x and offset_y themselves.
Edges edges(Q7F_GUI *gui, int index) {
  Edges e;
  if (q7f_gui_current_driver && q7f_gui_current_driver->get_element_edges) {
    q7f_gui_current_driver->get_element_edges(gui, index, &e.left, &e.top, &e.right, &e.bottom);
  }
  return e;
}

// Left and top are inclusive, right and bottom exclusive, so two elements sharing an edge never
// both take the same point; without a driver all edges are 0 and nothing is hit.
bool hit(Q7F_GUI *gui, int index, float x, float y) {
  if (_q7f_gui_is_static(gui->element[index])) return false;
  Edges e = edges(gui, index);
  return e.left + gui->offset_x <= x && x < e.right + gui->offset_x && q7f_gui_check_hover_y(gui, index, y);
}

// Walks from the selection (or from the end it enters at) in one direction,
// wrapping once, to the first element that can be activated.
void step(Q7F_GUI *gui, int direction) {
  // Example with 5 elements, selection 0 and direction -1: start is -1, and ((-1 % 5) + 5) % 5
  // gives 4, because C++'s % keeps the sign. With no elements the loop never runs, so count - 1 is
  // never used as an index and the selection ends at -1.
  int current = selection(gui);
  int count = gui->elements;
  int start = current >= 0 ? current + direction : (direction > 0 ? 0 : count - 1);
  // Cleared first so that a list with nothing steppable ends with no selection; the last pass (i =
  // count - 1) returns to the old selection when it is the only candidate.
  gui->selected = -1;
  for (int i = 0; i < count; i++) {
    int index = ((start + direction * i) % count + count) % count;
    if (steppable(gui->element[index])) {
      gui->selected = index;
      return;
    }
  }
}

void put(float *out, float value) {
  if (out) *out = value;
}

bool append(Q7F_GUI *gui, const Q7F_GUI_ELEMENT &element) {
  // The image path cannot use this check, since it builds its element in place before the count
  // grows.
  if (!gui || gui->elements >= Q7F_GUI_MAX_ELEMENTS) return false;
  gui->element[gui->elements++] = element;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- module state

Q7F_GUI_DRIVER q7f_gui_allegro_driver = {_q7f_gui_allegro_get_element_edges, _q7f_gui_allegro_render_element};
Q7F_GUI_DRIVER *q7f_gui_current_driver = &q7f_gui_allegro_driver;
// The first mouse pass of q7f_process_gui sees this mark and clears the selection once through
// q7f_reset_gui_input.
float q7f_gui_mouse_x = Q7F_GUI_NO_MOUSE_X;

// ---------------------------------------------------------------- public functions

void q7f_set_gui_driver(Q7F_GUI_DRIVER *driver) {
  // Null restores the built-in driver, refilling its function pointers in case a caller changed
  // the exported q7f_gui_allegro_driver.
  if (!driver) {
    q7f_gui_allegro_driver = {_q7f_gui_allegro_get_element_edges, _q7f_gui_allegro_render_element};
    driver = &q7f_gui_allegro_driver;
  }
  q7f_gui_current_driver = driver;
}

Q7F_GUI *q7f_create_gui(int offset_x, int offset_y) {
  auto *gui = new (std::nothrow) Q7F_GUI{};
  if (!gui) return nullptr;
  gui->offset_x = offset_x;
  gui->offset_y = offset_y;
  // Index 0 is a real element, so "none" must be set explicitly after zeroing.
  gui->selected = -1;
  return gui;
}

void q7f_destroy_gui(Q7F_GUI *gui) {
  if (!gui) return;
  for (int i = 0; i < gui->elements; i++) {
    Q7F_GUI_ELEMENT &element = gui->element[i];
    // Only COPY elements own their text, description and bitmap; for the others these are borrowed
    // and left alone.
    if (!(element.flags & Q7F_GUI_ELEMENT_COPY)) continue;
    std::free(element.allocated_data);
    // The manager forgets the copy's slot along with the copy, even while a
    // display loss has emptied it: a reload would otherwise write into the
    // freed page.
    q7f_release_resource_slot(reinterpret_cast<void **>(&element.allocated_bitmap));
    std::free(element.description);
  }
  delete gui;
}

bool q7f_add_gui_text_element(Q7F_GUI *gui, Q7F_GUI_PROC proc, const char *text, Q7F_FONT **font, int x, int y,
                              ALLEGRO_COLOR color, int flags) {
  // Checked before the copy is made, so the append below cannot fail and strand the copy.
  if (!gui || gui->elements >= Q7F_GUI_MAX_ELEMENTS) return false;
  Q7F_GUI_ELEMENT element = new_element(Q7F_GUI_ELEMENT_TEXT, proc, font, x, y, flags);
  element.color = element.inactive_color = element.active_color = color;
  element.data = text;
  // COPY with null text stores nothing and allocates nothing.
  if (flags & Q7F_GUI_ELEMENT_COPY && text) {
    element.allocated_data = copy_text(text);
    if (!element.allocated_data) return false;
    element.data = element.allocated_data;
  }
  return append(gui, element);
}

bool q7f_add_gui_image_element(Q7F_GUI *gui, Q7F_GUI_PROC proc, ALLEGRO_BITMAP **bitmap, int x, int y, int flags) {
  if (!gui || gui->elements >= Q7F_GUI_MAX_ELEMENTS) return false;
  Q7F_GUI_ELEMENT element = new_element(Q7F_GUI_ELEMENT_IMAGE, proc, bitmap, x, y, flags);
  element.color = element.inactive_color = element.active_color = q7f_color_white;
  if (!(flags & Q7F_GUI_ELEMENT_COPY)) return append(gui, element);
  // The copy is made straight into the element's place in the list, the
  // slot the resource manager refills after a display loss.
  Q7F_GUI_ELEMENT &placed = gui->element[gui->elements];
  placed = element;
  // The registered slot is the address of this array entry, so the element must stay at this index
  // until q7f_destroy_gui releases it.
  placed.resource = &placed.allocated_bitmap;
  // q7f_clone_resource only succeeds when *bitmap is an object the resource manager has
  // registered.
  if (!bitmap || !*bitmap || !q7f_clone_resource(reinterpret_cast<void **>(&placed.allocated_bitmap), *bitmap)) {
    // The failed attempt is wiped from the unused entry past the end of the list, which the count
    // never reached.
    placed = Q7F_GUI_ELEMENT{};
    return false;
  }
  gui->elements++;
  return true;
}

bool q7f_describe_last_gui_element(Q7F_GUI *gui, const char *description) {
  if (!gui || gui->elements <= 0) return false;
  Q7F_GUI_ELEMENT &element = gui->element[gui->elements - 1];
  if (element.flags & Q7F_GUI_ELEMENT_COPY) {
    char *copy = copy_text(description);
    // A null description clears an owned copy; a failed copy returns false and keeps the old one.
    if (description && !copy) return false;
    std::free(element.description);
    element.description = copy;
  } else {
    // Borrowed pointers are stored without copying and never freed, since q7f_destroy_gui frees
    // descriptions only for COPY elements.
    element.description = const_cast<char *>(description);
  }
  return true;
}

void q7f_set_gui_shadow(Q7F_GUI *gui, float x, float y) {
  if (!gui) return;
  for (int i = 0; i < gui->elements; i++) {
    gui->element[i].shadow_x = x;
    gui->element[i].shadow_y = y;
  }
}

void q7f_set_gui_hover_lift(Q7F_GUI *gui, float x, float y) {
  if (!gui) return;
  for (int i = 0; i < gui->elements; i++) {
    gui->element[i].hover_lift_x = x;
    gui->element[i].hover_lift_y = y;
  }
}

void q7f_set_gui_element_interaction_colors(Q7F_GUI *gui, ALLEGRO_COLOR inactive, ALLEGRO_COLOR active) {
  if (!gui) return;
  for (int i = 0; i < gui->elements; i++) {
    gui->element[i].inactive_color = inactive;
    gui->element[i].active_color = active;
  }
}

int q7f_get_gui_width(Q7F_GUI *gui) {
  // This is the widest single element, not the span across their positions; without a driver it is
  // 0.
  float widest = 0;
  for (int i = 0; gui && i < gui->elements; i++) {
    Edges e = edges(gui, i);
    if (e.right - e.left > widest) widest = e.right - e.left;
  }
  return static_cast<int>(widest);
}

int q7f_get_gui_height(Q7F_GUI *gui, float *top) {
  if (!gui || gui->elements <= 0) {
    put(top, EMPTY_GUI_TOP);
    return static_cast<int>(EMPTY_GUI_HEIGHT);
  }
  float smallest_top = 0, largest_bottom = 0;
  for (int i = 0; i < gui->elements; i++) {
    Edges e = edges(gui, i);
    // The first element seeds both extremes, so negative tops and bottoms are handled.
    if (i == 0 || e.top < smallest_top) smallest_top = e.top;
    if (i == 0 || e.bottom > largest_bottom) largest_bottom = e.bottom;
  }
  put(top, smallest_top);
  return static_cast<int>(largest_bottom - smallest_top);
}

void q7f_center_gui(Q7F_GUI *gui, float top, float bottom) {
  if (!gui) return;
  float smallest_top = 0;
  int height = q7f_get_gui_height(gui, &smallest_top);
  // Example: top 0, bottom 600, elements spanning 20 to 120 (height 100): 0 + 300 - 50 - 20 = 230,
  // which puts them at 250 to 350, centred on 300.
  gui->offset_y = static_cast<int>(top + (bottom - top) * 0.5f - height * 0.5f - smallest_top);
}

bool q7f_gui_check_hover_y(Q7F_GUI *gui, int index, float y) {
  if (!_q7f_gui_in_use(gui, index) || _q7f_gui_is_static(gui->element[index])) return false;
  Edges e = edges(gui, index);
  return e.top + gui->offset_y <= y && y < e.bottom + gui->offset_y;
}

bool q7f_select_hover_gui_element(Q7F_GUI *gui, float x, float y) {
  if (!gui) return false;
  // Kept even when nothing is hit, since autohide rendering tests against it; on overlap, the
  // first hit in list order wins.
  gui->hover_y = y;
  gui->selected = -1;
  for (int i = 0; i < gui->elements; i++) {
    if (hit(gui, i, x, y)) {
      gui->selected = i;
      return true;
    }
  }
  return false;
}

void q7f_select_previous_gui_element(Q7F_GUI *gui) {
  if (gui) step(gui, -1);
}

void q7f_select_next_gui_element(Q7F_GUI *gui) {
  if (gui) step(gui, 1);
}

void q7f_activate_selected_gui_element(Q7F_GUI *gui, void *data) {
  // Selection() ignores any out-of-range value a caller wrote into selected.
  int index = gui ? selection(gui) : -1;
  if (index >= 0 && gui->element[index].proc) gui->element[index].proc(data, index, gui);
}

void q7f_reset_gui_input(Q7F_GUI *gui) {
  if (gui) gui->selected = -1;
  q7f_gui_mouse_x = q7f_get_mouse_x();
}

bool q7f_process_gui(Q7F_GUI *gui, int flags, void *data) {
  float x = 0, y = 0;
  bool clicked = false, touched = false;
  if (q7f_flags & Q7F_USE_MOUSE && !(flags & Q7F_GUI_NO_MOUSE)) {
    x = q7f_get_mouse_x();
    y = q7f_get_mouse_y();
    if (q7f_gui_mouse_x <= Q7F_GUI_NO_MOUSE_X) q7f_reset_gui_input(gui);
    q7f_gui_mouse_x = x;
    clicked = q7f_use_mouse_button_press(GUI_MOUSE_BUTTON);
  }
  // Touch overrides the mouse coordinates and always counts as a click; both presses are used up
  // even when gui is null.
  if (q7f_flags & Q7F_USE_TOUCH && !(flags & Q7F_GUI_NO_TOUCH) && q7f_touch_pressed(GUI_TOUCH_SLOT)) {
    x = q7f_get_touch_x(GUI_TOUCH_SLOT);
    y = q7f_get_touch_y(GUI_TOUCH_SLOT);
    q7f_use_touch_press(GUI_TOUCH_SLOT);
    clicked = touched = true;
  }
  if (!gui) return false;
  // In keyboard mode the hover row follows the selected element's y, so autohide elements show
  // along with the selection.
  if (flags & Q7F_GUI_NO_MOUSE && !touched) {
    if (int index = selection(gui); index >= 0) gui->hover_y = static_cast<float>(gui->element[index].y + gui->offset_y);
    return false;
  }
  // Each pointer pass replaces the selection; a click over no element activates nothing.
  if (!q7f_select_hover_gui_element(gui, x, y) || !clicked) return false;
  Q7F_GUI_ELEMENT &element = gui->element[gui->selected];
  if (element.proc) element.proc(data, gui->selected, gui);
  return true;
}

void q7f_render_gui_element(Q7F_GUI *gui, int index, bool selected, int flags) {
  if (!_q7f_gui_in_use(gui, index) || !q7f_gui_current_driver || !q7f_gui_current_driver->render_element) return;
  // Autohide elements are drawn only while the hover row lies within their rows, unless the caller
  // passes Q7F_GUI_NO_MOUSE.
  if (gui->element[index].flags & Q7F_GUI_ELEMENT_AUTOHIDE && !(flags & Q7F_GUI_NO_MOUSE) &&
      !q7f_gui_check_hover_y(gui, index, gui->hover_y)) {
    return;
  }
  q7f_gui_current_driver->render_element(gui, index, selected, flags);
}

void q7f_render_gui(Q7F_GUI *gui, int flags) {
  if (!gui) return;
  int chosen = selection(gui);
  for (int i = 0; i < gui->elements; i++) {
    if (i != chosen) q7f_render_gui_element(gui, i, false, flags);
  }
  // The selection is drawn last so it lies over any neighbour it overlaps.
  if (chosen >= 0) q7f_render_gui_element(gui, chosen, true, flags);
}
