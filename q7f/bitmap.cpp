// Framework bitmaps: an Allegro image with a target size in drawing units,
// optional one-pixel transparent padding, registration with the resource
// manager so that it survives display loss, and optional threaded loading;
// plus the raw-bitmap helpers (padded loading, embedded bitmaps, resizing)
// and the drawing calls through the current view's projection. Builds on the
// resource manager, the object loader, the views and the data folder.
#include "q7f/bitmap.h"

#include <allegro5/allegro_memfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "q7f/atlas.h"
#include "q7f/config.h"
#include "q7f/debug.h"
#include "q7f/q7f.h"
#include "q7f/resource.h"
#include "q7f/view.h"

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

struct ConfigDeleter {
  void operator()(ALLEGRO_CONFIG *config) const { al_destroy_config(config); }
};
using ConfigPtr = std::unique_ptr<ALLEGRO_CONFIG, ConfigDeleter>;

struct FileCloser {
  void operator()(ALLEGRO_FILE *file) const { al_fclose(file); }
};
using FilePtr = std::unique_ptr<ALLEGRO_FILE, FileCloser>;


// An open, already unlinked file in the temporary folder; -1 on failure.
int private_temp_file() {
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "q7f-embed-XXXXXX").string();
  if (error) pattern = "/tmp/q7f-embed-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd >= 0) unlink(pattern.c_str());
  return fd;
}

float pad_of(int flags, int bit) { return (flags & bit) ? 1.0f : 0.0f; }

// Releases an image the resource manager may know.
void release_bitmap(ALLEGRO_BITMAP *bitmap) {
  if (bitmap && !q7f_destroy_resource(bitmap)) al_destroy_bitmap(bitmap);
}

}  // namespace

// ---------------------------------------------------------------- resource handlers

