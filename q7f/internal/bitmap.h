// What the bitmap files share among themselves.
#pragma once

#include <allegro5/allegro.h>

// Releases an image the resource manager may know.
void _q7f_release_bitmap(ALLEGRO_BITMAP *bitmap);
