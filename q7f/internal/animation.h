// What the animation module's two source files share: the data record's
// making and unmaking, the file reader, and the placeholder image.
#pragma once

#include <allegro5/allegro.h>

#include "q7f/extras/animation.h"

// The white 1 x 1 image shown while a threaded load runs.
extern Q7F_BITMAP *_q7f_animation_placeholder;

// Empty data, or null when memory runs out.
Q7F_ANIMATION_DATA *_q7f_create_animation_data();
// Frees the frames and, unless the data are shared, the bitmaps.
void _q7f_destroy_animation_data(Q7F_ANIMATION_DATA *data);
// Reads the file format at fp's position; null when it is no valid animation.
// fn and flags go to the embedded bitmaps.
Q7F_ANIMATION_DATA *_q7f_read_animation_data(ALLEGRO_FILE *fp, const char *fn, int flags);
// Writes the file format; false when anything cannot be written.
bool _q7f_write_animation_data(const Q7F_ANIMATION_DATA *data, ALLEGRO_FILE *fp);

// Start-up and tear-down: the placeholder made and freed.
bool _q7f_initialize_animations();
void _q7f_uninitialize_animations();
