// The game's assets. Depends on the framework's bitmaps, atlases, fonts,
// text, resource manager and the settings file.
#include "src/app/assets.h"

#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_primitives.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "q7f/core/config.h"
#include "q7f/core/debug.h"
#include "q7f/q7f.h"
#include "q7f/core/raii.h"
#include "q7f/graphics/resource.h"
#include "q7f/text/text.h"
#include "q7f/core/view.h"
#include "src/main.h"
#include "src/game/text.h"

// ---------------------------------------------------------------- constants

namespace {

// Each entry names the app->bitmap slot, the file name placed in MRB_IMAGE_PATTERN after the size,
// and the flags handed to q7f_load_bitmap.
struct ImageSlot {
  int index;
  const char *file;
  int flags;
};

// Load flags shared by all sprites; the background and logo load with 0.
constexpr int PADDED = 15;

// In loading order.
constexpr ImageSlot IMAGES[] = {
    {MRB_IMAGE_BALL_RED, "ball_red.png", PADDED},       {MRB_IMAGE_BALL_GREEN, "ball_green.png", PADDED},
    {MRB_IMAGE_BALL_BLUE, "ball_blue.png", PADDED},     {MRB_IMAGE_BALL_PURPLE, "ball_purple.png", PADDED},
    {MRB_IMAGE_BALL_YELLOW, "ball_yellow.png", PADDED}, {MRB_IMAGE_BALL_ORANGE, "ball_orange.png", PADDED},
    {MRB_IMAGE_BALL_BLACK, "ball_black.png", PADDED},   {MRB_IMAGE_BALL_EYES, "ball_eyes.png", PADDED},
    {MRB_IMAGE_COMBO, "combo.png", PADDED},             {MRB_IMAGE_PARTICLE, "particle.png", PADDED},
    {MRB_IMAGE_EMO_BG, "emo_bg.png", PADDED},           {MRB_IMAGE_EMO_FG, "emo_fg.png", PADDED},
    {MRB_IMAGE_EMO_NORMAL, "emo_normal.png", PADDED},   {MRB_IMAGE_EMO_BLINK, "emo_blink.png", PADDED},
    {MRB_IMAGE_EMO_WOAH, "emo_woah.png", PADDED},       {MRB_IMAGE_EMO_DEAD, "emo_dead.png", PADDED},
    {MRB_IMAGE_TARGET, "target.png", PADDED},           {MRB_IMAGE_CURSOR, "cursor.png", PADDED},
    {MRB_IMAGE_BACKGROUND, "bg.png", 0},                {MRB_IMAGE_LOGO, "logo.png", 0},
};

// All four sizes come from the same font file, the one for the current graphics multiplier.
struct FontSlot {
  int index;
  int size;
};

// Slot 0 first: the load screen writes with it.
constexpr FontSlot FONTS[] = {{MRB_FONT_NORMAL, 16}, {MRB_FONT_MEDIUM, 14}, {MRB_FONT_SMALL, 8}, {MRB_FONT_LARGE, 32}};

struct SoundSlot {
  int index;
  const char *file;
};

// Sound paths are fixed and do not depend on the graphics multiplier.
constexpr SoundSlot SOUNDS[] = {
    {MRB_SOUND_LEVEL_START, "data/sounds/sfx0005.wav"}, {MRB_SOUND_COLLECT, "data/sounds/sfx0000.wav"},
    {MRB_SOUND_LOSE_LIFE, "data/sounds/sfx0001.wav"},   {MRB_SOUND_PLAY, "data/sounds/sfx0004.wav"},
    {MRB_SOUND_SCORE_UP, "data/sounds/score_up.wav"},   {MRB_SOUND_EXTRA_LIFE, "data/sounds/sfx0008.wav"},
    {MRB_SOUND_MENU_MOVE, "data/sounds/menu_move.wav"}, {MRB_SOUND_MENU_CONFIRM, "data/sounds/menu_confirm.wav"},
    {MRB_SOUND_MENU_BACK, "data/sounds/menu_back.wav"},
};

// Each text is rendered once into a point list by create_particle_lists, indexed like
// app->text_shape.
constexpr const char *TEXT_SHAPES[MRB_TEXT_SHAPES] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "1-Up"};

