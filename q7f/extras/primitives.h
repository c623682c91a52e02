// Primitive cache: vertices of many primitives collected into one array and
// drawn with a single call, so that a pass of small shapes costs one draw.
// Builds on Allegro's primitives addon.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_primitives.h>

struct Q7F_PRIMITIVES_CACHE {
  int capacity;
  ALLEGRO_VERTEX *vertex;  // capacity entries
  int count;
};

// An empty cache of capacity vertices; null for a capacity of 0 or less or
// when memory runs out.
Q7F_PRIMITIVES_CACHE *q7f_create_primitives_cache(int capacity);
void q7f_destroy_primitives_cache(Q7F_PRIMITIVES_CACHE *cache);
// Appends n vertices when they fit with a slot to spare; otherwise changes
// nothing and returns false.
bool q7f_cache_primitive(Q7F_PRIMITIVES_CACHE *cache, const ALLEGRO_VERTEX *vertices, int n);
// Appends one vertex when a slot is free.
bool q7f_cache_vertex(Q7F_PRIMITIVES_CACHE *cache, float x, float y, float z, ALLEGRO_COLOR color, float u,
                      float v);
// Draws the cached vertices as primitives of that type (an ALLEGRO_PRIM_TYPE)
// with the texture, or none, and empties the cache; what al_draw_prim returns.
int q7f_flush_cached_primitives(Q7F_PRIMITIVES_CACHE *cache, ALLEGRO_BITMAP *texture, int type);
