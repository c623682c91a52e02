// Signed-distance shapes and the premultiplied canvas of the art generator.
// Depends on Allegro's image addon (initialised by the caller) for PNG output.
#include "raster.h"

#include <allegro5/allegro.h>

#include <cstdint>
#include <memory>

namespace art {

float sd_circle(Vec p, Vec c, float r) { return length(p - c) - r; }

// Not an exact distance, but exact on the axes and smooth everywhere, which
// is all an antialiased edge needs.
float sd_ellipse(Vec p, Vec c, float rx, float ry) {
  // k is the radius in ellipse-normalised units, 1 on the edge; dividing k(k-1) by the gradient
  // length k1 gives units: rx = 2, ry = 1 at (4, 0) gives 2.
  const Vec q = p - c;
  const float k = length(Vec{q.x / rx, q.y / ry});
  if (k == 0) return -std::min(rx, ry);
  const float k1 = length(Vec{q.x / (rx * rx), q.y / (ry * ry)});
  return k * (k - 1) / k1;
}

float sd_segment(Vec p, Vec a, Vec b, float r) {
  const Vec pa = p - a, ba = b - a;
  const float l = dot(ba, ba);
  // h is where p projects onto the segment, clamped to its ends; a zero-length segment becomes a
  // circle around a.
  const float h = l > 0 ? clamp01(dot(pa, ba) / l) : 0;
  return length(pa - ba * h) - r;
}

float sd_box(Vec p, Vec c, Vec half, float corner) {
  // The box shrinks by the corner radius and grows back by it, rounding corners: half (10, 5),
  // corner 2, point 12 right of c gives distance 2.
  const Vec q{std::fabs(p.x - c.x) - half.x + corner, std::fabs(p.y - c.y) - half.y + corner};
  const Vec outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
  return length(outside) + std::min(std::max(q.x, q.y), 0.0f) - corner;
}

float sd_half_ring(Vec p, Vec c, float r, float w, float angle) {
  const Vec q = rotate(p - c, -angle);
  // In the ring's own frame the open side is x < 0, where the nearest points are the two ends at
  // (0, ±r).
  if (q.x >= 0) return std::fabs(length(q) - r) - w;
  return std::min(length(q - Vec{0, -r}), length(q - Vec{0, r})) - w;
}

float sd_arc(Vec p, Vec c, float r, float a0, float a1, float w) {
  const Vec q = p - c;
  float a = std::atan2(q.y, q.x);
  const float mid = (a0 + a1) / 2, half = (a1 - a0) / 2;
  // rel is the angle from the arc's middle wrapped into [-π, π], so the arc may cross the ±π seam;
  // outside the span the nearest end point decides.
  float rel = a - mid;
  while (rel > float(M_PI)) rel -= 2 * float(M_PI);
  while (rel < -float(M_PI)) rel += 2 * float(M_PI);
  if (std::fabs(rel) <= half) return std::fabs(length(q) - r) - w;
  const Vec e0 = c + Vec{std::cos(a0), std::sin(a0)} * r;
  const Vec e1 = c + Vec{std::cos(a1), std::sin(a1)} * r;
  return std::min(length(p - e0), length(p - e1)) - w;
}

float sd_polygon(Vec p, const std::vector<Vec> &v) {
  float d = dot(p - v[0], p - v[0]);
  float s = 1;
  // d keeps the squared distance to the nearest edge; s flips at each edge that a ray from p
  // crosses, ending negative inside. v must not be empty.
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const Vec e = v[j] - v[i], w = p - v[i];
    const Vec b = w - e * clamp01(dot(w, e) / dot(e, e));
    d = std::min(d, dot(b, b));
    const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

Canvas::Canvas(int w, int h, int scale) : Canvas(w * scale, h * scale, float(scale), true) {}

// The unused bool only separates this pixel-size constructor from the public one; pixels start
// transparent black.
Canvas::Canvas(int pw, int ph, float scale, bool) : pw_(pw), ph_(ph), scale_(scale), px_(size_t(pw) * ph, Color{0, 0, 0, 0}) {}

Canvas Canvas::pixels(int pw, int ph, float scale) { return Canvas(pw, ph, scale, true); }

void Canvas::over(int x, int y, Color c) {
  // c is straight alpha, so its channels are weighted by a here before the premultiplied
  // destination is scaled by 1 - a.
  const float a = clamp01(c.a);
  if (a <= 0) return;
  Color &d = px_[size_t(y) * pw_ + x];
  d.r = c.r * a + d.r * (1 - a);
  d.g = c.g * a + d.g * (1 - a);
  d.b = c.b * a + d.b * (1 - a);
  d.a = a + d.a * (1 - a);
}

Color Canvas::get(int x, int y) const {
  const Color &c = px_[size_t(y) * pw_ + x];
  // Zero alpha has no colour to recover, so it reads as transparent black instead of dividing by
  // zero.
  if (c.a <= 0) return {0, 0, 0, 0};
  return {c.r / c.a, c.g / c.a, c.b / c.a, c.a};
}

void Canvas::set(int x, int y, Color c) { px_[size_t(y) * pw_ + x] = {c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }

void Canvas::draw(const Canvas &src, int dx, int dy, float alpha) {
  // src is already premultiplied, so its channels take only the extra alpha; pixels falling
  // outside this canvas are skipped and scales are not compared.
  for (int y = 0; y < src.ph_; ++y)
    for (int x = 0; x < src.pw_; ++x) {
      const int tx = x + dx, ty = y + dy;
      if (tx < 0 || ty < 0 || tx >= pw_ || ty >= ph_) continue;
      const Color s = src.px_[size_t(y) * src.pw_ + x];
      Color &d = px_[size_t(ty) * pw_ + tx];
      d.r = s.r * alpha + d.r * (1 - s.a * alpha);
      d.g = s.g * alpha + d.g * (1 - s.a * alpha);
      d.b = s.b * alpha + d.b * (1 - s.a * alpha);
      d.a = s.a * alpha + d.a * (1 - s.a * alpha);
    }
}

namespace {
struct BitmapDeleter {
  void operator()(ALLEGRO_BITMAP *b) const { al_destroy_bitmap(b); }
};
uint8_t to_byte(float v) { return uint8_t(std::lround(clamp01(v) * 255.0f)); }
}  // namespace

// PNG holds straight alpha; the bytes are written through a lock so that no
// blender or colour conversion can touch them.
bool Canvas::save_png(const std::string &path) const {
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  // These settings apply to bitmaps created after them; in this little-endian ABGR format the
  // bytes run R, G, B, A.
  al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE);
  std::unique_ptr<ALLEGRO_BITMAP, BitmapDeleter> bitmap(al_create_bitmap(pw_, ph_));
  if (!bitmap) return false;
  ALLEGRO_LOCKED_REGION *lock = al_lock_bitmap(bitmap.get(), ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_WRITEONLY);
  if (!lock) return false;
  for (int y = 0; y < ph_; ++y) {
    auto *row = static_cast<uint8_t *>(lock->data) + ptrdiff_t(y) * lock->pitch;
    for (int x = 0; x < pw_; ++x) {
      const Color c = get(x, y);
      const uint8_t a = to_byte(c.a);
      uint8_t *o = row + 4 * x;
      // Pixels whose alpha rounds to 0 are written all zero, whatever colour they held.
      o[0] = a ? to_byte(c.r) : 0;
      o[1] = a ? to_byte(c.g) : 0;
      o[2] = a ? to_byte(c.b) : 0;
      o[3] = a;
    }
  }
  al_unlock_bitmap(bitmap.get());
  return al_save_bitmap(path.c_str(), bitmap.get());
}

Canvas Canvas::load_png(const std::string &path, float scale) {
  // Loading without premultiplication gives straight bytes, which set premultiplies once.
  al_set_new_bitmap_flags(int(ALLEGRO_MEMORY_BITMAP) | int(ALLEGRO_NO_PREMULTIPLIED_ALPHA));
  std::unique_ptr<ALLEGRO_BITMAP, BitmapDeleter> bitmap(al_load_bitmap(path.c_str()));
  if (!bitmap) return Canvas(0, 0, scale, true);
  Canvas cv(al_get_bitmap_width(bitmap.get()), al_get_bitmap_height(bitmap.get()), scale, true);
  for (int y = 0; y < cv.ph_; ++y)
    for (int x = 0; x < cv.pw_; ++x) {
      unsigned char r, g, b, a;
      al_unmap_rgba(al_get_pixel(bitmap.get(), x, y), &r, &g, &b, &a);
      cv.set(x, y, rgb8(r, g, b, a / 255.0f));
    }
  return cv;
}

}  // namespace art
