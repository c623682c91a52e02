// Atlases are built from the resources' bitmaps, so they go first and come
// back last. Depends on the resource manager and the atlases.
#include "q7f/core/display_resources.h"

#include "q7f/graphics/atlas.h"
#include "q7f/core/display.h"
#include "q7f/graphics/resource.h"

void _q7f_unload_display_resources() {
  q7f_unload_atlases();
  q7f_unload_resources();
}

void _q7f_reload_display_resources() {
  q7f_reload_resources();
  q7f_rebuild_atlases();
}

void q7f_reload_display_resources() { _q7f_reload_display_resources(); }