namespace {

// Reads one image from a stream: an embedded record or a plain PNG.
ALLEGRO_BITMAP *load_from_stream(ALLEGRO_FILE *fp, int option, int flags) {
  if (option == 0) return q7f_load_allegro_bitmap_f(fp, flags);
  return al_load_bitmap_f(fp, ".png");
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
  auto *bp = static_cast<Q7F_BITMAP *>(std::calloc(1, sizeof(Q7F_BITMAP)));
  if (!bp || !with_loader) return bp;
  bp->loader = q7f_create_object_loader();
  if (!bp->loader) {
    std::free(bp);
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
  auto *request = new LoadRequest{slash_path(image), flags, &bp->bitmap, threaded};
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
    std::free(bp);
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
  if (bp->bitmap && bp->bitmap != _q7f_bitmap_placeholder) release_bitmap(bp->bitmap);
  // An atlas rebuild would otherwise read the slot after it is freed.
  q7f_remove_bitmap_from_atlases(&bp->bitmap);
  std::free(bp);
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

// ---------------------------------------------------------------- raw bitmaps

ALLEGRO_BITMAP *_q7f_load_allegro_bitmap_padded(const char *fn, int flags) {
  if (!fn) return nullptr;
  ALLEGRO_BITMAP *bitmap = al_load_bitmap(fn);
  if (bitmap && flags && !_q7f_pad_bitmap(&bitmap, flags)) {
    al_destroy_bitmap(bitmap);
    return nullptr;
  }
  return bitmap;
}

bool _q7f_pad_bitmap(ALLEGRO_BITMAP **bp, int flags) {
  if (!bp || !*bp) return false;
  int x = (flags & Q7F_BITMAP_PAD_LEFT) ? 1 : 0;
  int y = (flags & Q7F_BITMAP_PAD_TOP) ? 1 : 0;
  int w = al_get_bitmap_width(*bp) + x + ((flags & Q7F_BITMAP_PAD_RIGHT) ? 1 : 0);
  int h = al_get_bitmap_height(*bp) + y + ((flags & Q7F_BITMAP_PAD_BOTTOM) ? 1 : 0);
  ALLEGRO_BITMAP *padded = al_create_bitmap(w, h);
  if (!padded) return false;
  {
    Q7F_DRAWING_STATE state;
    q7f_target_bitmap_untransformed(padded);
    // The copy blender keeps the image's own alpha instead of blending it.
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    al_draw_bitmap(*bp, static_cast<float>(x), static_cast<float>(y), 0);
  }
  al_destroy_bitmap(*bp);
  *bp = padded;
  return true;
}

bool q7f_save_allegro_bitmap_f(ALLEGRO_FILE *fp, ALLEGRO_BITMAP *bp) {
  if (!fp || !bp) return false;
  // The PNG is written to a private file that has no name from the start,
  // so two saves at once never meet and nothing is left behind.
  int fd = private_temp_file();
  if (fd < 0) return false;
  bool ok = false;
  if (FilePtr png{al_fopen_fd(dup(fd), "wb")}) ok = al_save_bitmap_f(png.get(), ".png", bp);
  off_t size = ok ? lseek(fd, 0, SEEK_END) : -1;
  ok = size > 0 && size <= INT32_MAX && lseek(fd, 0, SEEK_SET) == 0 &&
       al_fwrite32le(fp, static_cast<int32_t>(size)) == 4;
  char buffer[4096];
  while (ok) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    ok = al_fwrite(fp, buffer, static_cast<size_t>(got)) == static_cast<size_t>(got);
  }
  close(fd);
  return ok;
}

ALLEGRO_BITMAP *q7f_load_allegro_bitmap_f(ALLEGRO_FILE *fp, int flags) {
  if (!fp) return nullptr;
  int32_t length = al_fread32le(fp);
  if (al_feof(fp) || al_ferror(fp) || length <= 0) return nullptr;
  // A length past the end of a file of known size is refused before
  // anything is allocated for it.
  int64_t size = al_fsize(fp);
  if (size >= 0 && length > size - al_ftell(fp)) return nullptr;
  std::unique_ptr<char, decltype(&std::free)> buffer(static_cast<char *>(std::malloc(static_cast<size_t>(length))), &std::free);
  if (!buffer || al_fread(fp, buffer.get(), static_cast<size_t>(length)) != static_cast<size_t>(length)) return nullptr;
  ALLEGRO_BITMAP *bitmap = nullptr;
  if (FilePtr memory{al_open_memfile(buffer.get(), length, "rb")}) bitmap = al_load_bitmap_f(memory.get(), ".png");
  if (bitmap && flags && !_q7f_pad_bitmap(&bitmap, flags)) {
    al_destroy_bitmap(bitmap);
    return nullptr;
  }
  return bitmap;
}

ALLEGRO_COLOR interpolate(ALLEGRO_COLOR a, ALLEGRO_COLOR b, float t) {
  return al_map_rgba_f(a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b), a.a + t * (b.a - a.a));
}

namespace {

bool resize_bitmap_lq(ALLEGRO_BITMAP **bp, int w, int h, int bitmap_flags) {
  ALLEGRO_STATE state;
  al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS | ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_TRANSFORM);
  al_set_new_bitmap_flags(bitmap_flags);
  ALLEGRO_BITMAP *resized = al_create_bitmap(w, h);
  if (resized) {
    q7f_target_bitmap_untransformed(resized);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    al_draw_scaled_bitmap(*bp, 0, 0, static_cast<float>(al_get_bitmap_width(*bp)),
                          static_cast<float>(al_get_bitmap_height(*bp)), 0, 0, static_cast<float>(w),
                          static_cast<float>(h), 0);
  }
  al_restore_state(&state);
  if (!resized) return false;
  release_bitmap(*bp);
  *bp = resized;
  return true;
}

// Bilinear resampling on the processor; both images are locked so that each
// pixel access is a memory read rather than a texture round trip.
bool resize_bitmap_hq(ALLEGRO_BITMAP **bp, int w, int h) {
  ALLEGRO_BITMAP *source = *bp;
  ALLEGRO_BITMAP *resized = al_create_bitmap(w, h);
  if (!resized) {
    q7f_debug_message("failed to create return bitmap\n");
    return false;
  }
  int sw = al_get_bitmap_width(source), sh = al_get_bitmap_height(source);
  bool source_locked = al_lock_bitmap(source, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY) != nullptr;
  al_lock_bitmap(resized, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READWRITE);
  {
    Q7F_DRAWING_STATE state;
    al_set_target_bitmap(resized);
    for (int j = 0; j < h; j++) {
      float sy = static_cast<float>(j) / static_cast<float>(h) * static_cast<float>(sh - 1);
      int y0 = static_cast<int>(std::floor(sy)), y1 = std::min(y0 + 1, sh - 1);
      float fy = sy - static_cast<float>(y0);
      for (int i = 0; i < w; i++) {
        float sx = static_cast<float>(i) / static_cast<float>(w) * static_cast<float>(sw - 1);
        int x0 = static_cast<int>(std::floor(sx)), x1 = std::min(x0 + 1, sw - 1);
        float fx = sx - static_cast<float>(x0);
        ALLEGRO_COLOR top = interpolate(al_get_pixel(source, x0, y0), al_get_pixel(source, x1, y0), fx);
        ALLEGRO_COLOR bottom = interpolate(al_get_pixel(source, x0, y1), al_get_pixel(source, x1, y1), fx);
        al_put_pixel(i, j, interpolate(top, bottom, fy));
      }
    }
  }
  al_unlock_bitmap(resized);
  if (source_locked) al_unlock_bitmap(source);
  release_bitmap(source);
  *bp = resized;
  return true;
}

}  // namespace

