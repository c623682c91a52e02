// A tiny software rasteriser for the art generator: signed-distance shapes
// in drawing units, rendered at any size multiplier with one pixel of
// antialiasing, composited in premultiplied alpha and saved as PNG through
// Allegro's image addon. Everything is plain float arithmetic, so the same
// binary always writes the same bytes.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace art {

struct Vec {
  float x = 0, y = 0;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(Vec a, float s) { return {a.x * s, a.y * s}; }
inline float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
inline float length(Vec a) { return std::sqrt(dot(a, a)); }
// Turns a point by an angle in radians (y points down, so positive is clockwise on screen).
inline Vec rotate(Vec a, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {a.x * c - a.y * s, a.x * s + a.y * c};
}

// A colour with straight (not premultiplied) alpha, channels 0 to 1.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
};
inline Color rgb8(int r, int g, int b, float a = 1) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }
inline Color mix(Color p, Color q, float t) {
  return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}
inline Color with_alpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float smoothstep(float e0, float e1, float v) {
  const float t = clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Signed distances in drawing units: negative inside.
float sd_circle(Vec p, Vec c, float r);
float sd_ellipse(Vec p, Vec c, float rx, float ry);
float sd_segment(Vec p, Vec a, Vec b, float r);
float sd_box(Vec p, Vec c, Vec half, float corner);
// The right half (facing +x before rotation by angle) of a ring of radius r, stroke half-width w.
float sd_half_ring(Vec p, Vec c, float r, float w, float angle);
// A stroke along the arc of a circle between two angles (radians, y down).
float sd_arc(Vec p, Vec c, float r, float a0, float a1, float w);
float sd_polygon(Vec p, const std::vector<Vec> &v);

class Canvas {
 public:
  // A canvas of w x h drawing units at `scale` pixels per unit, transparent.
  Canvas(int w, int h, int scale);
  // A canvas of exact pixel size whose units are pixels divided by `scale`.
  static Canvas pixels(int pw, int ph, float scale);

  int width() const { return pw_; }
  int height() const { return ph_; }
  float scale() const { return scale_; }
  // One pixel in drawing units: the width of the antialiased edge.
  float aa() const { return 1.0f / scale_; }

  // Calls f(point, aa) for each pixel centre inside the unit rectangle
  // [x0, x1) x [y0, y1) and puts the straight-alpha colour it returns over
  // the pixel.
  template <class F>
  void paint(float x0, float y0, float x1, float y1, F f) {
    // Clamped as floats: an unbounded rectangle must not overflow an int.
    const int px0 = int(std::clamp(std::floor(x0 * scale_), 0.0f, float(pw_)));
    const int py0 = int(std::clamp(std::floor(y0 * scale_), 0.0f, float(ph_)));
    const int px1 = int(std::clamp(std::ceil(x1 * scale_), 0.0f, float(pw_)));
    const int py1 = int(std::clamp(std::ceil(y1 * scale_), 0.0f, float(ph_)));
    for (int y = py0; y < py1; ++y)
      for (int x = px0; x < px1; ++x) over(x, y, f(Vec{(x + 0.5f) / scale_, (y + 0.5f) / scale_}, aa()));
  }
  template <class F>
  void paint(F f) {
    paint(0, 0, pw_ / scale_, ph_ / scale_, f);
  }
  // Fills a shape given by its distance function with one colour.
  template <class D>
  void fill(Color c, D d, float x0 = -1e9f, float y0 = -1e9f, float x1 = 1e9f, float y1 = 1e9f) {
    paint(x0, y0, x1, y1, [&](Vec p, float aa) { return with_alpha(c, c.a * coverage(d(p), aa)); });
  }

  void over(int x, int y, Color c);
  // The straight-alpha colour of a pixel.
  Color get(int x, int y) const;
  void set(int x, int y, Color c);
  // Draws another canvas of the same scale at an offset in pixels.
  void draw(const Canvas &src, int dx, int dy, float alpha = 1);
  bool save_png(const std::string &path) const;
  // Reads a PNG into a canvas of the given scale; an empty 0 x 0 canvas when it cannot.
  static Canvas load_png(const std::string &path, float scale);

  // Antialiased coverage of a pixel whose centre is d units from an edge.
  static float coverage(float d, float aa) { return clamp01(0.5f - d / aa); }

 private:
  Canvas(int pw, int ph, float scale, bool);
  int pw_, ph_;
  float scale_;
  std::vector<Color> px_;  // premultiplied
};

}  // namespace art
