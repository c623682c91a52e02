// Framework bitmaps: an Allegro image with a target size in drawing units,
// optional one-pixel transparent padding, registration with the resource
// manager so that it survives display loss, and optional threaded loading.
// The raw-bitmap helpers are in bitmap_raw.cpp, the drawing calls in
// bitmap_draw.cpp. Builds on the resource manager, the object loader, the
// views and the data folder.
#include "q7f/graphics/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "q7f/graphics/atlas.h"
#include "q7f/core/config.h"
#include "q7f/core/debug.h"
#include "q7f/core/state.h"
#include "q7f/graphics/resource.h"
#include "q7f/core/view.h"
#include "q7f/internal/bitmap.h"
#include "q7f/internal/png.h"
#include "q7f/core/raii.h"
#include "q7f/internal/resource.h"

// ---------------------------------------------------------------- constants and types

ALLEGRO_BITMAP *_q7f_bitmap_placeholder = nullptr;

namespace {

constexpr const char *SIDECAR_SECTION = "Bitmap";

// What a worker needs to load one image and what the record needs to
// register it once the image is on the main thread.
struct LoadRequest {
  std::string path;
  int flags;
  ALLEGRO_BITMAP **slot;
  bool threaded;
};

using ConfigPtr = Q7fConfigPtr;
using FilePtr = Q7fFilePtr;

float pad_of(int flags, int bit) { return (flags & bit) ? 1.0f : 0.0f; }

}  // namespace

void _q7f_release_bitmap(ALLEGRO_BITMAP *bitmap) {
  if (bitmap && !q7f_destroy_resource(bitmap)) al_destroy_bitmap(bitmap);
}

// ---------------------------------------------------------------- resource handlers

namespace {

// Reads one image from a stream: an embedded record or a plain PNG.
ALLEGRO_BITMAP *load_from_stream(ALLEGRO_FILE *fp, int option, int flags) {
  if (option == 0) return q7f_load_allegro_bitmap_f(fp, flags);
  return _q7f_load_png_f(fp);
}

ALLEGRO_BITMAP *load_at_offset(const char *path, int option, int flags, int offset) {
  FilePtr file(al_fopen(path, "rb"));
  if (!file || !al_fseek(file.get(), offset, ALLEGRO_SEEK_SET)) return nullptr;
  return load_from_stream(file.get(), option, flags);
}

// A whole file. An embedded record at the very start of a file is registered
// with offset 0 too, so a file that is no image is read as such a record.
ALLEGRO_BITMAP *load_whole_file(const char *path, int option, int flags) {
  if (!path || !*path) return nullptr;
  ALLEGRO_BITMAP *bitmap = _q7f_load_allegro_bitmap_padded(path, flags);
  if (!bitmap && option == 0) {
    FilePtr file(al_fopen(path, "rb"));
    if (file) bitmap = q7f_load_allegro_bitmap_f(file.get(), flags);
  }
  return bitmap;
}

// The placeholder is remade white after display loss, since nobody else
// would redraw it.
bool placeholder_handler_proc(void **slot, ALLEGRO_FILE *fp, const char *path, int option, int flags,
                              int offset, bool destroy) {
  if (!q7f_create_bitmap_resource_handler_proc(slot, fp, path, option, flags, offset, destroy)) return false;
  if (destroy) return true;
  Q7F_DRAWING_STATE state;
  al_set_target_bitmap(static_cast<ALLEGRO_BITMAP *>(*slot));
  al_clear_to_color(al_map_rgba_f(1, 1, 1, 1));
  return true;
}

}  // namespace

bool q7f_bitmap_resource_handler_proc(void **slot, ALLEGRO_FILE *fp, const char *path, int option,
                                      int flags, int offset, bool destroy) {
  if (!slot) return false;
  if (destroy) {
    al_destroy_bitmap(static_cast<ALLEGRO_BITMAP *>(*slot));
    *slot = nullptr;
    return true;
  }
  Q7F_UNPRESERVED_BITMAPS unpreserved;
  ALLEGRO_BITMAP *bitmap = nullptr;
  if (fp) {
    bitmap = load_from_stream(fp, option, flags);
  } else if (offset != 0) {
    bitmap = path ? load_at_offset(path, option, flags, offset) : nullptr;
  } else {
    bitmap = load_whole_file(path, option, flags);
  }
  *slot = bitmap;
  return bitmap != nullptr;
}

