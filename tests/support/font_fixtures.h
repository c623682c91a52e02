// Font fixtures for tests: grid bitmap-font images with cells of a chosen
// size, a TrueType font from the system's packages linked into a temporary
// folder, definition files, and pixel reading helpers.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>
#include <string>
#include <vector>

namespace q7f_test {

// The TrueType font the tests use (Debian's fonts-dotgothic16, OFL-1.1).
inline constexpr const char *SYSTEM_TTF = "/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf";

// Writes a PNG grid bitmap font for the characters 32 to 126: yellow borders,
// every cell cell_w x cell_h filled with opaque grey of the given level (255:
// solid white blocks once converted). False when it cannot be written.
bool write_bitmap_font(const std::string &path, int cell_w, int cell_h, int grey = 255);
// Links the system TrueType font into a folder under the given name.
bool link_system_ttf(const std::string &path);

// Pixels of a bitmap with its size, each 0xRRGGBBAA.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> rgba;
  uint32_t at(int x, int y) const { return rgba[static_cast<size_t>(y) * width + x]; }
  unsigned alpha(int x, int y) const { return at(x, y) & 0xFF; }
  bool operator==(const Pixels &other) const = default;
};
Pixels pixels_of(ALLEGRO_BITMAP *bitmap);
// Count of pixels whose alpha is not 0.
int visible_pixels(const Pixels &pixels);
// Leftmost column with a visible pixel in rows [y0, y1), or -1.
int leftmost_visible(const Pixels &pixels, int y0, int y1);

// A cleared video bitmap made the target, its old target restored on exit.
class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas &) = delete;
  Canvas &operator=(const Canvas &) = delete;
  ALLEGRO_BITMAP *bitmap() const { return bitmap_; }
  void clear();
  Pixels pixels() const { return pixels_of(bitmap_); }

 private:
  ALLEGRO_BITMAP *bitmap_;
  ALLEGRO_STATE saved_;
};

}  // namespace q7f_test
