// What the input side asks of a view: how window pixels map to its units.
// Worked out from the view record alone, so that reading the pointer in a
// view never disturbs what is being drawn.
#pragma once

#include "q7f/core/view.h"

// A window pixel p lies at (p - offset) / scale in the view's units.
struct Q7F_INPUT_MAPPING {
  float offset_x, scale_x, offset_y, scale_y;
};

// The mapping of a view placed inside the default view; false when there is
// no view or no default view. A view that needs updating has its geometry
// and transform record recomputed, as selecting it would; Allegro's
// transform, clipping and target are left alone.
bool _q7f_view_input_mapping(Q7F_VIEW *view, Q7F_INPUT_MAPPING *mapping);

// Computes the view's translate, scale and visible area from its rectangle.
void _q7f_compute_view(Q7F_VIEW *view);

// Fits the default view to the display's present size and selects the view
// that was current again; nothing is drawn, cleared or shown.
void _q7f_refit_default_view();
