// Tests of the primitive cache: what fits, what is refused without change,
// and that one batch draws exactly what the primitives draw one by one.
#include "q7f/extras/primitives.h"

#include <climits>
#include <vector>

#include "q7f/graphics/bitmap.h"
#include "q7f/core/raii.h"
#include "support/framework.h"
#include "support/images.h"

namespace {

using Primitives = q7f_test::FrameworkTest;

// Builds a vertex at (x, y) with z and the texture coordinates u and v all zero, in the field
// order of ALLEGRO_VERTEX: x, y, z, u, v, colour.
ALLEGRO_VERTEX vertex(float x, float y, ALLEGRO_COLOR colour) { return ALLEGRO_VERTEX{x, y, 0, 0, 0, colour}; }

TEST(PrimitivesCache, CreationNeedsRoomForAVertex) {
  // Zero, negative and the most negative capacity must each give a null cache, since none leaves
  // room for even one vertex.
  for (int capacity : {0, -1, INT_MIN}) {
    SCOPED_TRACE(capacity);
    EXPECT_EQ(q7f_create_primitives_cache(capacity), nullptr);
  }
  Q7F_PRIMITIVES_CACHE *cache = q7f_create_primitives_cache(1);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->capacity, 1);
  EXPECT_EQ(cache->count, 0);
  q7f_destroy_primitives_cache(cache);
  // Destroying a null cache must be harmless.
  q7f_destroy_primitives_cache(nullptr);
}

TEST(PrimitivesCache, PrimitivesKeepASlotFreeWhileSingleVerticesFillIt) {
  Q7F_PRIMITIVES_CACHE *cache = q7f_create_primitives_cache(6);
  ASSERT_NE(cache, nullptr);
  // Two distinct vertices, so the check on vertex[3] below can tell the second point of the second
  // pair from the first.
  const ALLEGRO_VERTEX pair[2] = {vertex(1, 2, al_map_rgb(1, 2, 3)), vertex(3, 4, al_map_rgb(4, 5, 6))};
  struct Case {
    const char *what;
    bool single;  // one vertex on its own rather than a primitive of n
    int n;
    bool taken;
    int count;
  };
  // Traced for a capacity of 6: 0+2 gives 2 and 2+2 gives 4, but 4+2 would reach 6 and is refused,
  // so a primitive never takes the last slot. Zero, negative and INT_MAX counts are also refused,
  // and the count stays 4, so INT_MAX cannot wrap the sum. Single vertices go 4 to 5 to 6 and are
  // refused only at 6.
  const Case cases[] = {
      {"a first pair", false, 2, true, 2},
      {"a second pair", false, 2, true, 4},
      {"a pair that would fill the cache", false, 2, false, 4},
      {"a primitive of no vertices", false, 0, false, 4},
      {"a primitive of fewer than no vertices", false, -2, false, 4},
      {"a primitive too large to count", false, INT_MAX, false, 4},
      {"a single vertex", true, 1, true, 5},
      {"a single vertex into the last slot", true, 1, true, 6},
      {"a single vertex into a full cache", true, 1, false, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The single vertex passes z = 9 and then u, v = 10, 11; the checks below show the third
    // argument lands in z and the last in v.
    bool taken = c.single ? q7f_cache_vertex(cache, 7, 8, 9, al_map_rgb(1, 1, 1), 10, 11)
                          : q7f_cache_primitive(cache, pair, c.n);
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(cache->count, c.count);
  }
  // Slot 3 is the second point of the second pair (y = 4); slot 5 is the single vertex that took
  // the last slot.
  EXPECT_FLOAT_EQ(cache->vertex[3].y, 4.0f);
  EXPECT_FLOAT_EQ(cache->vertex[5].z, 9.0f);
  EXPECT_FLOAT_EQ(cache->vertex[5].v, 11.0f);
  q7f_destroy_primitives_cache(cache);
}

TEST_F(Primitives, OneBatchDrawsTheSamePixelsAsOneByOne) {
  // Overlapping triangles, some translucent, so that the order shows.
  std::vector<ALLEGRO_VERTEX> triangles;
  for (int i = 0; i < 12; i++) {
    float x = static_cast<float>(5 * i), y = static_cast<float>(3 * (i % 4));
    // Every third triangle (i = 0, 3, 6, 9) is half transparent, so a wrong drawing order changes
    // the blended pixels.
    ALLEGRO_COLOR colour = al_map_rgba(20 * i, 255 - 20 * i, 90, i % 3 ? 255 : 128);
    // Allegro's default blender expects premultiplied alpha, so the colour is converted before it
    // goes into the vertices.
    colour = al_premul_rgba_f(colour.r, colour.g, colour.b, colour.a);
    triangles.push_back(vertex(x, y, colour));
    triangles.push_back(vertex(x + 23.5f, y + 7, colour));
    triangles.push_back(vertex(x + 4, y + 31, colour));
  }
  auto draw = [&](bool batched) {
    ALLEGRO_BITMAP *canvas = al_create_bitmap(96, 48);
    Q7F_DRAWING_STATE state;
    q7f_target_bitmap_untransformed(canvas);
    al_clear_to_color(al_map_rgb(10, 10, 10));
    if (batched) {
      Q7F_PRIMITIVES_CACHE *cache = q7f_create_primitives_cache(64);
      // All 36 vertices fit in 64 slots, so no triangle may be refused.
      for (size_t i = 0; i < triangles.size(); i += 3) EXPECT_TRUE(q7f_cache_primitive(cache, &triangles[i], 3));
      // The flush reports 12 for the 12 triangles and leaves the cache empty, so a second flush
      // draws nothing and reports 0.
      EXPECT_EQ(q7f_flush_cached_primitives(cache, nullptr, ALLEGRO_PRIM_TRIANGLE_LIST), 12);
      EXPECT_EQ(cache->count, 0);
      EXPECT_EQ(q7f_flush_cached_primitives(cache, nullptr, ALLEGRO_PRIM_TRIANGLE_LIST), 0) << "nothing left";
      q7f_destroy_primitives_cache(cache);
    } else {
      // The reference drawing: one al_draw_prim call for each triangle, in the same order.
      for (size_t i = 0; i < triangles.size(); i += 3) al_draw_prim(&triangles[i], nullptr, nullptr, 0, 3, ALLEGRO_PRIM_TRIANGLE_LIST);
    }
    std::vector<uint32_t> pixels = q7f_test::read_pixels(canvas);
    al_destroy_bitmap(canvas);
    return pixels;
  };
  std::vector<uint32_t> one_by_one = draw(false);
  std::vector<uint32_t> batched = draw(true);
  ASSERT_FALSE(one_by_one.empty());
  EXPECT_EQ(batched, one_by_one);
  // Guards against both drawings being an untouched clear colour, which would also compare equal.
  EXPECT_NE(one_by_one.front(), one_by_one[10 * 96 + 10]) << "the triangles drew something";
}

}  // namespace
