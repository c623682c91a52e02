// Atlases (being written).
#include "q7f/atlas.h"

// The atlas table starts all null and the count at zero; nothing here changes either.
Q7F_ATLAS *q7f_atlas[Q7F_MAX_ATLASES] = {};
int q7f_atlases = 0;

// Creation always yields null, and adding or placing a bitmap always reports failure.
Q7F_ATLAS *q7f_create_atlas(int, int) { return nullptr; }
void q7f_destroy_atlas(Q7F_ATLAS *) {}
bool q7f_add_bitmap_to_atlas(Q7F_ATLAS *, ALLEGRO_BITMAP **, int) { return false; }
ALLEGRO_BITMAP *q7f_put_bitmap_on_atlas(Q7F_ATLAS *, ALLEGRO_BITMAP **, int) { return nullptr; }
void q7f_unload_atlases() {}
bool q7f_rebuild_atlases() { return true; }