bool q7f_resize_bitmap(ALLEGRO_BITMAP **bp, int w, int h, bool hq, int bitmap_flags) {
  if (!bp || !*bp || w <= 0 || h <= 0) return false;
  if (al_get_bitmap_width(*bp) == w && al_get_bitmap_height(*bp) == h) return true;
  if (hq) resize_bitmap_hq(bp, w, h);
  else resize_bitmap_lq(bp, w, h, bitmap_flags);
  return al_get_bitmap_width(*bp) == w && al_get_bitmap_height(*bp) == h;
}

bool _q7f_squeeze_bitmap_to(ALLEGRO_BITMAP **bp, int max, int *out_w, int *out_h) {
  if (!bp || !*bp) return false;
  int w = al_get_bitmap_width(*bp), h = al_get_bitmap_height(*bp);
  if (out_w) *out_w = w;
  if (out_h) *out_h = h;
  if (max <= 0 || std::max(w, h) <= max) return true;
  int side = std::min(max, w);
  return q7f_resize_bitmap(bp, side, side, true, al_get_new_bitmap_flags());
}

bool q7f_squeeze_bitmap(ALLEGRO_BITMAP **bp, int *out_w, int *out_h) {
  int max = q7f_display ? al_get_display_option(q7f_display, ALLEGRO_MAX_BITMAP_SIZE) : 0;
  return _q7f_squeeze_bitmap_to(bp, max, out_w, out_h);
}

// ---------------------------------------------------------------- drawing

namespace {

// The point as the current view projects it at depth z; false when it is
// behind the viewer. Without a view nothing is projected.
bool in_front(float z) {
  return !q7f_current_view || static_cast<float>(q7f_current_view->virtual_width) + z > 0;
}

float project_x(float x, float z) { return q7f_current_view ? q7f_project_x(x, z) : x; }
float project_y(float y, float z) { return q7f_current_view ? q7f_project_y(y, z) : y; }

bool drawable(const Q7F_BITMAP *bp) { return bp && bp->bitmap; }

// Draws the whole stored image onto the projected rectangle.
void draw_stretched(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float x0, float y0, float x1, float y1, float z, int flags) {
  float l = project_x(x0, z), t = project_y(y0, z);
  float r = project_x(x1, z), b = project_y(y1, z);
  al_draw_tinted_scaled_bitmap(bp->bitmap, tint, 0, 0, static_cast<float>(al_get_bitmap_width(bp->bitmap)),
                               static_cast<float>(al_get_bitmap_height(bp->bitmap)), l, t, r - l, b - t, flags);
}

// Rotates about the pivot. The scales come from the projected width of the
// whole stored image, padding included, over its pixel size, so a padded
// image keeps its size when turned.
void draw_turned(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float cx, float cy, float x, float y, float z, float angle,
                 float x0, float y0, float x1, float y1, int flags) {
  if (bp->scale_x == 0 || bp->scale_y == 0) return;
  float l = project_x(x0, z), t = project_y(y0, z);
  float r = project_x(x1, z), b = project_y(y1, z);
  float pw = static_cast<float>(al_get_bitmap_width(bp->bitmap));
  float ph = static_cast<float>(al_get_bitmap_height(bp->bitmap));
  al_draw_tinted_scaled_rotated_bitmap(bp->bitmap, tint, cx / bp->scale_x + bp->left, cy / bp->scale_y + bp->top,
                                       project_x(x, z), project_y(y, z), (r - l) / pw, (b - t) / ph, angle, flags);
}

}  // namespace

