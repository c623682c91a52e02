// What the bitmap files share among themselves.
#pragma once

#include <allegro5/allegro.h>

// Releases an image the resource manager may know.
void _q7f_release_bitmap(ALLEGRO_BITMAP *bitmap);

// Start-up and shut-down of the bitmap subsystem (make and free the
// placeholder); start-up runs once the display exists.
bool _q7f_initialize_bitmaps();
void _q7f_uninitialize_bitmaps();

struct Q7F_BITMAP;

// q7f_draw_scaled_rotated_bitmap_region with a scale of its own on each axis.
void _q7f_draw_scaled_rotated_bitmap_region(Q7F_BITMAP *bp, float sx, float sy, float sw, float sh,
                                            ALLEGRO_COLOR tint, float cx, float cy, float x, float y, float z,
                                            float scale_x, float scale_y, float angle, int flags);

// q7f_squeeze_bitmap against a given largest size.
bool _q7f_squeeze_bitmap_to(ALLEGRO_BITMAP **bp, int max, int *out_w, int *out_h);