bool q7f_create_bitmap_resource_handler_proc(void **slot, ALLEGRO_FILE *, const char *, int option,
                                             int flags, int, bool destroy) {
  if (!slot) return false;
  if (destroy) {
    al_destroy_bitmap(static_cast<ALLEGRO_BITMAP *>(*slot));
    *slot = nullptr;
    return true;
  }
  auto size = static_cast<unsigned>(option);
  int w = static_cast<int>(size & 0xFFFF);
  int h = static_cast<int>(size >> 16);
  if (flags & Q7F_BITMAP_PAD_ALL) {
    w += 2;
    h += 2;
  }
  Q7F_UNPRESERVED_BITMAPS unpreserved;
  *slot = (w > 0 && h > 0) ? al_create_bitmap(w, h) : nullptr;
  return *slot != nullptr;
}

// ---------------------------------------------------------------- subsystem

bool _q7f_initialize_bitmaps() {
  if (_q7f_bitmap_placeholder) return true;
  void *made = q7f_load_resource(reinterpret_cast<void **>(&_q7f_bitmap_placeholder),
                                 placeholder_handler_proc, "", 1 | 1 << 16, 0, 0);
  return made != nullptr;
}

void _q7f_uninitialize_bitmaps() {
  if (_q7f_bitmap_placeholder) q7f_destroy_resource(_q7f_bitmap_placeholder);
  _q7f_bitmap_placeholder = nullptr;
}

void q7f_set_bitmap_placeholder(ALLEGRO_BITMAP *bitmap) { _q7f_bitmap_placeholder = bitmap; }

// ---------------------------------------------------------------- records

