// The game's images, drawn from signed-distance shapes: balls, eyes, rings,
// faces, pointer, background, logo and demo hands. Depends on raster.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "art.h"
#include "raster.h"

namespace art {

namespace {

constexpr float PI = float(M_PI);
const Color WHITE{1, 1, 1, 1};
const Color INK = rgb8(38, 22, 34);  // the faces' and outlines' dark, a warm near-black

// ---- balls ----------------------------------------------------------------

constexpr Vec BALL_CENTRE{16, 16};
constexpr float BALL_RADIUS = 16;

// Moves a shading term away from zero only gradually, so that the ball's
// middle stays exactly its own colour: the game samples the centre pixel.
float flat_middle(float k) { return k * smoothstep(0.0f, 0.14f, std::fabs(k)); }

// The lit sphere under the gloss: brighter toward the upper left light,
// darker toward the lower right and the rim, with a soft bounce light below.
Color sphere_shade(Color base, Vec q, Color bounce, float bounce_strength) {
  // q is the pixel's offset from the centre in radius units, so the rim lies at length 1 and r2
  // above 1 means outside the ball.
  const float r2 = dot(q, q);
  // nz is the depth of the sphere's normal: 1 at the centre and 0 at the rim, clamped so that sqrt
  // never sees a negative outside the ball.
  const float nz = std::sqrt(std::max(0.0f, 1 - r2));
  const float lx = -0.45f, ly = -0.55f, lz = 0.70f;
  const float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  // Subtracting lz makes the term zero at the centre: q = (0, 0) and nz = 1 give (0 + 0 + 0.70 -
  // 0.70) / ll = 0. The term turns positive toward the upper left and negative toward the lower
  // right, and flat_middle then holds it at zero near that point.
  const float k = flat_middle((q.x * lx + q.y * ly + nz * lz - lz) / ll);
  // Positive k mixes toward white, capped at 60%, and negative k toward black, capped at 70%; for
  // example k = 0.5 gives a 27.5% white mix.
  Color c = k > 0 ? mix(base, WHITE, std::min(0.6f, k * 0.55f)) : mix(base, rgb8(0, 0, 0), std::min(0.7f, -k * 0.6f));
  const float r = std::sqrt(r2);
  const float rim = smoothstep(0.78f, 1.0f, r);
  // The rim darkening starts at 78% of the radius and reaches a 55% mix at the edge, toward a
  // darker copy of base that keeps slightly more blue.
  c = mix(c, Color{base.r * 0.45f, base.g * 0.45f, base.b * 0.5f, 1}, rim * 0.55f);
  // The cosine between q's direction and a down-and-slightly-right vector, clamped to 0..1; the
  // max with 1e-4 avoids dividing by zero at the centre.
  const float below = clamp01(dot(q, Vec{0.35f, 0.94f}) / std::max(r, 1e-4f));
  // The band rises between 0.6 and 0.93 of the radius and falls to zero at the rim; weighting it
  // by below squared confines the bounce to a crescent at the bottom.
  const float bounce_band = smoothstep(0.6f, 0.93f, r) * (1 - smoothstep(0.93f, 1.0f, r)) * below * below;
  c = mix(c, bounce, bounce_band * bounce_strength);
  // Alpha is forced to 1 here, and every caller replaces it with the shape's coverage.
  c.a = 1;
  return c;
}

// The window-shaped highlight at the upper left and a small sparkle.
void gloss(Canvas &cv, Vec centre, float radius, float strength) {
  // Offsets are in radius units, so the same gloss fits the ball, the face, the logo marble and
  // the icon.
  const Vec hc = centre + Vec{-0.38f, -0.5f} * radius;
  const float angle = -0.62f;
  cv.paint([&](Vec p, float aa) {
    const Vec q = rotate(p - hc, -angle);
    const float d = sd_ellipse(q, Vec{0, 0}, 0.42f * radius, 0.22f * radius);
    // Within the ellipse's own frame the highlight is full above q.y = -0.22 r and gone below 0.2
    // r.
    const float fade = 1 - smoothstep(-0.22f * radius, 0.2f * radius, q.y);
    // Adding 0.6 aa pulls the edge inward, and the 2.2 aa width gives it a softer edge than the
    // plain aa used elsewhere.
    return with_alpha(WHITE, strength * fade * Canvas::coverage(d + 0.6f * aa, 2.2f * aa));
  });
  cv.fill(with_alpha(WHITE, strength * 0.9f), [&](Vec p) { return sd_circle(p, centre + Vec{-0.72f, -0.08f} * radius, 0.07f * radius); });
}

void draw_ball(Canvas &cv, Color base, Color bounce, float bounce_strength) {
  cv.paint([&](Vec p, float aa) {
    // Normalising by the radius lets sphere_shade see the rim at 1.
    const Vec q = (p - BALL_CENTRE) * (1 / BALL_RADIUS);
    Color c = sphere_shade(base, q, bounce, bounce_strength);
    // The radius is shrunk by 0.1 so that the antialiased edge stays inside the 32-unit image.
    c.a = Canvas::coverage(sd_circle(p, BALL_CENTRE, BALL_RADIUS - 0.1f), aa);
    return c;
  });
  // The gloss is drawn after the body so that it lies on top.
  gloss(cv, BALL_CENTRE, BALL_RADIUS, 0.85f);
}

// An eye with its top cut by a slanted brow line, glowing: the black ball's menace.
float angry_eye(Vec p, Vec c, float side) {
  const float eye = sd_ellipse(p, c, 3.3f, 2.7f);
  // side is 1 for the left eye and -1 for the right, which mirrors the slope.
  const Vec n = Vec{-0.45f * side, -1};  // brow slopes down toward the middle
  const float nl = length(n);
  const float brow = dot(p - (c + Vec{0, -0.4f}), n * (1 / nl));
  // The max intersects the two shapes: a point counts as inside only if it is inside the ellipse
  // and below the brow line, which cuts off the top.
  return std::max(eye, brow);
}

void draw_black_ball(Canvas &cv) {
  // This is the same colour as the black entry in ball_colors(), and because flat_middle keeps the
  // centre unshaded, it is the colour of the centre pixel.
  const Color base = rgb8(36, 34, 44);
  draw_ball(cv, base, rgb8(210, 30, 40), 0.65f);
  const Vec left{10.6f, 13.2f}, right{21.4f, 13.2f};
  cv.paint([&](Vec p, float) {
    const float d = std::min(angry_eye(p, left, 1), angry_eye(p, right, -1));
    // The glow falls off outside the eyes: 0.55 at d = 0, and 0.55 × e^-1.8 ≈ 0.09 at d = 2.
    const float glow = std::exp(-std::max(d, 0.0f) * 0.9f) * 0.55f;
    // The glow is kept within radius 14.5 so that it does not spill past the ball's edge.
    const float inside_ball = Canvas::coverage(sd_circle(p, BALL_CENTRE, 14.5f), 1.5f);
    // The inside of the eyes is left to the next paint.
    return with_alpha(rgb8(255, 40, 30), glow * inside_ball * (d > 0 ? 1 : 0));
  });
  cv.paint([&](Vec p, float aa) {
    const float d = std::min(angry_eye(p, left, 1), angry_eye(p, right, -1));
    // hot is 1 deeper than 2 units inside an eye and 0 at its edge, so the eye centres turn pale
    // yellow while the edges stay red.
    const float hot = 1 - smoothstep(-2.0f, 0.0f, d);
    return with_alpha(mix(rgb8(255, 60, 40), rgb8(255, 230, 140), hot), Canvas::coverage(d, aa));
  });
  // This second, weaker gloss lies over the glowing eyes; draw_ball already applied one of 0.85.
  gloss(cv, BALL_CENTRE, BALL_RADIUS, 0.6f);
}

// The player's eyes look along -x. The game turns the image by the angle
// from the player's new position back to its old one, so they look where the
// player is going.
void draw_eyes(Canvas &cv) {
  // Both eyes sit at x = 10, on the -x side of the 32-unit image, one above the other.
  for (float y : {10.2f, 21.8f}) {
    const Vec c{10.0f, y};
    cv.fill(with_alpha(INK, 0.9f), [&](Vec p) { return sd_ellipse(p, c, 5.0f, 4.4f); });
    cv.paint([&](Vec p, float aa) {
      const float d = sd_ellipse(p, c, 4.1f, 3.5f);
      // The eye white is tinted pale blue by up to 35%, toward -x and downward.
      return with_alpha(mix(WHITE, rgb8(200, 210, 230), smoothstep(-2, 3.5f, c.x - p.x + (p.y - c.y) * 0.3f) * 0.35f), Canvas::coverage(d, aa));
    });
    // The pupil is shifted 1.7 toward -x, the direction of gaze.
    cv.fill(INK, [&](Vec p) { return sd_circle(p, c + Vec{-1.7f, 0}, 2.2f); });
    cv.fill(WHITE, [&](Vec p) { return sd_circle(p, c + Vec{-1.0f, -0.9f}, 0.75f); });
  }
}

// ---- rings and sparks -----------------------------------------------------

void draw_combo(Canvas &cv) {
  const Vec c{64, 64};
  cv.paint([&](Vec p, float) {
    // d is the signed distance to a circle of radius 54; it is zero on the ring.
    const float d = length(p - c) - 54;
    // The glow is a wide halo plus a sharp core; at d = 0 it is 0.7 + 0.45 = 1.15, which is
    // clamped to 1 below.
    const float glow = std::exp(-(d * d) / 40.0f) * 0.7f + std::exp(-(d * d) / 3.0f) * 0.45f;
    // Inside the ring, a faint fill of up to 0.18 rises over the last 40 units before the ring;
    // outside the ring the fill is 0.
    const float inner = (1 - smoothstep(-54.0f, 0.0f, d)) * 0.0f + smoothstep(-40.0f, 0.0f, d) * (d < 0 ? 0.18f : 0);
    // The glow is cut off between 6 and 9.5 units outside the ring, so it ends by 64 + 54 + 9.5 =
    // 127.5, just inside the 128-unit image.
    const float edge = 1 - smoothstep(6.0f, 9.5f, d);
    return with_alpha(WHITE, clamp01(glow + inner) * edge);
  });
}

void draw_target(Canvas &cv) {
  const Vec c{32, 32};
  // A band of half-width 1.3 around radius 24.5.
  auto ring = [&](Vec p) { return std::fabs(length(p - c) - 24.5f) - 1.3f; };
  auto wedges = [&](Vec p) {
    float d = 1e9f;
    for (int i = 0; i < 4; ++i) {
      // The four wedges point along the diagonals: 45°, 135°, 225° and 315°.
      const float a = PI / 4 + i * PI / 2;
      const Vec dir{std::cos(a), std::sin(a)}, side{-dir.y, dir.x};
      // Each wedge is a triangle whose tip sits at 25.5, touching the ring's outer edge at 24.5 +
      // 1.3 = 25.8, and whose 7.6-wide base lies at 30.5.
      d = std::min(d, sd_polygon(p, {c + dir * 25.5f, c + dir * 30.5f + side * 3.8f, c + dir * 30.5f - side * 3.8f}));
    }
    return d;
  };
  const float o = 0.9f;
  // Subtracting o grows the shape by 0.9, and the white fill drawn over it leaves a translucent
  // dark outline.
  cv.fill(with_alpha(rgb8(0, 0, 0), 0.35f), [&](Vec p) { return std::min(ring(p), wedges(p)) - o; });
  cv.fill(WHITE, [&](Vec p) { return std::min(ring(p), wedges(p)); });
}

void draw_particle(Canvas &cv) {
  cv.paint([&](Vec p, float) {
    // r is 1 at 4 units from the centre; alpha is (1 - r)^1.6, so it is 1 at the centre, about
    // 0.33 at r = 0.5, and 0 beyond r = 1.
    const float r = length(p - Vec{4, 4}) / 4;
    const float a = std::pow(clamp01(1 - r), 1.6f);
    return with_alpha(WHITE, a);
  });
}

// ---- the face in the bar ---------------------------------------------------

constexpr Vec FACE{32, 32};
// A radius of 31 in the 64-unit image leaves a one-unit margin.
constexpr float FACE_RADIUS = 31;

void draw_emo_bg(Canvas &cv) {
  cv.paint([&](Vec p, float aa) {
    const Vec q = (p - FACE) * (1 / FACE_RADIUS);
    // The grey darkens by up to 22% toward the lower right and by a further 20% beyond 0.8 of the
    // radius.
    const float shade = 1 - 0.22f * smoothstep(-0.6f, 1.0f, q.x * 0.55f + q.y * 0.85f) - 0.2f * smoothstep(0.8f, 1.0f, length(q));
    return Color{shade, shade, shade, Canvas::coverage(sd_circle(p, FACE, FACE_RADIUS), aa)};
  });
}

void draw_emo_fg(Canvas &cv) {
  cv.paint([&](Vec p, float aa) {
    const float d = sd_circle(p, FACE, FACE_RADIUS);
    // This draws a band just inside the edge: |d + 0.9| - 0.9 is negative only for d between -1.8
    // and 0.
    const float rim = std::fabs(d + 0.9f) - 0.9f;
    return with_alpha(INK, 0.55f * Canvas::coverage(rim, aa));
  });
  gloss(cv, FACE, FACE_RADIUS, 0.55f);
}

void blush(Canvas &cv) {
  for (float x : {15.5f, 48.5f})
    cv.paint([&](Vec p, float) {
      // The distance is scaled so that it reaches 1 on a 5.5 by 3.4 ellipse; alpha is a full 0.45
      // inside 0.4 and fades to 0 at 1.
      const float d = length(Vec{(p.x - x) / 5.5f, (p.y - 40.5f) / 3.4f});
      return with_alpha(rgb8(255, 90, 120), 0.45f * (1 - smoothstep(0.4f, 1.0f, d)));
    });
}

// ry is the eye's vertical radius.
void dot_eyes(Canvas &cv, float ry) {
  for (float x : {23.0f, 41.0f}) {
    cv.fill(INK, [&](Vec p) { return sd_ellipse(p, Vec{x, 27}, 3.6f, ry); });
    // The highlight is raised by a fraction of ry, so it moves with the eye's height.
    cv.fill(WHITE, [&](Vec p) { return sd_circle(p, Vec{x - 1.1f, 27 - ry * 0.45f}, 1.25f); });
  }
}

void smile(Canvas &cv) {
  // This mouth is shared by the normal and blink faces.
  cv.fill(INK, [&](Vec p) { return sd_arc(p, Vec{32, 33}, 11.5f, 0.55f, PI - 0.55f, 1.5f); });
}

void draw_emo_normal(Canvas &cv) {
  blush(cv);
  dot_eyes(cv, 5.0f);
  smile(cv);
}

void draw_emo_blink(Canvas &cv) {
  blush(cv);
  // The closed eyes use the angle span opposite the smile's, from PI + 0.5 to 2 PI - 0.5, centred
  // at y 30.
  for (float x : {23.0f, 41.0f}) cv.fill(INK, [&](Vec p) { return sd_arc(p, Vec{x, 30}, 4.6f, PI + 0.5f, 2 * PI - 0.5f, 1.45f); });
  smile(cv);
}

void draw_emo_woah(Canvas &cv) {
  for (float x : {22.5f, 41.5f}) {
    const Vec c{x, 26};
    cv.fill(INK, [&](Vec p) { return sd_ellipse(p, c, 6.6f, 7.6f); });
    cv.fill(WHITE, [&](Vec p) { return sd_ellipse(p, c, 5.0f, 6.0f); });
    cv.fill(INK, [&](Vec p) { return sd_circle(p, c + Vec{0, 0.5f}, 2.3f); });
    cv.fill(WHITE, [&](Vec p) { return sd_circle(p, c + Vec{-0.8f, -0.4f}, 0.8f); });
    // The eyebrow is an arc of radius 13.5 spanning 0.66 radians, centred 3 units below the eye.
    cv.fill(INK, [&](Vec p) { return sd_arc(p, c + Vec{0, 3}, 13.5f, -PI / 2 - 0.33f, -PI / 2 + 0.33f, 1.2f); });
  }
  cv.fill(INK, [&](Vec p) { return sd_ellipse(p, Vec{32, 45}, 5.2f, 6.4f); });
  // The max clips a small ellipse to the inside of the mouth, leaving a tongue in its lower part.
  cv.fill(rgb8(235, 80, 100), [&](Vec p) { return std::max(sd_ellipse(p, Vec{32, 48}, 3.2f, 2.4f), sd_ellipse(p, Vec{32, 45}, 3.7f, 4.9f)); });
}

void draw_emo_dead(Canvas &cv) {
  for (float x : {23.0f, 41.0f}) {
    const Vec c{x, 27};
    cv.fill(INK, [&](Vec p) {
      // The union of two diagonal segments, 8 units across, forms each X.
      return std::min(sd_segment(p, c + Vec{-4, -4}, c + Vec{4, 4}, 1.45f), sd_segment(p, c + Vec{-4, 4}, c + Vec{4, -4}, 1.45f));
    });
  }
  // The term 44 - p.y keeps only the part below y = 44, so the tongue hangs under the mouth line.
  cv.fill(rgb8(240, 100, 120), [&](Vec p) { return std::max(sd_ellipse(p, Vec{36.5f, 44}, 3.4f, 5.2f), 44.0f - p.y); });
  cv.fill(INK, [&](Vec p) {
    // The mouth line waves about y = 44 with an amplitude of 1.2.
    const float wave = 44 + 1.2f * std::sin((p.x - 22) * 0.65f);
    const float line = std::fabs(p.y - wave) - 1.4f;
    // The max limits the line to x within 10.5 of 32, that is, 21.5 to 42.5.
    return std::max(line, std::fabs(p.x - 32) - 10.5f);
  });
  // This is a 0.7-wide outline of the tongue ellipse, and the 1e9 term removes the part above y =
  // 44.5.
  cv.fill(INK, [&](Vec p) { return std::fabs(sd_ellipse(p, Vec{36.5f, 44}, 3.4f, 5.2f)) - 0.7f + (p.y < 44.5f ? 1e9f : 0); });
}

// ---- pointer, background, logo, hands --------------------------------------

void draw_cursor(Canvas &cv) {
  const std::vector<Vec> arrow{{2, 2}, {2, 19.5f}, {6.4f, 15.6f}, {9.6f, 22.6f}, {12.6f, 21.2f}, {9.5f, 14.4f}, {15.0f, 14.4f}};
  // The shadow is the arrow moved by (1, 1.2) and grown by 0.9.
  cv.fill(with_alpha(rgb8(0, 0, 0), 0.3f), [&](Vec p) { return sd_polygon(p - Vec{1.0f, 1.2f}, arrow) - 0.9f; });
  cv.fill(INK, [&](Vec p) { return sd_polygon(p, arrow) - 0.95f; });
  cv.paint([&](Vec p, float aa) {
    const Color c = mix(WHITE, rgb8(200, 220, 255), clamp01((p.y - 2) / 22));
    // Shrinking the fill by 0.25 leaves about 1.2 units of the outline drawn before it, which was
    // grown by 0.95; the fill grades from white to pale blue over 22 units.
    return with_alpha(c, Canvas::coverage(sd_polygon(p, arrow) + 0.25f, aa));
  });
}

// Light from above, shade toward the corners and slow diagonal bands: a
// translucent layer that gives every level colour depth.
void draw_bg(Canvas &cv) {
  cv.paint([&](Vec p, float) {
    // top is 1 at y = 0 and 0 by y = 240; squaring it below makes the light fall off faster.
    const float top = 1 - smoothstep(0.0f, 240.0f, p.y);
    // Bands with a period of 60 along x + y run diagonally.
    const float band = 0.5f + 0.5f * std::sin((p.x + p.y) * (2 * PI / 60.0f));
    const float light = 0.16f * top * top + 0.045f * smoothstep(0.35f, 0.65f, band);
    // The vignette is centred in the 540 by 440 image, with unit distance at the middle of each
    // edge, so the corners lie at about 1.41 and get almost the full 0.32.
    const float dx = (p.x - 270) / 270, dy = (p.y - 220) / 220;
    const float vignette = 0.32f * smoothstep(0.45f, 1.45f, std::sqrt(dx * dx + dy * dy));
    // Light over dark: a = light + vignette - light * vignette, colour blended accordingly.
    const float a = light + vignette * (1 - light);
    // White is light's share of the combined alpha; for example light 0.16 and vignette 0.32 give
    // a = 0.4288 and white ≈ 0.373. The a > 0 test avoids 0/0 where both are zero.
    const float white = a > 0 ? light / a : 0;
    return Color{white, white, white, a};
  });
}

struct Stroke {
  Vec a, b;
};

// One letter as round strokes and half rings, in a 100-unit-high cell.
struct Letter {
  std::vector<Stroke> strokes;
  std::vector<std::array<float, 3>> bowls;  // centre x, centre y, radius: right half rings
  // The letter's advance before the gap, in cell units.
  float width;
};

const std::array<Letter, 5> &letters() {
  // The order matters: draw_logo gives the i-th letter colours[i].
  static const std::array<Letter, 5> l{{
      {{{{0, 100}, {0, 0}}, {{0, 0}, {32, 62}}, {{32, 62}, {64, 0}}, {{64, 0}, {64, 100}}}, {}, 64},  // M
      {{{{0, 100}, {30, 0}}, {{30, 0}, {60, 100}}, {{12, 66}, {48, 66}}}, {}, 60},                       // A
      {{{{0, 100}, {0, 0}}, {{0, 0}, {26, 0}}, {{0, 52}, {26, 52}}, {{24, 52}, {52, 100}}}, {{26, 26, 26}}, 54},  // R
      {{{{0, 100}, {0, 0}}, {{0, 0}, {26, 0}}, {{0, 48}, {28, 48}}, {{0, 100}, {28, 100}}}, {{26, 24, 24}, {28, 74, 26}}, 56},  // B
      {{{{0, 0}, {0, 100}}, {{0, 100}, {46, 100}}}, {}, 46},  // L
  }};
  return l;
}

void draw_logo(Canvas &cv) {
  constexpr float S = 0.74f, STROKE = 10.0f, OUTLINE = 4.0f, GAP = 28;
  const std::array<Color, 5> colours{rgb8(236, 48, 56), rgb8(250, 128, 20), rgb8(255, 220, 40), rgb8(64, 208, 72), rgb8(36, 124, 246)};
  // ball_r = 50 × 0.74 + 10 = 47, so the marble matches a letter's height including its stroke.
  const float ball_r = 50 * S + STROKE;
  // Centre the word: from the first stroke's outline to the ball's.
  float word = 0;
  // With widths 64 + 60 + 54 + 56 + 46 = 280 and five gaps of 28, this gives 420 × 0.74 = 310.8;
  // adding 2 × 47 - 10 gives 394.8.
  for (const Letter &l : letters()) word += (l.width + GAP) * S;
  word += 2 * ball_r - STROKE;
  const float extent = word + STROKE + 2 * OUTLINE;
  // extent = 394.8 + 10 + 8 = 412.8, so x0 = (460 - 412.8) / 2 + 12 = 35.6, and y0 = 72 - 37 = 35,
  // which puts the letters' middle at y 72.
  const float x0 = (460 - extent) / 2 + STROKE + OUTLINE - 2, y0 = 72 - 50 * S;

  std::vector<std::function<float(Vec)>> shapes;
  float x = x0;
  for (const Letter &l : letters()) {
    const Vec o{x, y0};
    // l refers into the static array that letters() returns, which outlives the lambda.
    shapes.push_back([&l, o, S, STROKE](Vec p) {
      // Distances are measured in cell units and multiplied back by S on return, so coverage
      // receives image units; STROKE / S keeps the stroke the same width after scaling.
      const Vec q = (p - o) * (1 / S);
      float d = 1e9f;
      for (const Stroke &s : l.strokes) d = std::min(d, sd_segment(q, s.a, s.b, STROKE / S));
      for (const auto &b : l.bowls) d = std::min(d, sd_half_ring(q, Vec{b[0], b[1]}, b[2], STROKE / S, 0));
      return d * S;
    });
    x += l.width * S + GAP * S;
  }
  // The marble starts where the last advance ends, moved back by one stroke, and sits on the
  // letters' middle line, y 72.
  const Vec ball_c{x + ball_r - STROKE, 72};
  auto ball_shape = [&](Vec p) { return sd_circle(p, ball_c, ball_r); };
  auto all = [&](Vec p) {
    float d = ball_shape(p);
    for (auto &s : shapes) d = std::min(d, s(p));
    return d;
  };
  // Drop shadow, outline, then each letter with a top-lit gradient and a shine stripe.
  cv.fill(with_alpha(rgb8(0, 0, 0), 0.35f), [&](Vec p) { return all(p - Vec{4, 6}) - OUTLINE; });
  // The union, grown by OUTLINE, is filled in ink; the letters and the marble are painted over it,
  // leaving the dark border.
  cv.fill(INK, [&](Vec p) { return all(p) - OUTLINE; });
  for (size_t i = 0; i < shapes.size(); ++i) {
    const Color base = colours[i];
    cv.paint([&](Vec p, float aa) {
      // t runs from 0 at the top of the stroked letters (y0 - STROKE) to 1 at their bottom (y0 +
      // 100 S + STROKE).
      const float t = (p.y - (y0 - STROKE)) / (100 * S + 2 * STROKE);
      // The upper half grades from a 45% white tint to base; the lower half darkens toward 60% of
      // base, or 62% in blue.
      Color c = t < 0.5f ? mix(mix(base, WHITE, 0.45f), base, smoothstep(0.0f, 0.5f, t)) : mix(base, Color{base.r * 0.6f, base.g * 0.6f, base.b * 0.62f, 1}, smoothstep(0.5f, 1.0f, t));
      const float d = shapes[i](p);
      const float inner = smoothstep(-STROKE * 0.35f, -STROKE * 0.95f, d);
      // The stripe lies along the stroke's core, deeper than 0.35 of the stroke, and shows only
      // near the top: fully below t = 0.15 and not at all past 0.45.
      c = mix(c, mix(c, WHITE, 0.5f), inner * (1 - smoothstep(0.15f, 0.45f, t)));
      return with_alpha(c, Canvas::coverage(d, aa));
    });
  }
  // The O is one of the game's glossy marbles, with a face.
  const Color purple = rgb8(140, 70, 214);
  cv.paint([&](Vec p, float aa) {
    const Vec q = (p - ball_c) * (1 / ball_r);
    Color c = sphere_shade(purple, q, rgb8(120, 200, 255), 0.5f);
    c.a = Canvas::coverage(ball_shape(p), aa);
    return c;
  });
  for (float dx : {-0.3f, 0.3f}) {
    // Every feature is sized in fractions of ball_r, so the face follows any change to S or
    // STROKE.
    const Vec e = ball_c + Vec{dx * ball_r, -0.08f * ball_r};
    cv.fill(WHITE, [&](Vec p) { return sd_ellipse(p, e, 0.2f * ball_r, 0.25f * ball_r); });
    cv.fill(INK, [&](Vec p) { return sd_circle(p, e + Vec{0.03f * ball_r, 0.05f * ball_r}, 0.11f * ball_r); });
    cv.fill(WHITE, [&](Vec p) { return sd_circle(p, e + Vec{-0.02f * ball_r, -0.02f * ball_r}, 0.04f * ball_r); });
  }
  cv.fill(INK, [&](Vec p) { return sd_arc(p, ball_c + Vec{0, 0.2f * ball_r}, 0.3f * ball_r, 0.5f, PI - 0.5f, 0.05f * ball_r); });
  gloss(cv, ball_c, ball_r, 0.8f);
}

// A white cartoon glove pointing up; the fingertip is at (92, 24).
float hand_shape(Vec p, bool down) {
  // The segment starts 9.5 below the fingertip, so its rounded end of radius 9.5 reaches (92, 24).
  float d = sd_segment(p, Vec{92, 24 + 9.5f}, Vec{92, 100}, 9.5f);             // index finger
  d = std::min(d, sd_box(p, Vec{100, 122}, Vec{26, 30}, 16));                   // palm and fist
  for (int i = 0; i < 3; ++i) d = std::min(d, sd_circle(p, Vec{108, 98.0f + i * 15}, 10.5f));  // curled fingers
  // When pressing, the thumb's free end sits 4 units lower.
  d = std::min(d, sd_segment(p, Vec{74, 122}, Vec{62, down ? 104.0f : 100.0f}, 9.0f));  // thumb
  d = std::min(d, sd_box(p, Vec{104, 164}, Vec{22, 14}, 8));                    // cuff
  return d;
}

void draw_hand(Canvas &cv, bool down) {
  cv.fill(INK, [&](Vec p) { return hand_shape(p, down) - 2.5f; });
  cv.paint([&](Vec p, float aa) {
    const float d = hand_shape(p, down);
    // The glove darkens by up to 18% within 8 units of its edge, increasingly toward the lower
    // right.
    const float shade = 1 - 0.18f * smoothstep(-8, 0, d) * smoothstep(-1.0f, 1.0f, (p.x - 95) / 30 + (p.y - 110) / 60);
    return Color{shade, shade, shade * 1.0f, Canvas::coverage(d, aa)};
  });
  // Knuckle creases and the cuff seam.
  for (int i = 0; i < 2; ++i)
    cv.fill(with_alpha(INK, 0.7f), [&](Vec p) { return sd_segment(p, Vec{100.0f, 105.5f + i * 15}, Vec{116.0f, 105.5f + i * 15}, 1.2f); });
  cv.fill(with_alpha(INK, 0.7f), [&](Vec p) { return sd_segment(p, Vec{84, 151}, Vec{124, 151}, 1.4f); });
  // Pressing: the glove is shaded a little deeper and the touch sends out ripples.
  if (down) {
    cv.fill(with_alpha(rgb8(60, 90, 160), 0.18f), [&](Vec p) { return hand_shape(p, down); });
    for (float r : {13.0f, 20.0f}) {
      auto ripple = [r](Vec p) { return sd_arc(p, Vec{92, 24}, r, PI + 0.55f, 2 * PI - 0.55f, 1.5f); };
      // Each ripple is a dark arc grown by 0.9 under a white one; the inner ripple is opaque and
      // the outer one 70%.
      cv.fill(with_alpha(INK, 0.6f), [&](Vec p) { return ripple(p) - 0.9f; });
      cv.fill(with_alpha(WHITE, r < 15 ? 1.0f : 0.7f), ripple);
    }
  }
}

// The window and desktop icon: the logo's purple marble with its face, on
// 32 drawing units that any pixel size divides. The features are kept bold
// so that the face still reads at 16 pixels.
void draw_icon(Canvas &cv) {
  const Vec c{16, 16};
  const float r = 15.2f;
  // The shadow's offset of (0.4, 0.7) plus r = 15.2 reaches 16 + 0.7 + 15.2 = 31.9, still inside
  // 32.
  cv.fill(with_alpha(rgb8(0, 0, 0), 0.3f), [&](Vec p) { return sd_circle(p, c + Vec{0.4f, 0.7f}, r); });
  cv.paint([&](Vec p, float aa) {
    const Vec q = (p - c) * (1 / r);
    Color col = sphere_shade(rgb8(140, 70, 214), q, rgb8(120, 200, 255), 0.5f);
    col.a = Canvas::coverage(sd_circle(p, c, r), aa);
    return col;
  });
  for (float dx : {-4.6f, 4.6f}) {
    const Vec e = c + Vec{dx, -1.6f};
    cv.fill(WHITE, [&](Vec p) { return sd_ellipse(p, e, 3.3f, 4.0f); });
    cv.fill(INK, [&](Vec p) { return sd_circle(p, e + Vec{0.5f, 0.8f}, 1.9f); });
  }
  cv.fill(INK, [&](Vec p) { return sd_arc(p, c + Vec{0, 3.2f}, 5.0f, 0.5f, PI - 0.5f, 0.9f); });
  gloss(cv, c, r, 0.75f);
}

}  // namespace

const std::vector<int> &icon_sizes() {
  static const std::vector<int> sizes{16, 22, 24, 32, 48, 64, 128, 256, 512};
  return sizes;
}

Canvas render_icon(int size) {
  // A scale of size / 32 maps the 32 drawing units onto the full size: 0.5 for 16 pixels, 16 for
  // 512.
  Canvas cv = Canvas::pixels(size, size, size / 32.0f);
  draw_icon(cv);
  return cv;
}

const std::array<BallColor, 7> &ball_colors() {
  // images() depends on this order: the first six are drawn with draw_ball, and entry 6 with
  // draw_black_ball.
  static const std::array<BallColor, 7> colors{{
      {"ball_red.png", 236, 48, 56},
      {"ball_green.png", 64, 208, 72},
      {"ball_blue.png", 36, 124, 246},
      {"ball_purple.png", 112, 40, 196},
      {"ball_yellow.png", 255, 220, 40},
      {"ball_orange.png", 250, 128, 20},
      {"ball_black.png", 36, 34, 44},
  }};
  return colors;
}

const std::vector<ImageRecipe> &images() {
  // The immediately called lambda builds the list once, on the first call.
  static const std::vector<ImageRecipe> recipes = [] {
    std::vector<ImageRecipe> s;
    for (size_t i = 0; i < 6; ++i) {
      const BallColor &b = ball_colors()[i];
      const Color base = rgb8(b.r, b.g, b.b);
      // The bounce light is the ball's own colour lightened 55%, at strength 0.45.
      s.push_back({b.file, 32, 32, [base](Canvas &cv) { draw_ball(cv, base, mix(base, WHITE, 0.55f), 0.45f); }});
    }
    s.push_back({ball_colors()[6].file, 32, 32, draw_black_ball});
    s.push_back({"ball_eyes.png", 32, 32, draw_eyes});
    s.push_back({"combo.png", 128, 128, draw_combo});
    s.push_back({"particle.png", 8, 8, draw_particle});
    s.push_back({"emo_bg.png", 64, 64, draw_emo_bg});
    s.push_back({"emo_fg.png", 64, 64, draw_emo_fg});
    s.push_back({"emo_normal.png", 64, 64, draw_emo_normal});
    s.push_back({"emo_blink.png", 64, 64, draw_emo_blink});
    s.push_back({"emo_woah.png", 64, 64, draw_emo_woah});
    s.push_back({"emo_dead.png", 64, 64, draw_emo_dead});
    s.push_back({"target.png", 64, 64, draw_target});
    s.push_back({"cursor.png", 17, 25, draw_cursor});
    // The final true sets fixed_pixels.
    s.push_back({"bg.png", 540, 440, draw_bg, true});
    s.push_back({"logo.png", 460, 150, draw_logo});
    return s;
  }();
  return recipes;
}

const std::vector<ImageRecipe> &hand_images() {
  static const std::vector<ImageRecipe> recipes{
      {"hand.png", 160, 200, [](Canvas &cv) { draw_hand(cv, false); }},
      {"hand_down.png", 160, 200, [](Canvas &cv) { draw_hand(cv, true); }},
  };
  return recipes;
}

Canvas render(const ImageRecipe &recipe, int multiplier) {
  // The game draws the background unscaled, so it has the same pixels in every set.
  Canvas cv = recipe.fixed_pixels ? Canvas::pixels(recipe.width, recipe.height, 1.0f) : Canvas(recipe.width, recipe.height, multiplier);
  recipe.draw(cv);
  return cv;
}

}  // namespace art