void q7f_draw_bitmap(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float x, float y, float z, int flags) {
  if (!drawable(bp) || !in_front(z)) return;
  draw_stretched(bp, tint, x - bp->scaled_left, y - bp->scaled_top, x + bp->target_width + bp->scaled_right,
                 y + bp->target_height + bp->scaled_bottom, z, flags);
}

void q7f_draw_scaled_bitmap(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float x, float y, float z, float w, float h,
                            int flags) {
  if (!drawable(bp) || !in_front(z)) return;
  float inner_w = static_cast<float>(al_get_bitmap_width(bp->bitmap)) - bp->left - bp->right;
  float inner_h = static_cast<float>(al_get_bitmap_height(bp->bitmap)) - bp->top - bp->bottom;
  if (inner_w <= 0 || inner_h <= 0) return;
  float sx = w / inner_w, sy = h / inner_h;
  draw_stretched(bp, tint, x - sx * bp->left, y - sy * bp->top, x + w + sx * bp->right, y + h + sy * bp->bottom, z,
                 flags);
}

void q7f_draw_rotated_bitmap(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float cx, float cy, float x, float y, float z,
                             float angle, int flags) {
  if (!drawable(bp) || !in_front(z)) return;
  draw_turned(bp, tint, cx, cy, x, y, z, angle, x - bp->scaled_left, y - bp->scaled_top,
              x + bp->target_width + bp->scaled_right, y + bp->target_height + bp->scaled_bottom, flags);
}

void q7f_draw_scaled_rotated_bitmap(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float cx, float cy, float x, float y,
                                    float z, float angle, float sx, float sy, int flags) {
  if (!drawable(bp) || !in_front(z)) return;
  draw_turned(bp, tint, cx, cy, x, y, z, angle, x - sx * bp->scaled_left, y - sy * bp->scaled_top,
              x + sx * bp->target_width + sx * bp->scaled_right, y + sy * bp->target_height + sy * bp->scaled_bottom,
              flags);
  al_hold_bitmap_drawing(false);
}

void q7f_draw_scaled_rotated_bitmap_region(Q7F_BITMAP *bp, float sx, float sy, float sw, float sh, ALLEGRO_COLOR tint,
                                           float cx, float cy, float x, float y, float z, float scale, float angle,
                                           int flags) {
  if (!drawable(bp) || bp->scale_x == 0 || bp->scale_y == 0) return;
  al_draw_tinted_scaled_rotated_bitmap_region(bp->bitmap, sx / bp->scale_x + bp->left, sy / bp->scale_y + bp->top,
                                              sw / bp->scale_x, sh / bp->scale_y, tint, cx / bp->scale_x,
                                              cy / bp->scale_y, project_x(x, z), project_y(y, z),
                                              bp->scale_x * scale, bp->scale_y * scale, angle, flags);
}

void q7f_draw_bitmap_region(Q7F_BITMAP *bp, ALLEGRO_COLOR tint, float sx, float sy, float sw, float sh, float x,
                            float y, float z, int flags) {
  if (!drawable(bp)) return;
  float cx = bp->target_width / 2, cy = bp->target_height / 2;
  q7f_draw_scaled_rotated_bitmap_region(bp, sx, sy, sw, sh, tint, cx, cy, x + cx, y + cy, z, 1.0f, 0.0f, flags);
}

void q7f_target_bitmap_untransformed(ALLEGRO_BITMAP *bitmap) {
  al_set_target_bitmap(bitmap);
  ALLEGRO_TRANSFORM identity;
  al_identity_transform(&identity);
  al_use_transform(&identity);
  al_reset_clipping_rectangle();
}