// Scaled by the multiplier: at 2 the atlas is 1024 by 1024, while the scratch bitmap stays 512 at
// every size.
constexpr int ATLAS_SIZE = 512;
constexpr int SCRATCH_SIZE = 512;
constexpr int SHAPE_BITMAP_SIZE = 512;
// The shape texts use their own font at this size from the multiplier-1 file, whatever graphics
// size is loaded; only pixels with alpha strictly above the threshold become points.
constexpr int SHAPE_FONT_SIZE = 16;
constexpr int SHAPE_ALPHA_THRESHOLD = 192;


}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

// MRB_FONT_PATTERN takes the multiplier, so each graphics size has its own font file.
void font_file(char *buffer, size_t size, int multiplier) { std::snprintf(buffer, size, MRB_FONT_PATTERN, multiplier); }

bool load_fonts(APP_INSTANCE *app, int multiplier) {
  char path[256];
  font_file(path, sizeof path, multiplier);
  for (const FontSlot &slot : FONTS) {
    Q7F_FONT *font = q7f_load_font(path, Q7F_FONT_TYPE_AUTO, slot.size, 0, false);
    app->font[slot.index] = font;
    // On failure the fonts already loaded stay in app->font; load_graphics frees them.
    if (!font || !font->data) {
      q7f_debug_message("Failed to load font %d!\n", slot.index);
      return false;
    }
    // The load screen gets its text as soon as the normal font is in.
    if (slot.index == MRB_FONT_NORMAL) _mrb_show_load_screen(font, MRB_COLOR_SKY, "Loading resources...");
    q7f_debug_mark("font");
  }
  return true;
}

bool load_images(APP_INSTANCE *app, int multiplier) {
  for (const ImageSlot &image : IMAGES) {
    // The first image that fails at every size from the multiplier down ends the whole load.
    if (!mrb_load_bitmap(app, image.index, image.file, multiplier, image.flags)) {
      q7f_debug_message("Failed to load image %d (%s)!\n", image.index, image.file);
      return false;
    }
  }
  q7f_debug_mark("images");
  return true;
}

bool create_scratch_bitmap(APP_INSTANCE *app) {
  if (mrb_create_scratch_bitmap(app)) return true;
  q7f_debug_message("Failed to create effects scratch bitmap!\n");
  return false;
}

bool build_atlas(APP_INSTANCE *app, int multiplier) {
  // Returns false only when the atlas cannot be created; empty slots among the first
  // MRB_ATLAS_IMAGES are skipped.
  app->atlas = q7f_create_atlas(ATLAS_SIZE * multiplier, ATLAS_SIZE * multiplier);
  if (!app->atlas) return false;
  for (int i = 0; i < MRB_ATLAS_IMAGES; i++) {
    if (app->bitmap[i] && app->bitmap[i]->bitmap) q7f_add_bitmap_to_atlas(app->atlas, &app->bitmap[i]->bitmap, 0);
  }
  q7f_debug_mark("atlas");
  return true;
}

// Without a sound device the slots stay empty and the game plays silently.
bool load_sounds(APP_INSTANCE *app) {
  if (!(q7f_flags & Q7F_USE_SOUND)) return true;
  for (const SoundSlot &sound : SOUNDS) {
    app->sample[sound.index] = al_load_sample(sound.file);
    // With sound on, any missing sample fails the load, while the graphics stay loaded.
    if (!app->sample[sound.index]) {
      q7f_debug_message("Failed to load sound %d!\n", sound.index);
      return false;
    }
  }
  q7f_debug_mark("sounds");
  return true;
}

// Reads the pixels of one rendered text into its point list.
void collect_shape(MRB_TEXT_SHAPE *shape, ALLEGRO_BITMAP *bitmap, int width, int height) {
  // Reset first so a failed lock leaves an empty shape rather than an old one.
  shape->count = 0;
  ALLEGRO_LOCKED_REGION *region = al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_READONLY);
  if (!region) return;
  // Clamped so text wider or taller than the bitmap is cut at its edge.
  width = std::min(width, al_get_bitmap_width(bitmap));
  height = std::min(height, al_get_bitmap_height(bitmap));
  // Columns are walked outermost, so points run column by column, top to bottom; pixels past
  // MRB_TEXT_SHAPE_POINTS are dropped.
  for (int x = 0; x < width; x++) {
    for (int y = 0; y < height; y++) {
      const auto *row = static_cast<const unsigned char *>(region->data) + y * region->pitch;
      if (row[x * 4 + 3] > SHAPE_ALPHA_THRESHOLD && shape->count < MRB_TEXT_SHAPE_POINTS) {
        shape->x[shape->count] = x;
        shape->y[shape->count] = y;
        shape->count++;
      }
    }
  }
  al_unlock_bitmap(bitmap);
}

}  // namespace

