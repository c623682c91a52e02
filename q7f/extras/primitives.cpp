// Primitive cache: one vertex array filled by many primitives and drawn by
// one al_draw_prim call. Builds on Allegro's primitives addon.
#include "q7f/extras/primitives.h"

#include <cstdlib>
#include <cstring>
#include <new>

Q7F_PRIMITIVES_CACHE *q7f_create_primitives_cache(int capacity) {
  if (capacity <= 0) return nullptr;
  auto *cache = new (std::nothrow) Q7F_PRIMITIVES_CACHE{};
  if (!cache) return nullptr;
  cache->vertex = new (std::nothrow) ALLEGRO_VERTEX[static_cast<size_t>(capacity)]();
  if (!cache->vertex) {
    delete cache;
    return nullptr;
  }
  cache->capacity = capacity;
  return cache;
}

void q7f_destroy_primitives_cache(Q7F_PRIMITIVES_CACHE *cache) {
  if (!cache) return;
  delete[] cache->vertex;
  delete cache;
}

bool q7f_cache_primitive(Q7F_PRIMITIVES_CACHE *cache, const ALLEGRO_VERTEX *vertices, int n) {
  // Compared as room left, so that a huge n cannot overflow the sum. A
  // primitive that would exactly fill the cache is refused.
  if (!cache || !vertices || n <= 0 || n >= cache->capacity - cache->count) return false;
  std::memcpy(cache->vertex + cache->count, vertices, sizeof(ALLEGRO_VERTEX) * static_cast<size_t>(n));
  cache->count += n;
  return true;
}

bool q7f_cache_vertex(Q7F_PRIMITIVES_CACHE *cache, float x, float y, float z, ALLEGRO_COLOR color, float u,
                      float v) {
  if (!cache || cache->count >= cache->capacity) return false;
  cache->vertex[cache->count++] = ALLEGRO_VERTEX{x, y, z, u, v, color};
  return true;
}

int q7f_flush_cached_primitives(Q7F_PRIMITIVES_CACHE *cache, ALLEGRO_BITMAP *texture, int type) {
  if (!cache) return 0;
  int drawn = cache->count > 0 ? al_draw_prim(cache->vertex, nullptr, texture, 0, cache->count,
                                              static_cast<ALLEGRO_PRIM_TYPE>(type))
                               : 0;
  cache->count = 0;
  return drawn;
}
