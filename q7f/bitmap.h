// Framework bitmaps.
#pragma once

bool _q7f_initialize_bitmaps();
void _q7f_uninitialize_bitmaps();
