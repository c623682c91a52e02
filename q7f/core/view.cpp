// Views: geometry of letterboxing, fill and crop, stretching and no scaling,
// composition of a view inside the default view, clipping, the mapping the
// input view uses and a simple perspective projection. Depends on the core
// only: input_view.cpp hands the mapping to the mouse and touch modules, so
// the view never calls into them.
#include "q7f/core/view.h"

#include <algorithm>
#include <new>

#include "q7f/internal/view.h"
#include "q7f/core/state.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr float BEHIND_VIEWER = -65536.0f;

}  // namespace

// ---------------------------------------------------------------- module state

Q7F_VIEW *q7f_default_view = nullptr;
Q7F_VIEW *q7f_current_view = nullptr;

// ---------------------------------------------------------------- internal functions

namespace {

void set_visible(Q7F_VIEW *view, float left, float top, float right, float bottom) {
  view->left = left;
  view->top = top;
  view->right = right;
  view->bottom = bottom;
}

void compute_letterbox(Q7F_VIEW *view, float vw, float vh, float aspect, float virtual_aspect) {
  if (virtual_aspect <= aspect) {
    float s = view->height / vh;
    view->scale_x = view->scale_y = s;
    view->translate_x = view->offset_x + (view->width - virtual_aspect * view->height) / 2.0f;
    view->translate_y = view->offset_y;
  } else {
    float s = view->width / vw;
    view->scale_x = view->scale_y = s;
    view->translate_x = view->offset_x;
    view->translate_y = view->offset_y + (view->height - view->width / virtual_aspect) / 2.0f;
  }
  set_visible(view, 0, 0, vw, vh);
}

void compute_fill(Q7F_VIEW *view, float vw, float vh, float aspect, float virtual_aspect) {
  if (view->aspect_min > 0 && aspect < view->aspect_min) {
    float s = view->width / vw;
    view->scale_x = view->scale_y = s;
    view->translate_x = 0;
    view->translate_y = (view->height + view->offset_y) * 0.5f - s * vh * 0.5f;
    set_visible(view, 0, 0, vw, vh);
  } else if (view->aspect_max > 0 && aspect > view->aspect_max) {
    compute_letterbox(view, vw, vh, aspect, virtual_aspect);
  } else if (virtual_aspect <= aspect) {
    // Wider display: scale to the width and crop top and bottom.
    float s = view->width / vw;
    float d = (vh * s - view->height) / 2.0f;
    view->scale_x = view->scale_y = s;
    view->translate_x = view->offset_x;
    view->translate_y = view->offset_y - d;
    set_visible(view, 0, d / s, vw, vh - d / s);
  } else {
    // Taller display: scale to the height and crop the sides.
    float s = view->height / vh;
    float d = (vw * s - view->width) / 2.0f;
    view->scale_x = view->scale_y = s;
    view->translate_x = view->offset_x - d;
    view->translate_y = view->offset_y;
    set_visible(view, d / s, 0, vw - d / s, vh);
  }
}

void build_transform(Q7F_VIEW *view, float translate_x, float translate_y, float scale_x, float scale_y) {
  al_identity_transform(&view->transform);
  al_scale_transform(&view->transform, scale_x, scale_y);
  al_translate_transform(&view->transform, translate_x, translate_y);
}

// The numbers of view placed inside base, or of base itself.
void compose(const Q7F_VIEW *base, const Q7F_VIEW *view, float *tx, float *ty, float *sx, float *sy) {
  *tx = base->translate_x;
  *ty = base->translate_y;
  *sx = base->scale_x;
  *sy = base->scale_y;
  if (view != base) {
    *tx = base->translate_x + view->translate_x * base->scale_x;
    *ty = base->translate_y + view->translate_y * base->scale_y;
    *sx = base->scale_x * view->scale_x;
    *sy = base->scale_y * view->scale_y;
  }
}

// Recomputes base and view where they need it and composes them. The base
// keeps its need_update, since selecting it alone rebuilds its own transform
// from that; the view's transform record is rebuilt when either changed.
// Nothing here touches Allegro's state, so input mapping shares it.
void refresh_view(Q7F_VIEW *base, Q7F_VIEW *view, float *tx, float *ty, float *sx, float *sy) {
  bool base_changed = base->need_update;
  if (base_changed) _q7f_compute_view(base);
  bool view_changed = view->need_update;
  if (view_changed) {
    _q7f_compute_view(view);
    view->need_update = false;
  }
  compose(base, view, tx, ty, sx, sy);
  if (view_changed || base_changed) build_transform(view, *tx, *ty, *sx, *sy);
}

// Drawing that the library holds for batching must use the old transform.
void flush_held_drawing() {
  if (al_is_bitmap_drawing_held()) {
    al_hold_bitmap_drawing(false);
    al_hold_bitmap_drawing(true);
  }
}

// Projection works towards the current view, or the default view when
// nothing is selected yet.
const Q7F_VIEW *projecting_view() { return q7f_current_view ? q7f_current_view : q7f_default_view; }

}  // namespace

// ---------------------------------------------------------------- public functions

Q7F_VIEW *q7f_create_view(float offset_x, float offset_y, float width, float height, float focus_x,
                          float focus_y, unsigned flags) {
  Q7F_VIEW *view = new (std::nothrow) Q7F_VIEW{};
  if (!view) return nullptr;
  view->virtual_width = q7f_virtual_display_width;
  view->virtual_height = q7f_virtual_display_height;
  q7f_adjust_view(view, offset_x, offset_y, width, height, focus_x, focus_y, flags);
  return view;
}

