// Atlases: small images packed onto one large page bitmap so that sprite
// passes draw from a single texture. The images' slots are switched to
// sub-bitmaps of the page; pages are not preserved by Allegro but rebuilt in
// the same order after the resource manager reloads the images. Builds on
// Allegro bitmaps and drawing state.
#pragma once

#include <allegro5/allegro.h>

// Edge-extension bits: the border on that side repeats the image's edge.
inline constexpr int Q7F_ATLAS_EXTEND_LEFT = 1;
inline constexpr int Q7F_ATLAS_EXTEND_RIGHT = 2;
inline constexpr int Q7F_ATLAS_EXTEND_TOP = 4;
inline constexpr int Q7F_ATLAS_EXTEND_BOTTOM = 8;

inline constexpr int Q7F_MAX_ATLASES = 32;
inline constexpr int Q7F_MAX_ATLAS_SLOTS = 1024;

struct Q7F_ATLAS {
  ALLEGRO_BITMAP *page;
  int x, y;
  int width, height;
  int line_height;
  ALLEGRO_BITMAP **slots[Q7F_MAX_ATLAS_SLOTS];
  int slot_flags[Q7F_MAX_ATLAS_SLOTS];
  int slot_count;
};

extern Q7F_ATLAS *q7f_atlas[Q7F_MAX_ATLASES];
extern int q7f_atlases;

// A cleared w x h page, registered; null when the registry is full.
Q7F_ATLAS *q7f_create_atlas(int w, int h);
// Destroys the page and unregisters; the images in its slots are the
// caller's to destroy.
void q7f_destroy_atlas(Q7F_ATLAS *atlas);
// Moves the slot's image onto the page. True also when it does not fit (the
// image then stays standalone); false for an empty slot or a full slot list.
bool q7f_add_bitmap_to_atlas(Q7F_ATLAS *atlas, ALLEGRO_BITMAP **slot, int flags);
// Draws the slot's image onto the page; the new sub-bitmap or null.
ALLEGRO_BITMAP *q7f_put_bitmap_on_atlas(Q7F_ATLAS *atlas, ALLEGRO_BITMAP **slot, int flags);
// Forgets a slot on every atlas, so that no rebuild reads it again; its
// image keeps its place on the page until the next rebuild.
void q7f_remove_bitmap_from_atlases(ALLEGRO_BITMAP **slot);
// Destroys every page (the display is going away).
void q7f_unload_atlases();
// Makes the pages again and packs the reloaded images in their first order.
bool q7f_rebuild_atlases();
