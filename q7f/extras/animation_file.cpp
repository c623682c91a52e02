// Animations on disk: the animation file format with its embedded bitmaps,
// loading from a file, an image or a sidecar (directly or on a worker
// thread), and saving through a temporary file. Every count and index a file
// gives is checked before it is used, so a damaged or hostile file is
// refused instead of read past its end. Builds on bitmaps, the object loader
// and the file helpers.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "q7f/extras/animation.h"
#include "q7f/core/config.h"
#include "q7f/core/debug.h"
#include "q7f/core/file.h"
#include "q7f/internal/animation.h"
#include "q7f/internal/format_io.h"
#include "q7f/core/raii.h"

// ---------------------------------------------------------------- constants and types

namespace {

constexpr char SIGNATURE[11] = {'O', 'C', 'D', 'A', 'S', 0, 0, 0, 0, 0, 0};
constexpr int8_t FILE_VERSION = 1;
constexpr const char *SIDECAR_SECTIONS[] = {"Animation", "Bitmap"};
// Smallest frame record: a 2-byte index, six 1-byte float lengths and two
// 4-byte integers; smallest embedded bitmap: a 4-byte length and one byte.
constexpr int64_t MIN_FRAME_BYTES = 2 + 6 + 4 + 4;
constexpr int64_t MIN_BITMAP_BYTES = 4 + 1;

// What the worker needs to load one animation.
struct LoadRequest {
  std::string path;
  int flags;
};

using FilePtr = Q7fFilePtr;
using ConfigPtr = Q7fConfigPtr;
using DataPtr = Q7fOwner<Q7F_ANIMATION_DATA, _q7f_destroy_animation_data>;

// ---------------------------------------------------------------- reading

bool stream_ok(ALLEGRO_FILE *fp) { return !al_feof(fp) && !al_ferror(fp); }

// Bytes left after the position; -1 when the stream cannot tell.
int64_t bytes_left(ALLEGRO_FILE *fp) {
  int64_t size = al_fsize(fp), at = al_ftell(fp);
  return size < 0 || at < 0 ? -1 : size - at;
}

// A count that must lie in 0..max, with at least min_bytes each left in the
// stream; -1 when it does not.
int read_count(ALLEGRO_FILE *fp, int max, int64_t min_bytes) {
  int16_t count = al_fread16le(fp);
  if (!stream_ok(fp) || count < 0 || count > max) return -1;
  int64_t left = bytes_left(fp);
  if (left >= 0 && count * min_bytes > left) return -1;
  return count;
}

// The same text float as the other formats, with their rule: a number that
// is not finite (or too large for a float) makes the file fail.
bool read_float(ALLEGRO_FILE *fp, float *value) {
  q7f_format::Reader reader(fp);
  *value = reader.text_float();
  return reader.ok() && stream_ok(fp);
}

bool read_frame(ALLEGRO_FILE *fp, Q7F_ANIMATION_DATA *data, long *ticks) {
  Q7F_ANIMATION_FRAME f{};
  f.bitmap = al_fread16le(fp);
  if (!stream_ok(fp) || f.bitmap < 0 || f.bitmap >= data->bitmaps) return false;
  for (float *value : {&f.x, &f.y, &f.z, &f.width, &f.height, &f.angle}) {
    if (!read_float(fp, value)) return false;
  }
  f.ticks = al_fread32le(fp);
  f.flags = al_fread32le(fp);
  if (!stream_ok(fp)) return false;
  if (f.ticks > 0) *ticks += f.ticks;
  if (*ticks > Q7F_ANIMATION_MAX_TICKS) return false;
  auto *frame = new (std::nothrow) Q7F_ANIMATION_FRAME{};
  if (!frame) return false;
  *frame = f;
  data->frame[data->frames++] = frame;
  return true;
}

bool read_bitmaps(ALLEGRO_FILE *fp, const char *fn, int flags, Q7F_ANIMATION_DATA *data) {
  int count = read_count(fp, Q7F_ANIMATION_MAX_BITMAPS, MIN_BITMAP_BYTES);
  if (count < 0) return false;
  for (int i = 0; i < count; i++) {
    Q7F_BITMAP *bp = q7f_load_bitmap_f(fp, fn, flags);
    if (!bp) return false;
    data->bitmap[data->bitmaps++] = bp;
  }
  return true;
}

bool read_frames(ALLEGRO_FILE *fp, Q7F_ANIMATION_DATA *data) {
  int count = read_count(fp, Q7F_ANIMATION_MAX_FRAMES, MIN_FRAME_BYTES);
  if (count < 0) return false;
  long ticks = 0;
  for (int i = 0; i < count; i++) {
    if (!read_frame(fp, data, &ticks)) return false;
  }
  return true;
}

// ---------------------------------------------------------------- writing

bool write_frame(ALLEGRO_FILE *fp, const Q7F_ANIMATION_FRAME *f) {
  if (al_fwrite16le(fp, static_cast<int16_t>(f->bitmap)) != 2) return false;
  for (float value : {f->x, f->y, f->z, f->width, f->height, f->angle}) {
    if (!q7f_fwrite_float(fp, value)) return false;
  }
  return al_fwrite32le(fp, f->ticks) == 4 && al_fwrite32le(fp, f->flags) == 4;
}

// ---------------------------------------------------------------- loading

Q7F_ANIMATION_DATA *one_frame_of(Q7F_BITMAP *bp) {
  DataPtr data(_q7f_create_animation_data());
  if (!data) return nullptr;
  auto *frame = new (std::nothrow) Q7F_ANIMATION_FRAME{};
  if (!frame) return nullptr;
  *frame = {0, 0, 0, 0, bp->target_width, bp->target_height, 0, 1, 0};
  data->bitmap[data->bitmaps++] = bp;
  data->frame[data->frames++] = frame;
  data->frame_list[0] = 0;
  data->frame_list_size = 1;
  return data.release();
}

// The object loader's procedure. Called without a request it makes the
// placeholder shown during a threaded load: shared data around the
// framework's white image.
void *load_actual_animation_data(void *argument) {
  if (!argument) {
    if (!_q7f_animation_placeholder) return _q7f_create_animation_data();
    Q7F_ANIMATION_DATA *data = one_frame_of(_q7f_animation_placeholder);
    if (data) data->flags = Q7F_ANIMATION_FLAG_SHARED;
    return data;
  }
  std::unique_ptr<LoadRequest> request(static_cast<LoadRequest *>(argument));
  if (FilePtr fp{al_fopen(request->path.c_str(), "rb")}) {
    if (Q7F_ANIMATION_DATA *data = _q7f_read_animation_data(fp.get(), request->path.c_str(), request->flags)) {
      return data;
    }
  }
  // Not an animation file: perhaps a plain image, shown as one frame.
  Q7F_BITMAP *bp = q7f_load_bitmap(request->path.c_str(), request->flags, false);
  if (!bp) return nullptr;
  Q7F_ANIMATION_DATA *data = one_frame_of(bp);
  if (!data) q7f_destroy_bitmap(bp);
  return data;
}

void destroy_data_object(void *object) { _q7f_destroy_animation_data(static_cast<Q7F_ANIMATION_DATA *>(object)); }

// A sidecar's value from the named section, else "Animation", else "Bitmap".
const char *sidecar_value(ALLEGRO_CONFIG *config, const std::string &section, const char *key) {
  if (!section.empty()) {
    if (const char *value = al_get_config_value(config, section.c_str(), key)) return value;
  }
  for (const char *fallback : SIDECAR_SECTIONS) {
    if (const char *value = al_get_config_value(config, fallback, key)) return value;
  }
  return nullptr;
}

// The file a sidecar names, beside it, and any target size it gives.
bool read_sidecar(const std::string &file, const std::string &section, Q7F_ANIMATION *animation,
                  std::string *path) {
  ConfigPtr config(q7f_load_sidecar_config(file.c_str()));
  if (!config) return false;
  const char *filename = sidecar_value(config.get(), section, "filename");
  if (!filename) return false;
  size_t slash = file.find_last_of('/');
  *path = (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + filename;
  if (const char *w = sidecar_value(config.get(), section, "target_width")) animation->target_width = std::atof(w);
  if (const char *h = sidecar_value(config.get(), section, "target_height")) animation->target_height = std::atof(h);
  return true;
}

// A sidecar's target size replaces every frame's size.
void fix_animation_frames(Q7F_ANIMATION *animation) {
  Q7F_ANIMATION_DATA *data = animation->data;
  for (int i = 0; data && i < data->frames; i++) {
    if (animation->target_width > 0) data->frame[i]->width = animation->target_width;
    if (animation->target_height > 0) data->frame[i]->height = animation->target_height;
  }
}

}  // namespace

// ---------------------------------------------------------------- the file format

Q7F_ANIMATION_DATA *_q7f_read_animation_data(ALLEGRO_FILE *fp, const char *fn, int flags) {
  if (!fp) return nullptr;
  char signature[sizeof SIGNATURE];
  if (al_fread(fp, signature, sizeof signature) != sizeof signature) return nullptr;
  if (std::memcmp(signature, SIGNATURE, sizeof SIGNATURE) != 0) return nullptr;
  int version = al_fgetc(fp);
  if (version == EOF) return nullptr;
  version = static_cast<int8_t>(version);
  if (version < 0) return nullptr;
  DataPtr data(_q7f_create_animation_data());
  if (!data) return nullptr;
  // A newer writer's file: nothing in it can be trusted to mean the same.
  if (version > FILE_VERSION) return data.release();
  if (!read_bitmaps(fp, fn, flags, data.get()) || !read_frames(fp, data.get())) return nullptr;
  int32_t file_flags = al_fread32le(fp);
  if (!stream_ok(fp)) return nullptr;
  // Only "play once" belongs to a file: a file must not decide who owns the
  // bitmaps it brings.
  data->flags = file_flags & Q7F_ANIMATION_FLAG_ONCE;
  Q7F_ANIMATION holder{nullptr, 0, 0, data.get()};
  q7f_animation_build_frame_list(&holder);
  return data.release();
}

bool _q7f_write_animation_data(const Q7F_ANIMATION_DATA *data, ALLEGRO_FILE *fp) {
  if (!data || !fp) return false;
  // A frame naming a deleted bitmap would make a file no reader accepts.
  for (int i = 0; i < data->frames; i++) {
    if (data->frame[i]->bitmap < 0 || data->frame[i]->bitmap >= data->bitmaps) return false;
  }
  if (al_fwrite(fp, SIGNATURE, sizeof SIGNATURE) != sizeof SIGNATURE) return false;
  if (al_fputc(fp, FILE_VERSION) == EOF) return false;
  if (al_fwrite16le(fp, static_cast<int16_t>(data->bitmaps)) != 2) return false;
  for (int i = 0; i < data->bitmaps; i++) {
    if (!data->bitmap[i] || !q7f_save_allegro_bitmap_f(fp, data->bitmap[i]->bitmap)) {
      q7f_debug_message("failed to save bitmap\n");
      return false;
    }
  }
  if (al_fwrite16le(fp, static_cast<int16_t>(data->frames)) != 2) return false;
  for (int i = 0; i < data->frames; i++) {
    if (!write_frame(fp, data->frame[i])) return false;
  }
  return al_fwrite32le(fp, data->flags & Q7F_ANIMATION_FLAG_ONCE) == 4 && !al_ferror(fp);
}

// ---------------------------------------------------------------- public functions

Q7F_ANIMATION *q7f_load_animation(const char *fn, int flags, bool threaded) {
  if (!fn) return nullptr;
  auto *animation = new (std::nothrow) Q7F_ANIMATION{};
  if (!animation) return nullptr;
  animation->loader = q7f_create_object_loader();
  std::string name = fn;
  size_t hash = name.find('#');
  std::string file = name.substr(0, hash);
  std::string section = hash == std::string::npos ? std::string() : name.substr(hash + 1);
  std::string path = file;
  if (!animation->loader || (name.find(".ini") != std::string::npos &&
                             !read_sidecar(file, section, animation, &path))) {
    q7f_destroy_animation(animation);
    return nullptr;
  }
  auto *request = new (std::nothrow) LoadRequest{path, flags};
  if (!request) {
    q7f_destroy_animation(animation);
    return nullptr;
  }
  animation->data = static_cast<Q7F_ANIMATION_DATA *>(
      q7f_load_object(animation->loader, load_actual_animation_data, destroy_data_object, request, threaded));
  // A direct load (or a worker that could not start) is finished: take the
  // data from the loader, which would otherwise destroy them with itself.
  if (!q7f_object_loading(animation->loader)) animation->data = static_cast<Q7F_ANIMATION_DATA *>(q7f_fetch_object(animation->loader));
  if (!animation->data) {
    q7f_destroy_animation(animation);
    return nullptr;
  }
  fix_animation_frames(animation);
  return animation;
}

Q7F_ANIMATION *q7f_load_animation_f(ALLEGRO_FILE *fp, const char *fn, int flags) {
  Q7F_ANIMATION_DATA *data = _q7f_read_animation_data(fp, fn, flags);
  if (!data) return nullptr;
  auto *animation = new (std::nothrow) Q7F_ANIMATION{};
  if (!animation) {
    _q7f_destroy_animation_data(data);
    return nullptr;
  }
  animation->data = data;
  return animation;
}

bool q7f_save_animation_f(Q7F_ANIMATION *animation, ALLEGRO_FILE *fp) {
  return animation && _q7f_write_animation_data(animation->data, fp);
}

bool q7f_save_animation(Q7F_ANIMATION *animation, const char *path) {
  const Q7F_ANIMATION_DATA *data = animation ? animation->data : nullptr;
  return data && q7f_save_file(path, [data](ALLEGRO_FILE *fp) { return _q7f_write_animation_data(data, fp); });
}

bool q7f_update_animation(Q7F_ANIMATION *animation) {
  if (!animation || !q7f_object_loading(animation->loader) || !q7f_object_ready(animation->loader)) return true;
  // Fetching destroys the placeholder data the animation shows until now.
  animation->data = static_cast<Q7F_ANIMATION_DATA *>(q7f_fetch_object(animation->loader));
  if (!animation->data) {
    animation->data = _q7f_create_animation_data();
    return false;
  }
  fix_animation_frames(animation);
  // Made on the worker without a display, so memory bitmaps until now.
  for (int i = 0; i < animation->data->bitmaps; i++) al_convert_bitmap(animation->data->bitmap[i]->bitmap);
  return true;
}

void q7f_destroy_animation(Q7F_ANIMATION *animation) {
  if (!animation) return;
  // Waits for a running load and destroys data nobody took.
  q7f_destroy_object_loader(animation->loader);
  _q7f_destroy_animation_data(animation->data);
  delete animation;
}