// ---------------------------------------------------------------- public functions

int mrb_graphics_multiplier(const char *setting, int display_width, int display_height, int virtual_width,
                            int virtual_height) {
  int multiplier;
  if (setting) {
    // Text that is no number reads as 0, which the clamp makes the smallest set.
    multiplier = 0;
    q7f_parse_int(setting, &multiplier);
  } else {
    // Without a setting the largest whole scale that fits both dimensions is used: a 1920x1080
    // display with a 640x360 virtual size gives min(3, 3) = 3, then the clamp.
    multiplier = std::min(display_width / virtual_width, display_height / virtual_height);
  }
  return std::clamp(multiplier, MRB_MIN_GRAPHICS_SIZE, MRB_MAX_GRAPHICS_SIZE);
}

bool app_load_data(APP_INSTANCE *app) {
  const char *setting = al_get_config_value(q7f_config, GAME_DATA, "Graphics Size Multiplier");
  // Without a display the virtual size is used, which makes the automatic choice 1 before the
  // clamp.
  int display_width = q7f_display ? al_get_display_width(q7f_display) : q7f_virtual_display_width;
  int display_height = q7f_display ? al_get_display_height(q7f_display) : q7f_virtual_display_height;
  app->graphics_size = mrb_graphics_multiplier(setting, display_width, display_height, q7f_virtual_display_width,
                                               q7f_virtual_display_height);
  // Both views start at zero size; _mrb_update_views sizes them once the display is known.
  app->main_view = q7f_create_view(0, 0, 0, 0, 0, 0, 0);
  app->lower_view = q7f_create_view(0, 0, 0, 0, 0, 0, 0);
  if (!app->main_view || !app->lower_view) return false;

  // A set that lacks a file or a font is tried again one size smaller.
  while (!load_graphics(app)) {
    // Fails once the smallest size has also failed; otherwise it drops one size and loads all
    // graphics again.
    if (app->graphics_size <= MRB_MIN_GRAPHICS_SIZE) return false;
    app->graphics_size--;
  }
  return load_sounds(app);
}

bool load_graphics(APP_INSTANCE *app) {
  int multiplier = app->graphics_size;
  // Short-circuits at the first failing step; any failure frees every graphic, so the next try in
  // app_load_data starts from empty slots.
  bool loaded = load_fonts(app, multiplier) && load_images(app, multiplier) && create_scratch_bitmap(app) &&
                build_atlas(app, multiplier);
  if (!loaded) free_graphics(app);
  return loaded;
}

void free_graphics(APP_INSTANCE *app) {
  // Every bitmap slot is freed, the scratch bitmap included; views and sounds are left alone.
  for (Q7F_BITMAP *&bitmap : app->bitmap) {
    q7f_destroy_bitmap(bitmap);
    bitmap = nullptr;
  }
  for (Q7F_FONT *&font : app->font) {
    q7f_destroy_font(font);
    font = nullptr;
  }
  q7f_destroy_atlas(app->atlas);
  app->atlas = nullptr;
}

bool mrb_load_bitmap(APP_INSTANCE *app, int index, const char *file, int multiplier, int flags) {
  // Each image tries the requested size, then each smaller one down to MRB_MIN_GRAPHICS_SIZE: with
  // multiplier 3 and minimum 1 it tries 3, 2, 1. The old bitmap is freed only after a new one
  // loads, so a failure leaves the slot untouched.
  for (int size = multiplier; size >= MRB_MIN_GRAPHICS_SIZE; size--) {
    char path[1024];
    std::snprintf(path, sizeof path, MRB_IMAGE_PATTERN, size, file);
    if (Q7F_BITMAP *bitmap = q7f_load_bitmap(path, flags, false)) {
      q7f_destroy_bitmap(app->bitmap[index]);
      app->bitmap[index] = bitmap;
      return true;
    }
  }
  return false;
}

