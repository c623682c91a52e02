// The art generator: writes every image of the game in the five size sets,
// data/graphics/1x to 5x, plus the two demo hands in 1x, and the program's
// icon in every size as icons/marblo_SIZE.png. Depends on art.
//   marblo_art OUTPUT_FOLDER [MULTIPLIER...]   (default: 1 2 3 4 5)
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "art.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [MULTIPLIER...]\n", argv[0]);
    return 2;
  }
  if (!al_init() || !al_init_image_addon()) {
    std::fprintf(stderr, "Allegro could not start\n");
    return 1;
  }
  std::vector<int> multipliers;
  for (int i = 2; i < argc; ++i) {
    const int m = std::atoi(argv[i]);
    if (m < 1 || m > 5) {
      std::fprintf(stderr, "multiplier %s is not 1 to 5\n", argv[i]);
      return 2;
    }
    multipliers.push_back(m);
  }
  if (multipliers.empty()) multipliers = {1, 2, 3, 4, 5};

  const std::filesystem::path out(argv[1]);
  for (int m : multipliers) {
    const std::filesystem::path folder = out / "graphics" / (std::to_string(m) + "x");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::vector<art::ImageRecipe> todo = art::images();
    if (m == 1) todo.insert(todo.end(), art::hand_images().begin(), art::hand_images().end());
    for (const art::ImageRecipe &recipe : todo) {
      const std::string path = (folder / recipe.file).string();
      if (!art::render(recipe, m).save_png(path)) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        return 1;
      }
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(out / "icons", ec);
  for (int size : art::icon_sizes()) {
    const std::string path = (out / "icons" / ("marblo_" + std::to_string(size) + ".png")).string();
    if (!art::render_icon(size).save_png(path)) {
      std::fprintf(stderr, "could not write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
