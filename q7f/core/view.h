// Views: a virtual drawing area of fixed size mapped into a rectangle of the
// display by letterboxing, filling and cropping, stretching or not scaling.
// Drawing and pointer positions are in the virtual units of a view.
#pragma once

#include <allegro5/allegro.h>

struct Q7F_VIEW {
  int virtual_width, virtual_height;
  float aspect_min, aspect_max;
  float offset_x, offset_y, width, height;
  float focus_x, focus_y;
  unsigned flags;
  bool need_update;
  float translate_x, translate_y, scale_x, scale_y;
  ALLEGRO_TRANSFORM transform;
  float top, bottom, left, right;
};

extern Q7F_VIEW *q7f_default_view;
extern Q7F_VIEW *q7f_current_view;

Q7F_VIEW *q7f_create_view(float offset_x, float offset_y, float width, float height,
                          float focus_x, float focus_y, unsigned flags);
void q7f_destroy_view(Q7F_VIEW *view);
void q7f_adjust_view(Q7F_VIEW *view, float offset_x, float offset_y, float width, float height,
                     float focus_x, float focus_y, unsigned flags);
void q7f_set_view_virtual_dimensions(Q7F_VIEW *view, int width, int height);
void q7f_constrain_view_aspect_ratio(Q7F_VIEW *view, float min, float max);
void q7f_set_view_focus(Q7F_VIEW *view, float x, float y);

// Selects a view for drawing; null selects the default view.
void q7f_select_view(Q7F_VIEW *view);
// Selects a view placed inside base (null base: the default view).
void q7f_select_views(Q7F_VIEW *base, Q7F_VIEW *view);
Q7F_VIEW *q7f_get_current_view();
// Makes mouse and touch positions read in this view's virtual units.
void q7f_select_input_view(Q7F_VIEW *view);
// Warps the pointer to a position in this view's units and makes the view the
// input view. Unlike q7f_set_mouse_xy, which warps in the drawing view, it
// leaves the drawing view, its transform and clipping as they are, so that
// game logic can place the pointer between two frames.
void q7f_set_mouse_xy_in_view(Q7F_VIEW *view, float x, float y);
// The view's scale within the view it is placed in, brought up to date as
// selecting it would but without selecting it. False without a view, or when
// a scale is not a positive finite number (a window minimised to nothing).
bool q7f_get_view_scale(Q7F_VIEW *view, float *scale_x, float *scale_y);

// Clips drawing to a rectangle of the current view, or to its visible area
// when w or h is 0.
void q7f_set_clipping_rectangle(int x, int y, int w, int h);

// Perspective projection towards the current view's focus.
float q7f_project_x(float x, float z);
float q7f_project_y(float y, float z);
bool q7f_project_coordinates(float distance, float focus_x, float focus_y, float *x, float *y, float z);
