// Surviving the loss of the display: everything bound to it (the registered
// resources and the atlases built from them) is unloaded, and brought back
// once a display is there again.
#pragma once

void _q7f_unload_display_resources();
void _q7f_reload_display_resources();