void q7f_destroy_view(Q7F_VIEW *view) {
  // The current view never points at freed memory: it falls back to the
  // default view, or to none when the default view itself goes.
  if (view && view == q7f_current_view) q7f_current_view = view == q7f_default_view ? nullptr : q7f_default_view;
  delete view;
}

void q7f_adjust_view(Q7F_VIEW *view, float offset_x, float offset_y, float width, float height, float focus_x,
                     float focus_y, unsigned flags) {
  view->offset_x = offset_x;
  view->offset_y = offset_y;
  view->width = width;
  view->height = height;
  view->focus_x = focus_x;
  view->focus_y = focus_y;
  view->flags = flags;
  view->need_update = true;
}

void q7f_set_view_virtual_dimensions(Q7F_VIEW *view, int width, int height) {
  view->virtual_width = width;
  view->virtual_height = height;
  view->need_update = true;
}

void q7f_constrain_view_aspect_ratio(Q7F_VIEW *view, float min, float max) {
  view->aspect_min = min;
  view->aspect_max = max;
  view->need_update = true;
}

void q7f_set_view_focus(Q7F_VIEW *view, float x, float y) {
  view->focus_x = x;
  view->focus_y = y;
}

void _q7f_compute_view(Q7F_VIEW *view) {
  float vw = static_cast<float>(view->virtual_width);
  float vh = static_cast<float>(view->virtual_height);
  float aspect = view->width / view->height;
  float virtual_aspect = vw / vh;

  if (view->flags & Q7F_NO_SCALE) {
    view->translate_x = view->offset_x;
    view->translate_y = view->offset_y;
    view->scale_x = view->scale_y = 1.0f;
    set_visible(view, 0, 0, view->width, view->height);
  } else if (!(view->flags & Q7F_FORCE_ASPECT)) {
    view->translate_x = view->offset_x;
    view->translate_y = view->offset_y;
    view->scale_x = view->width / vw;
    view->scale_y = view->height / vh;
    set_visible(view, 0, 0, vw, vh);
  } else if (view->flags & Q7F_FILL_SCREEN) {
    compute_fill(view, vw, vh, aspect, virtual_aspect);
  } else {
    compute_letterbox(view, vw, vh, aspect, virtual_aspect);
  }
}

void q7f_select_view(Q7F_VIEW *view) { q7f_select_views(q7f_default_view, view); }

void q7f_select_views(Q7F_VIEW *base, Q7F_VIEW *view) {
  flush_held_drawing();
  if (!base) base = q7f_default_view;
  if (!base) return;

  if (!view) {
    if (base->need_update) {
      _q7f_compute_view(base);
      build_transform(base, base->translate_x, base->translate_y, base->scale_x, base->scale_y);
    }
    q7f_current_view = base;
    al_use_transform(&base->transform);
    q7f_set_clipping_rectangle(0, 0, 0, 0);
    return;
  }

  float tx, ty, sx, sy;
  refresh_view(base, view, &tx, &ty, &sx, &sy);
  q7f_current_view = view;
  al_use_transform(&view->transform);
  q7f_set_clipping_rectangle(0, 0, 0, 0);
}

Q7F_VIEW *q7f_get_current_view() { return q7f_current_view; }

bool _q7f_view_input_mapping(Q7F_VIEW *view, Q7F_INPUT_MAPPING *mapping) {
  if (!view || !q7f_default_view) return false;
  float tx, ty, sx, sy;
  if (view->need_update) {
    refresh_view(q7f_default_view, view, &tx, &ty, &sx, &sy);
  } else {
    compose(q7f_default_view, view, &tx, &ty, &sx, &sy);
  }
  *mapping = {tx, sx, ty, sy};
  return true;
}

void q7f_set_clipping_rectangle(int x, int y, int w, int h) {
  const Q7F_VIEW *view = q7f_current_view;
  if (!view) return;
  x = static_cast<int>(std::clamp(static_cast<float>(x), view->left, view->right));
  y = static_cast<int>(std::clamp(static_cast<float>(y), view->top, view->bottom));
  float x0 = x, y0 = y, x1 = x + w, y1 = y + h;
  if (w == 0 || h == 0) {
    x0 = view->left;
    y0 = view->top;
    x1 = view->right;
    y1 = view->bottom;
  }
  al_transform_coordinates(&view->transform, &x0, &y0);
  al_transform_coordinates(&view->transform, &x1, &y1);
  al_set_clipping_rectangle(static_cast<int>(x0 + 0.5f), static_cast<int>(y0 + 0.5f),
                            static_cast<int>(x1 - x0 + 0.5f), static_cast<int>(y1 - y0 + 0.5f));
}

float q7f_project_x(float x, float z) {
  const Q7F_VIEW *view = projecting_view();
  if (!view) return x;
  float d = view->virtual_width + z;
  if (d <= 0) return BEHIND_VIEWER;
  return view->focus_x + view->virtual_width * (x - view->focus_x) / d;
}

float q7f_project_y(float y, float z) {
  const Q7F_VIEW *view = projecting_view();
  if (!view) return y;
  float d = view->virtual_width + z;
  if (d <= 0) return BEHIND_VIEWER;
  return view->focus_y + view->virtual_width * (y - view->focus_y) / d;
}

bool q7f_project_coordinates(float distance, float focus_x, float focus_y, float *x, float *y, float z) {
  float f = distance + z;
  if (f <= 0) return false;
  if (x) *x = focus_x + distance * (*x - focus_x) / f;
  if (y) *y = focus_y + distance * (*y - focus_y) / f;
  return true;
}
