// Atlases: small images packed on shelves onto one page bitmap, each in a
// box one pixel larger on every side, with the image's slot switched to a
// sub-bitmap of the page. Pages are made without texture preservation and
// rebuilt, in the order the images were first added, after the resource
// manager has reloaded the images. Builds on Allegro bitmaps and drawing state.
#include "q7f/graphics/atlas.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "q7f/graphics/bitmap.h"
#include "q7f/core/raii.h"

Q7F_ATLAS *q7f_atlas[Q7F_MAX_ATLASES] = {};
int q7f_atlases = 0;

namespace {

// Each image sits in a box with a one-pixel border on every side.
constexpr int BORDER = 2;

// Draws on the page pixel for pixel: identity transform, copy blender.
void target_page(ALLEGRO_BITMAP *page) {
  q7f_target_bitmap_untransformed(page);
  al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
}

// A cleared page. Not preserved: it is rebuilt after display loss.
ALLEGRO_BITMAP *make_page(int w, int h) {
  ALLEGRO_BITMAP *page = nullptr;
  {
    Q7F_UNPRESERVED_BITMAPS unpreserved;
    page = al_create_bitmap(w, h);
  }
  if (!page) return nullptr;
  Q7F_DRAWING_STATE state;
  target_page(page);
  al_clear_to_color(al_map_rgba(0, 0, 0, 0));
  return page;
}

void reset_cursor(Q7F_ATLAS *atlas) {
  atlas->x = 1;
  atlas->y = 1;
  atlas->line_height = 0;
}

// Copies of the image shifted by one pixel fill the border on the sides the
// flags name; the image itself, drawn last, covers all but that border.
void draw_extended(ALLEGRO_BITMAP *image, float x, float y, int flags) {
  bool top = flags & Q7F_ATLAS_EXTEND_TOP, bottom = flags & Q7F_ATLAS_EXTEND_BOTTOM;
  for (int side : {Q7F_ATLAS_EXTEND_LEFT, Q7F_ATLAS_EXTEND_RIGHT}) {
    if (!(flags & side)) continue;
    float dx = side == Q7F_ATLAS_EXTEND_LEFT ? x : x + 2;
    if (top) al_draw_bitmap(image, dx, y, 0);
    if (bottom) al_draw_bitmap(image, dx, y + 2, 0);
    al_draw_bitmap(image, dx, y + 1, 0);
  }
  if (top) al_draw_bitmap(image, x + 1, y, 0);
  if (bottom) al_draw_bitmap(image, x + 1, y + 2, 0);
  al_draw_bitmap(image, x + 1, y + 1, 0);
}

// Puts the slot's image on the page when it fits, else leaves it alone.
bool move_onto_page(Q7F_ATLAS *atlas, ALLEGRO_BITMAP **slot, int flags) {
  ALLEGRO_BITMAP *sub = q7f_put_bitmap_on_atlas(atlas, slot, flags);
  if (!sub) return false;
  al_destroy_bitmap(*slot);
  *slot = sub;
  return true;
}

}  // namespace

Q7F_ATLAS *q7f_create_atlas(int w, int h) {
  if (q7f_atlases >= Q7F_MAX_ATLASES || w <= 0 || h <= 0) return nullptr;
  auto *atlas = new (std::nothrow) Q7F_ATLAS{};
  if (!atlas) return nullptr;
  atlas->page = make_page(w, h);
  if (!atlas->page) {
    delete atlas;
    return nullptr;
  }
  atlas->width = w;
  atlas->height = h;
  reset_cursor(atlas);
  q7f_atlas[q7f_atlases++] = atlas;
  return atlas;
}

void q7f_destroy_atlas(Q7F_ATLAS *atlas) {
  if (!atlas) return;
  for (int i = 0; i < q7f_atlases; i++) {
    if (q7f_atlas[i] != atlas) continue;
    std::memmove(&q7f_atlas[i], &q7f_atlas[i + 1], sizeof(Q7F_ATLAS *) * static_cast<size_t>(q7f_atlases - i - 1));
    q7f_atlas[--q7f_atlases] = nullptr;
    break;
  }
  if (atlas->page) al_destroy_bitmap(atlas->page);
  delete atlas;
}

ALLEGRO_BITMAP *q7f_put_bitmap_on_atlas(Q7F_ATLAS *atlas, ALLEGRO_BITMAP **slot, int flags) {
  if (!atlas || !atlas->page || !slot || !*slot) return nullptr;
  int w = al_get_bitmap_width(*slot), h = al_get_bitmap_height(*slot);
  if (atlas->y + h + BORDER >= atlas->height) return nullptr;
  // An image wider than the page fits on no shelf; the cursor stays put.
  if (1 + w + BORDER >= atlas->width) return nullptr;
  if (atlas->x + w + BORDER >= atlas->width) {
    atlas->x = 1;
    atlas->y += atlas->line_height;
    // The cursor stays on the new shelf, so later, smaller images go there.
    if (atlas->y + h + BORDER >= atlas->height) return nullptr;
  }
  {
    Q7F_DRAWING_STATE state;
    target_page(atlas->page);
    draw_extended(*slot, static_cast<float>(atlas->x), static_cast<float>(atlas->y), flags);
  }
  ALLEGRO_BITMAP *sub = al_create_sub_bitmap(atlas->page, atlas->x + 1, atlas->y + 1, w, h);
  if (!sub) return nullptr;
  atlas->x += w + BORDER;
  if (h + 1 >= atlas->line_height) atlas->line_height = h + BORDER;
  return sub;
}

bool q7f_add_bitmap_to_atlas(Q7F_ATLAS *atlas, ALLEGRO_BITMAP **slot, int flags) {
  if (!atlas || !slot || !*slot || atlas->slot_count >= Q7F_MAX_ATLAS_SLOTS) return false;
  if (!move_onto_page(atlas, slot, flags)) return true;
  atlas->slots[atlas->slot_count] = slot;
  atlas->slot_flags[atlas->slot_count] = flags;
  atlas->slot_count++;
  return true;
}

void q7f_remove_bitmap_from_atlases(ALLEGRO_BITMAP **slot) {
  if (!slot) return;
  for (int i = 0; i < q7f_atlases; i++) {
    Q7F_ATLAS *atlas = q7f_atlas[i];
    int kept = 0;
    for (int s = 0; s < atlas->slot_count; s++) {
      if (atlas->slots[s] == slot) continue;
      atlas->slots[kept] = atlas->slots[s];
      atlas->slot_flags[kept] = atlas->slot_flags[s];
      kept++;
    }
    atlas->slot_count = kept;
  }
}

void q7f_unload_atlases() {
  for (int i = 0; i < q7f_atlases; i++) {
    if (!q7f_atlas[i]->page) continue;
    al_destroy_bitmap(q7f_atlas[i]->page);
    q7f_atlas[i]->page = nullptr;
  }
}

bool q7f_rebuild_atlases() {
  for (int i = 0; i < q7f_atlases; i++) {
    Q7F_ATLAS *atlas = q7f_atlas[i];
    // A page still standing holds the images already: packing them again
    // would put them twice.
    if (atlas->page) continue;
    atlas->page = make_page(atlas->width, atlas->height);
    if (!atlas->page) return false;
    reset_cursor(atlas);
    for (int s = 0; s < atlas->slot_count; s++) {
      if (*atlas->slots[s]) move_onto_page(atlas, atlas->slots[s], atlas->slot_flags[s]);
    }
  }
  return true;
}
