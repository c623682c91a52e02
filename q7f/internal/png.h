// PNG images checked in full before Allegro's loader gets them.
#pragma once

#include <allegro5/allegro.h>

#include <cstddef>

// True when the header's width and height are worth decoding: each side at
// most the display's largest texture and 16384, and no more pixels than the
// file's bytes can carry at deflate's best ratio (1032 to 1) when every
// pixel takes 4 bytes. Only the header is read.
bool _q7f_png_size_is_plausible(const void *data, std::size_t size);

// True when libpng reads the whole image, every row and the chunks after
// them, without an error.
bool _q7f_png_is_whole(const void *data, std::size_t size);

// Loads the PNG image that starts at the stream's position; null when it is
// damaged or cut short. The stream is left just after the image.
ALLEGRO_BITMAP *_q7f_load_png_f(ALLEGRO_FILE *fp);

// Loads a PNG image held in memory; null when it is damaged.
ALLEGRO_BITMAP *_q7f_load_png_from_memory(void *data, std::size_t size);
