// Raw Allegro bitmaps: loading with one-pixel transparent padding, the
// embedded format that stores a bitmap inside another file, and resizing
// (nearest or smooth) and squeezing to what the display can hold.
#include "q7f/graphics/bitmap.h"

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

#include "q7f/core/debug.h"
#include "q7f/core/state.h"
#include "q7f/internal/bitmap.h"
#include "q7f/internal/png.h"
#include "q7f/core/raii.h"

// ---------------------------------------------------------------- internal functions

namespace {

// An open, already unlinked file in the temporary folder; -1 on failure.
int private_temp_file() {
  std::error_code error;
  // temp_directory_path reports failure through error instead of throwing, and /tmp is used then.
  std::string pattern = (std::filesystem::temp_directory_path(error) / "q7f-embed-XXXXXX").string();
  if (error) pattern = "/tmp/q7f-embed-XXXXXX";
  // mkstemp fills in the X characters of pattern in place and opens the file exclusively, so
  // unlink removes exactly that name while the descriptor keeps the file alive until closed.
  int fd = mkstemp(pattern.data());
  if (fd >= 0) unlink(pattern.c_str());
  return fd;
}

}  // namespace

// ---------------------------------------------------------------- raw bitmaps

ALLEGRO_BITMAP *_q7f_load_allegro_bitmap_padded(const char *fn, int flags) {
  if (!fn) return nullptr;
  ALLEGRO_BITMAP *bitmap = al_load_bitmap(fn);
  // Flags of 0 leave the image as loaded; if padding fails the loaded image is destroyed and null
  // returned.
  if (bitmap && flags && !_q7f_pad_bitmap(&bitmap, flags)) {
    al_destroy_bitmap(bitmap);
    return nullptr;
  }
  return bitmap;
}

bool _q7f_pad_bitmap(ALLEGRO_BITMAP **bp, int flags) {
  if (!bp || !*bp) return false;
  // Each set bit adds one pixel on its side, and the image is drawn offset by the left and top
  // bits: 30 x 20 with all bits gives 32 x 22 with the image at (1, 1).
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
  // The source is destroyed directly, not through the resource manager.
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
  // Allegro closes the descriptor it is given, hence the duplicate; the PNG stream is closed, and
  // so flushed, at the end of this statement, before its size is measured.
  if (Q7fFilePtr png{al_fopen_fd(dup(fd), "wb")}) ok = al_save_bitmap_f(png.get(), ".png", bp);
  off_t size = ok ? lseek(fd, 0, SEEK_END) : -1;
  // The length field is a signed 32-bit value, so an empty or larger PNG is refused; the file is
  // rewound before copying.
  ok = size > 0 && size <= INT32_MAX && lseek(fd, 0, SEEK_SET) == 0 &&
       al_fwrite32le(fp, static_cast<int32_t>(size)) == 4;
  char buffer[4096];
  // read returning 0 ends the copy with success; a negative result or a short write fails it.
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
  // al_fsize gives -1 for a stream of unknown size, skipping this check. Example: in a 100-byte
  // file, with the length field read up to position 4, a length of 200 exceeds the 96 bytes left.
  if (size >= 0 && length > size - al_ftell(fp)) return nullptr;
  Q7fOwner<char, std::free> buffer(static_cast<char *>(std::malloc(static_cast<size_t>(length))));
  if (!buffer || al_fread(fp, buffer.get(), static_cast<size_t>(length)) != static_cast<size_t>(length)) return nullptr;
  ALLEGRO_BITMAP *bitmap = _q7f_load_png_from_memory(buffer.get(), static_cast<size_t>(length));
  if (bitmap && flags && !_q7f_pad_bitmap(&bitmap, flags)) {
    al_destroy_bitmap(bitmap);
    return nullptr;
  }
  return bitmap;
}

ALLEGRO_COLOR interpolate(ALLEGRO_COLOR a, ALLEGRO_COLOR b, float t) {
  // t is not clamped: t 0 gives a, t 1 gives b, and t 0.25 between channel values 0 and 1 gives
  // 0.25.
  return al_map_rgba_f(a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b), a.a + t * (b.a - a.a));
}

namespace {

bool resize_bitmap_lq(ALLEGRO_BITMAP **bp, int w, int h, int bitmap_flags) {
  ALLEGRO_BITMAP *resized = nullptr;
  {
    // The new-bitmap flags, target and transform set below are restored when this block ends,
    // before the old image is released.
    Q7fSavedState state(ALLEGRO_STATE_NEW_BITMAP_PARAMETERS | ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_TRANSFORM);
    al_set_new_bitmap_flags(bitmap_flags);
    resized = al_create_bitmap(w, h);
    if (resized) {
      q7f_target_bitmap_untransformed(resized);
      al_clear_to_color(al_map_rgba(0, 0, 0, 0));
      al_draw_scaled_bitmap(*bp, 0, 0, static_cast<float>(al_get_bitmap_width(*bp)),
                            static_cast<float>(al_get_bitmap_height(*bp)), 0, 0, static_cast<float>(w),
                            static_cast<float>(h), 0);
    }
  }
  if (!resized) return false;
  // The old image goes through the resource manager if registered there, otherwise it is
  // destroyed.
  _q7f_release_bitmap(*bp);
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
      // Row j maps onto source rows 0 to sh - 1: with sh 4 and h 8, row 7 samples 2.625, weighting
      // row 3 by 0.625.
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
  // The source is unlocked only if its lock succeeded, and released only after the last read.
  if (source_locked) al_unlock_bitmap(source);
  _q7f_release_bitmap(source);
  *bp = resized;
  return true;
}

}  // namespace

bool q7f_resize_bitmap(ALLEGRO_BITMAP **bp, int w, int h, bool hq, int bitmap_flags) {
  if (!bp || !*bp || w <= 0 || h <= 0) return false;
  if (al_get_bitmap_width(*bp) == w && al_get_bitmap_height(*bp) == h) return true;
  // Both helpers leave *bp untouched on failure, so success is judged from the resulting size.
  if (hq) resize_bitmap_hq(bp, w, h);
  else resize_bitmap_lq(bp, w, h, bitmap_flags);
  return al_get_bitmap_width(*bp) == w && al_get_bitmap_height(*bp) == h;
}

bool _q7f_squeeze_bitmap_to(ALLEGRO_BITMAP **bp, int max, int *out_w, int *out_h) {
  if (!bp || !*bp) return false;
  int w = al_get_bitmap_width(*bp), h = al_get_bitmap_height(*bp);
  if (out_w) *out_w = w;
  if (out_h) *out_h = h;
  // The outputs report the size before any squeeze. A max of 0 or less, as when no display exists,
  // or an image that already fits, succeeds unchanged.
  if (max <= 0 || std::max(w, h) <= max) return true;
  int side = std::min(max, w);
  // The result is a square of side min(max, w), smoothly resampled: 5000 x 300 with max 4096
  // becomes 4096 x 4096.
  return q7f_resize_bitmap(bp, side, side, true, al_get_new_bitmap_flags());
}

bool q7f_squeeze_bitmap(ALLEGRO_BITMAP **bp, int *out_w, int *out_h) {
  int max = q7f_display ? al_get_display_option(q7f_display, ALLEGRO_MAX_BITMAP_SIZE) : 0;
  return _q7f_squeeze_bitmap_to(bp, max, out_w, out_h);
}