namespace {

// The object loader's procedure. A direct load registers the image in its
// slot at once. A threaded one leaves the image unregistered and keeps the
// request: the worker must not write the record's slot while the main thread
// draws the placeholder from it, so q7f_update_bitmap installs and registers
// the image on the main thread.
void *load_actual_bitmap(void *data) {
  if (!data) return _q7f_bitmap_placeholder;
  auto *request = static_cast<LoadRequest *>(data);
  void **slot = request->threaded ? nullptr : reinterpret_cast<void **>(request->slot);
  void *bitmap = q7f_load_resource(slot, q7f_bitmap_resource_handler_proc, request->path.c_str(), 0,
                                   request->flags, 0);
  if (!request->threaded) delete request;
  return bitmap;
}

// The value of key in section (the global one when none is named), else in
// the sidecar's own section.
const char *sidecar_value(ALLEGRO_CONFIG *config, const std::string &section, const char *key) {
  const char *value = al_get_config_value(config, section.c_str(), key);
  return value ? value : al_get_config_value(config, SIDECAR_SECTION, key);
}

// Reads a sidecar: the image beside it, and any target size it gives.
bool read_sidecar(const std::string &file, const std::string &section, Q7F_BITMAP *bp, std::string *image) {
  ConfigPtr config(q7f_load_sidecar_config(file.c_str()));
  if (!config) return false;
  const char *filename = sidecar_value(config.get(), section, "filename");
  if (!filename) return false;
  size_t slash = file.find_last_of('/');
  *image = (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + filename;
  // A size that is no finite number leaves the natural size.
  q7f_parse_float(sidecar_value(config.get(), section, "target_width"), &bp->target_width);
  q7f_parse_float(sidecar_value(config.get(), section, "target_height"), &bp->target_height);
  return true;
}

// The name with "/" separators, as the resource manager records it.
std::string slash_path(const std::string &name) {
  ALLEGRO_PATH *path = al_create_path(name.c_str());
  if (!path) return name;
  std::string text = al_path_cstr(path, '/');
  al_destroy_path(path);
  return text;
}

Q7F_BITMAP *new_record(bool with_loader) {
  auto *bp = new (std::nothrow) Q7F_BITMAP{};
  if (!bp || !with_loader) return bp;
  bp->loader = q7f_create_object_loader();
  if (!bp->loader) {
    delete bp;
    return nullptr;
  }
  return bp;
}

// A threaded request that was never installed: wait for it and drop its image.
void abandon_threaded_load(Q7F_BITMAP *bp) {
  if (!bp->loader || !bp->loader->data) return;
  auto *request = static_cast<LoadRequest *>(bp->loader->data);
  if (!request->threaded) return;
  void *bitmap = q7f_fetch_object(bp->loader);
  if (bitmap && bitmap != _q7f_bitmap_placeholder) al_destroy_bitmap(static_cast<ALLEGRO_BITMAP *>(bitmap));
  bp->loader->data = nullptr;
  delete request;
}

}  // namespace

Q7F_BITMAP *q7f_load_bitmap(const char *fn, int flags, bool threaded) {
  if (!fn) return nullptr;
  Q7F_BITMAP *bp = new_record(true);
  if (!bp) return nullptr;
  bp->flags = flags;
  bp->target_width = bp->target_height = -1.0f;
  std::string name = fn;
  size_t hash = name.find('#');
  std::string file = name.substr(0, hash);
  std::string section = hash == std::string::npos ? std::string() : name.substr(hash + 1);
  std::string image = file;
  if (name.find(".ini") != std::string::npos && !read_sidecar(file, section, bp, &image)) {
    q7f_destroy_bitmap(bp);
    return nullptr;
  }
  auto *request = new (std::nothrow) LoadRequest{slash_path(image), flags, &bp->bitmap, threaded};
  if (!request) {
    q7f_destroy_bitmap(bp);
    return nullptr;
  }
  bp->bitmap = static_cast<ALLEGRO_BITMAP *>(q7f_load_object(bp->loader, load_actual_bitmap, nullptr, request, threaded));
  // A direct load has freed its request already.
  if (!threaded) bp->loader->data = nullptr;
  // A worker that could not start made the load a direct one.
  if (threaded && !q7f_object_loading(bp->loader) && !q7f_update_bitmap(bp)) bp->bitmap = nullptr;
  if (!bp->bitmap) {
    q7f_destroy_bitmap(bp);
    return nullptr;
  }
  if (!threaded) _q7f_bitmap_setup_variables(bp);
  return bp;
}

Q7F_BITMAP *q7f_load_bitmap_f(ALLEGRO_FILE *fp, const char *fn, int flags) {
  if (!fp) return nullptr;
  Q7F_BITMAP *bp = new_record(true);
  if (!bp) return nullptr;
  bp->flags = flags;
  bp->target_width = bp->target_height = -1.0f;
  // The record's padding is already in the stored image: load it as it is.
  q7f_load_resource_f(reinterpret_cast<void **>(&bp->bitmap), q7f_bitmap_resource_handler_proc, fp,
                      fn ? fn : "", 0, 0);
  if (!bp->bitmap) {
    q7f_destroy_bitmap(bp);
    return nullptr;
  }
  _q7f_bitmap_setup_variables(bp);
  return bp;
}

Q7F_BITMAP *q7f_create_bitmap(int w, int h, float target_width, float target_height, int flags) {
  if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) return nullptr;
  Q7F_BITMAP *bp = new_record(false);
  if (!bp) return nullptr;
  int size = static_cast<int>(static_cast<unsigned>(w) | static_cast<unsigned>(h) << 16);
  if (!q7f_load_resource(reinterpret_cast<void **>(&bp->bitmap), q7f_create_bitmap_resource_handler_proc, "",
                         size, flags, 0)) {
    delete bp;
    return nullptr;
  }
  bp->flags = flags;
  bp->left = pad_of(flags, Q7F_BITMAP_PAD_LEFT);
  bp->right = pad_of(flags, Q7F_BITMAP_PAD_RIGHT);
  bp->top = pad_of(flags, Q7F_BITMAP_PAD_TOP);
  bp->bottom = pad_of(flags, Q7F_BITMAP_PAD_BOTTOM);
  bp->target_width = target_width < 0 ? static_cast<float>(w) : target_width;
  bp->target_height = target_height < 0 ? static_cast<float>(h) : target_height;
  bp->scale_x = bp->target_width / static_cast<float>(w);
  bp->scale_y = bp->target_height / static_cast<float>(h);
  bp->scaled_left = bp->left * bp->scale_x;
  bp->scaled_right = bp->right * bp->scale_x;
  bp->scaled_top = bp->top * bp->scale_y;
  bp->scaled_bottom = bp->bottom * bp->scale_y;
  return bp;
}

