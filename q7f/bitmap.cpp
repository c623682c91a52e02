// Framework bitmaps.
#include "q7f/bitmap.h"

bool _q7f_initialize_bitmaps() { return true; }
void _q7f_uninitialize_bitmaps() {}
