// Framework bitmaps (being written).
#include "q7f/bitmap.h"

ALLEGRO_BITMAP *_q7f_bitmap_placeholder = nullptr;

bool _q7f_initialize_bitmaps() { return true; }
void _q7f_uninitialize_bitmaps() {}
void q7f_set_bitmap_placeholder(ALLEGRO_BITMAP *bitmap) { _q7f_bitmap_placeholder = bitmap; }
Q7F_BITMAP *q7f_load_bitmap(const char *, int, bool) { return nullptr; }
Q7F_BITMAP *q7f_load_bitmap_f(ALLEGRO_FILE *, const char *, int) { return nullptr; }
Q7F_BITMAP *q7f_create_bitmap(int, int, float, float, int) { return nullptr; }
Q7F_BITMAP *q7f_encapsulate_bitmap(ALLEGRO_BITMAP *) { return nullptr; }
void q7f_destroy_bitmap(Q7F_BITMAP *) {}
bool q7f_update_bitmap(Q7F_BITMAP *) { return false; }
void q7f_reset_bitmap_target_size(Q7F_BITMAP *) {}
int q7f_get_bitmap_width(Q7F_BITMAP *) { return 0; }
int q7f_get_bitmap_height(Q7F_BITMAP *) { return 0; }
void _q7f_bitmap_setup_variables(Q7F_BITMAP *) {}
bool q7f_bitmap_resource_handler_proc(void **, ALLEGRO_FILE *, const char *, int, int, int, bool) { return false; }
bool q7f_create_bitmap_resource_handler_proc(void **, ALLEGRO_FILE *, const char *, int, int, int, bool) { return false; }
ALLEGRO_BITMAP *_q7f_load_allegro_bitmap_padded(const char *, int) { return nullptr; }
bool _q7f_pad_bitmap(ALLEGRO_BITMAP **, int) { return false; }
bool q7f_save_allegro_bitmap_f(ALLEGRO_FILE *, ALLEGRO_BITMAP *) { return false; }
ALLEGRO_BITMAP *q7f_load_allegro_bitmap_f(ALLEGRO_FILE *, int) { return nullptr; }
bool q7f_resize_bitmap(ALLEGRO_BITMAP **, int, int, bool, int) { return false; }
bool q7f_squeeze_bitmap(ALLEGRO_BITMAP **, int *, int *) { return false; }
ALLEGRO_COLOR interpolate(ALLEGRO_COLOR a, ALLEGRO_COLOR, float) { return a; }
void q7f_draw_bitmap(Q7F_BITMAP *, ALLEGRO_COLOR, float, float, float, int) {}
void q7f_draw_scaled_bitmap(Q7F_BITMAP *, ALLEGRO_COLOR, float, float, float, float, float, int) {}
void q7f_draw_rotated_bitmap(Q7F_BITMAP *, ALLEGRO_COLOR, float, float, float, float, float, float, int) {}
void q7f_draw_scaled_rotated_bitmap(Q7F_BITMAP *, ALLEGRO_COLOR, float, float, float, float, float, float, float, float, int) {}
void q7f_draw_scaled_rotated_bitmap_region(Q7F_BITMAP *, float, float, float, float, ALLEGRO_COLOR, float, float, float, float, float, float, float, int) {}
void q7f_draw_bitmap_region(Q7F_BITMAP *, ALLEGRO_COLOR, float, float, float, float, float, float, float, int) {}