Q7F_BITMAP *q7f_encapsulate_bitmap(ALLEGRO_BITMAP *bitmap) {
  if (!bitmap) return nullptr;
  Q7F_BITMAP *bp = new_record(false);
  if (!bp) return nullptr;
  bp->bitmap = bitmap;
  bp->target_width = static_cast<float>(al_get_bitmap_width(bitmap));
  bp->target_height = static_cast<float>(al_get_bitmap_height(bitmap));
  bp->scale_x = bp->scale_y = 1.0f;
  return bp;
}

void q7f_destroy_bitmap(Q7F_BITMAP *bp) {
  if (!bp) return;
  abandon_threaded_load(bp);
  q7f_destroy_object_loader(bp->loader);
  if (bp->bitmap && bp->bitmap != _q7f_bitmap_placeholder) _q7f_release_bitmap(bp->bitmap);
  // An atlas rebuild would otherwise read the slot after it is freed.
  q7f_remove_bitmap_from_atlases(&bp->bitmap);
  delete bp;
}

bool q7f_update_bitmap(Q7F_BITMAP *bp) {
  if (!bp || !bp->loader || !bp->loader->data) return true;
  auto *request = static_cast<LoadRequest *>(bp->loader->data);
  if (!request->threaded || !q7f_object_ready(bp->loader)) return true;
  auto *bitmap = static_cast<ALLEGRO_BITMAP *>(q7f_fetch_object(bp->loader));
  bp->loader->data = nullptr;
  bp->bitmap = bitmap;
  if (bitmap) {
    // Made on the worker without a display, so a memory bitmap until now.
    Q7F_UNPRESERVED_BITMAPS unpreserved;
    al_convert_bitmap(bitmap);
    _q7f_register_resource(reinterpret_cast<void **>(&bp->bitmap), q7f_bitmap_resource_handler_proc,
                           request->path.c_str(), 0, request->flags, 0);
    _q7f_bitmap_setup_variables(bp);
  }
  delete request;
  return bitmap != nullptr;
}

void q7f_reset_bitmap_target_size(Q7F_BITMAP *bp) {
  if (!bp || !bp->bitmap) return;
  bp->target_width = static_cast<float>(al_get_bitmap_width(bp->bitmap));
  bp->target_height = static_cast<float>(al_get_bitmap_height(bp->bitmap));
}

// The image's own size: the stored pixels less the padding added around them.
int q7f_get_bitmap_width(Q7F_BITMAP *bp) {
  if (!bp || !bp->bitmap) return 0;
  return al_get_bitmap_width(bp->bitmap) - ((bp->flags & Q7F_BITMAP_PAD_LEFT) ? 1 : 0) -
         ((bp->flags & Q7F_BITMAP_PAD_RIGHT) ? 1 : 0);
}

int q7f_get_bitmap_height(Q7F_BITMAP *bp) {
  if (!bp || !bp->bitmap) return 0;
  return al_get_bitmap_height(bp->bitmap) - ((bp->flags & Q7F_BITMAP_PAD_TOP) ? 1 : 0) -
         ((bp->flags & Q7F_BITMAP_PAD_BOTTOM) ? 1 : 0);
}

void _q7f_bitmap_setup_variables(Q7F_BITMAP *bp) {
  if (!bp || !bp->bitmap) return;
  bp->left = pad_of(bp->flags, Q7F_BITMAP_PAD_LEFT);
  bp->right = pad_of(bp->flags, Q7F_BITMAP_PAD_RIGHT);
  bp->top = pad_of(bp->flags, Q7F_BITMAP_PAD_TOP);
  bp->bottom = pad_of(bp->flags, Q7F_BITMAP_PAD_BOTTOM);
  float inner_w = static_cast<float>(al_get_bitmap_width(bp->bitmap)) - (bp->left + bp->right);
  float inner_h = static_cast<float>(al_get_bitmap_height(bp->bitmap)) - (bp->top + bp->bottom);
  if (bp->target_width < 0) bp->target_width = inner_w;
  if (bp->target_height < 0) bp->target_height = inner_h;
  bp->scale_x = inner_w > 0 ? bp->target_width / inner_w : 1.0f;
  bp->scale_y = inner_h > 0 ? bp->target_height / inner_h : 1.0f;
  bp->scaled_left = bp->left * bp->scale_x;
  bp->scaled_right = bp->right * bp->scale_x;
  bp->scaled_top = bp->top * bp->scale_y;
  bp->scaled_bottom = bp->bottom * bp->scale_y;
}
