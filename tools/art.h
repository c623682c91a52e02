// The images the art generator draws: their file names, sizes in drawing
// units and drawing procedures, shared by the generator and the preview.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "raster.h"

namespace art {

struct ImageRecipe {
  std::string file;
  int width, height;  // drawing units; pixels are these times the multiplier
  std::function<void(Canvas &)> draw;
  bool fixed_pixels = false;  // same pixel size in every set
};

// The seven balls' files and the colours at their centres.
struct BallColor {
  const char *file;
  int r, g, b;
};
const std::array<BallColor, 7> &ball_colors();

// Every image of a size set, and the two demo hands that exist only in 1x.
const std::vector<ImageRecipe> &images();
const std::vector<ImageRecipe> &hand_images();

Canvas render(const ImageRecipe &recipe, int multiplier);

// The program's icon in its square pixel sizes, smallest first.
const std::vector<int> &icon_sizes();
Canvas render_icon(int size);

}  // namespace art
