// Menu GUI engine: a flat list of up to 128 text or image elements at fixed
// positions, each with an optional procedure run on activation. The engine
// keeps one selected element, finds it from a pointer position or steps it
// with keys or a gamepad, activates it, and draws the list with a drop
// shadow and a small lift of the selected element. Measuring and drawing go
// through a replaceable driver; the built-in one uses the framework's text
// drawing and Allegro bitmaps. Builds on the input state, bitmaps, the
// resource manager and fonts.
#pragma once

#include <allegro5/allegro.h>

#include "q7f/text/font.h"

inline constexpr int Q7F_GUI_MAX_ELEMENTS = 128;

// Element types.
inline constexpr int Q7F_GUI_ELEMENT_TEXT = 0;
inline constexpr int Q7F_GUI_ELEMENT_IMAGE = 1;

// Element flags.
inline constexpr int Q7F_GUI_ELEMENT_STATIC = 1;    // never selected or hit; drawn in color
inline constexpr int Q7F_GUI_ELEMENT_CENTER = 2;    // text centred on x; an image centred on (x, y)
inline constexpr int Q7F_GUI_ELEMENT_SHADOW = 4;    // drawn over a half-transparent black copy
inline constexpr int Q7F_GUI_ELEMENT_AUTOHIDE = 8;  // drawn only while hover_y lies on its rows
inline constexpr int Q7F_GUI_ELEMENT_COPY = 16;     // keeps its own copies of text, description, image

// Flags of q7f_process_gui and q7f_render_gui.
inline constexpr int Q7F_GUI_NO_MOUSE = 2;
inline constexpr int Q7F_GUI_NO_TOUCH = 4;

// Where q7f_gui_mouse_x starts: below it the engine has not seen the mouse.
inline constexpr float Q7F_GUI_NO_MOUSE_X = -100000.0f;

struct Q7F_GUI;

// Called on activation with the caller's data, the element's index and the GUI.
using Q7F_GUI_PROC = int (*)(void *data, int index, Q7F_GUI *gui);

struct Q7F_GUI_ELEMENT {
  int type;
  const char *data;      // the text of a text element
  char *allocated_data;  // owned copy of the text (copy flag)
  // The address of the caller's Q7F_FONT pointer (text) or ALLEGRO_BITMAP
  // pointer (image), read at every use so that a rebuilt object is followed.
  void *resource;
  ALLEGRO_COLOR color;           // static elements
  ALLEGRO_COLOR inactive_color;  // selectable, not selected
  ALLEGRO_COLOR active_color;    // selected
  int flags;
  Q7F_GUI_PROC proc;
  char *description;  // owned only with the copy flag
  int x, y;
  float shadow_x, shadow_y;
  float hover_lift_x, hover_lift_y;
  // An image element's own copy (copy flag): a resource-manager slot, so it
  // must stay at this address while the copy lives.
  ALLEGRO_BITMAP *allocated_bitmap;
};

struct Q7F_GUI {
  Q7F_GUI_ELEMENT element[Q7F_GUI_MAX_ELEMENTS];
  int elements;
  int offset_x, offset_y;
  float hover_y;
  int selected;  // -1 for none; any index outside the elements in use counts as none
};

struct Q7F_GUI_DRIVER {
  // Edges of an element without the GUI's offsets; every pointer may be null.
  void (*get_element_edges)(Q7F_GUI *gui, int index, float *left, float *top, float *right, float *bottom);
  void (*render_element)(Q7F_GUI *gui, int index, bool selected, int flags);
};

extern Q7F_GUI_DRIVER *q7f_gui_current_driver;
extern Q7F_GUI_DRIVER q7f_gui_allegro_driver;
extern float q7f_gui_mouse_x;

// Null installs the built-in driver; call once before any other GUI call.
void q7f_set_gui_driver(Q7F_GUI_DRIVER *driver);

Q7F_GUI *q7f_create_gui(int offset_x, int offset_y);
void q7f_destroy_gui(Q7F_GUI *gui);

// Appends an element; false when the GUI is full or a copy cannot be made,
// and then nothing is added. Without the copy flag a text element shows the
// caller's buffer itself, so later changes to it show at once.
bool q7f_add_gui_text_element(Q7F_GUI *gui, Q7F_GUI_PROC proc, const char *text, Q7F_FONT **font, int x, int y,
                              ALLEGRO_COLOR color, int flags);
bool q7f_add_gui_image_element(Q7F_GUI *gui, Q7F_GUI_PROC proc, ALLEGRO_BITMAP **bitmap, int x, int y, int flags);
bool q7f_describe_last_gui_element(Q7F_GUI *gui, const char *description);

// Set on the elements that exist now; later ones get the defaults.
void q7f_set_gui_shadow(Q7F_GUI *gui, float x, float y);
void q7f_set_gui_hover_lift(Q7F_GUI *gui, float x, float y);
void q7f_set_gui_element_interaction_colors(Q7F_GUI *gui, ALLEGRO_COLOR inactive, ALLEGRO_COLOR active);

int q7f_get_gui_width(Q7F_GUI *gui);
// The vertical extent; the smallest top is stored through top when given.
int q7f_get_gui_height(Q7F_GUI *gui, float *top);
// Centres the elements' vertical extent between top and bottom.
void q7f_center_gui(Q7F_GUI *gui, float top, float bottom);

// True when the element is selectable and y lies on its rows.
bool q7f_gui_check_hover_y(Q7F_GUI *gui, int index, float y);
// Selects the first element under the point; false when there is none.
bool q7f_select_hover_gui_element(Q7F_GUI *gui, float x, float y);
// Steps to the previous or next element with a procedure, wrapping once.
void q7f_select_previous_gui_element(Q7F_GUI *gui);
void q7f_select_next_gui_element(Q7F_GUI *gui);
void q7f_activate_selected_gui_element(Q7F_GUI *gui, void *data);
// Clears the selection (gui may be null) and notes the mouse's x.
void q7f_reset_gui_input(Q7F_GUI *gui);
// One tick of pointer and click handling; true when an element was clicked
// or touched.
bool q7f_process_gui(Q7F_GUI *gui, int flags, void *data);

void q7f_render_gui_element(Q7F_GUI *gui, int index, bool selected, int flags);
// Draws every element, the selected one last so that it lies on top.
void q7f_render_gui(Q7F_GUI *gui, int flags);