bool mrb_create_scratch_bitmap(APP_INSTANCE *app) {
  // A resume without a halt before it finds the old one still there.
  q7f_destroy_bitmap(app->bitmap[MRB_IMAGE_SCRATCH]);
  app->bitmap[MRB_IMAGE_SCRATCH] = nullptr;
  Q7fSavedState state(ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
  // ALLEGRO_NO_PRESERVE_TEXTURE lets the contents go when drawing halts, which is why the event
  // handler drops and rebuilds this bitmap around a halt and resume.
  al_set_new_bitmap_flags(ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR | ALLEGRO_NO_PRESERVE_TEXTURE);
  app->bitmap[MRB_IMAGE_SCRATCH] = q7f_create_bitmap(SCRATCH_SIZE, SCRATCH_SIZE, SCRATCH_SIZE, SCRATCH_SIZE, 0);
  return app->bitmap[MRB_IMAGE_SCRATCH] != nullptr;
}

void free_sounds(APP_INSTANCE *app) {
  for (ALLEGRO_SAMPLE *&sample : app->sample) {
    if (sample) al_destroy_sample(sample);
    sample = nullptr;
  }
}

void _mrb_draw_load_screen(Q7F_FONT *font, ALLEGRO_COLOR color, const char *text) {
  if (!q7f_display) return;
  // Draws straight on the backbuffer with an identity transform and a full-window clip, whatever
  // view was active.
  Q7fSavedState state(ALLEGRO_STATE_TRANSFORM | ALLEGRO_STATE_TARGET_BITMAP);
  al_set_target_backbuffer(q7f_display);
  ALLEGRO_TRANSFORM identity;
  al_identity_transform(&identity);
  al_use_transform(&identity);
  const int width = al_get_display_width(q7f_display), height = al_get_display_height(q7f_display);
  al_set_clipping_rectangle(0, 0, width, height);
  al_clear_to_color(color);
  // With a font the colour is covered by a full-window rectangle in MRB_COLOR_SHADOW before the
  // text is drawn.
  if (font) al_draw_filled_rectangle(0, 0, width, height, MRB_COLOR_SHADOW);
  if (font && text) {
    // The text is placed in virtual units, so it goes through the default
    // view's transform to sit in the middle of any window.
    Q7F_VIEW *previous = q7f_get_current_view();
    q7f_select_view(nullptr);
    float x = q7f_virtual_display_width / 2.0f;
    float y = q7f_virtual_display_height / 2.0f - q7f_get_font_line_height(font) / 2.0f;
    mrb_shadow_text(font, q7f_color_white, MRB_COLOR_DEEP_SHADOW, x, y, -2, 2, Q7F_FONT_ALIGN_CENTER, text);
    // Selects the earlier view again only if it was not the default one.
    if (previous && previous != q7f_default_view) q7f_select_view(previous);
  }
}

void _mrb_show_load_screen(Q7F_FONT *font, ALLEGRO_COLOR color, const char *text) {
  if (!q7f_display) return;
  _mrb_draw_load_screen(font, color, text);
  // Flips at once, so the screen shows before the main loop has drawn anything.
  al_flip_display();
}

bool create_particle_lists(APP_INSTANCE *app) {
  char path[256];
  // Uses its own size-1 font, loaded and destroyed here, so the shapes depend neither on the
  // graphics size nor on app->font.
  font_file(path, sizeof path, 1);
  Q7F_FONT *font = q7f_load_font(path, Q7F_FONT_TYPE_AUTO, SHAPE_FONT_SIZE, 0, false);
  ALLEGRO_BITMAP *bitmap = al_create_bitmap(SHAPE_BITMAP_SIZE, SHAPE_BITMAP_SIZE);
  bool made = font && font->data && bitmap;
  if (made) {
    Q7F_DRAWING_STATE state;
    int height = static_cast<int>(q7f_get_font_line_height(font));
    for (int i = 0; i < MRB_TEXT_SHAPES; i++) {
      q7f_target_bitmap_untransformed(bitmap);
      al_clear_to_color(al_map_rgba(0, 0, 0, 0));
      q7f_draw_text(font, q7f_color_white, 0, 0, 0, 0, TEXT_SHAPES[i]);
      // The measured text width bounds the scan, with the font's line height as its height.
      collect_shape(&app->text_shape[i], bitmap, static_cast<int>(q7f_get_text_width(font, TEXT_SHAPES[i])), height);
    }
  }
  // The temporary bitmap and font are released on every path; on failure app->text_shape is left
  // untouched.
  if (bitmap) al_destroy_bitmap(bitmap);
  q7f_destroy_font(font);
  return made;
}
