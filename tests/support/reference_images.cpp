// Drawn images compared with the stored expected images.
#include "support/reference_images.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <allegro5/allegro_image.h>

#include "support/images.h"

namespace q7f_test {

namespace {

// Falls back to the working folder; the name "tiles" gives "<source>/tests/reference/tiles.png".
std::string reference_path(const std::string &name) {
  const char *source = std::getenv("MARBLO_SOURCE_DIR");
  return std::string(source ? source : ".") + "/tests/reference/" + name + ".png";
}

// The largest difference of any of the four bytes, alpha included: 0x10203040 against 0x12203040
// gives 2.
int channel_difference(uint32_t a, uint32_t b) {
  int largest = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    if (d > largest) largest = d;
  }
  return largest;
}

// Keeps the drawn image of a failed comparison for a look.
std::string keep_drawn(ALLEGRO_BITMAP *bitmap, const std::string &name) {
  // Each failure of the same name overwrites the previous kept image in the temporary folder.
  std::string path = (std::filesystem::temp_directory_path() / (name + "-drawn.png")).string();
  return al_save_bitmap(path.c_str(), bitmap) ? path : "(not saved)";
}

}  // namespace

testing::AssertionResult matches_reference(ALLEGRO_BITMAP *bitmap, const std::string &name, Tolerance tolerance) {
  std::string path = reference_path(name);
  // Any value of the variable, even an empty one, switches to writing, and the test then passes
  // without comparing.
  if (std::getenv("MARBLO_UPDATE_REFERENCES")) {
    if (!al_save_bitmap(path.c_str(), bitmap)) return testing::AssertionFailure() << "cannot write " << path;
    return testing::AssertionSuccess() << "wrote " << path;
  }
  ALLEGRO_STATE state;
  // Loaded as a memory bitmap so read_pixels can lock it without a display; the caller's flags are
  // put back straight after.
  al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  ALLEGRO_BITMAP *expected = al_load_bitmap(path.c_str());
  al_restore_state(&state);
  if (!expected) return testing::AssertionFailure() << "no reference image " << path;
  int w = al_get_bitmap_width(bitmap), h = al_get_bitmap_height(bitmap);
  if (al_get_bitmap_width(expected) != w || al_get_bitmap_height(expected) != h) {
    al_destroy_bitmap(expected);
    return testing::AssertionFailure() << name << ": size differs from the reference; drawn " << keep_drawn(bitmap, name);
  }
  std::vector<uint32_t> drawn = read_pixels(bitmap), wanted = read_pixels(expected);
  al_destroy_bitmap(expected);
  int differing = 0, worst = 0;
  // `differing` counts pixels beyond `channel`; `worst` is the largest difference of any pixel,
  // held against `worst` separately.
  for (size_t i = 0; i < drawn.size() && i < wanted.size(); i++) {
    int difference = channel_difference(drawn[i], wanted[i]);
    if (difference > tolerance.channel) differing++;
    worst = std::max(worst, difference);
  }
  // An empty read of the drawn bitmap fails as well, since its lock failed.
  if (drawn.empty() || drawn.size() != wanted.size() || differing > tolerance.max_pixels ||
      worst > tolerance.worst) {
    return testing::AssertionFailure() << name << ": " << differing << " pixels differ by more than "
                                       << tolerance.channel << " (allowed " << tolerance.max_pixels
                                       << "), the worst by " << worst << " (allowed " << tolerance.worst
                                       << "); drawn " << keep_drawn(bitmap, name);
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult matches_reference(const WindowImage &image, const std::string &name, Tolerance tolerance) {
  if (image.pixels.empty()) return testing::AssertionFailure() << name << ": the window could not be read";
  if (!al_init() || !al_init_image_addon()) return testing::AssertionFailure() << "Allegro did not start";
  ALLEGRO_STATE state;
  al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS | ALLEGRO_STATE_TARGET_BITMAP);
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  // A fixed 8-bit format for the copy, so the saved image does not hang on the default format.
  al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888);
  std::unique_ptr<ALLEGRO_BITMAP, void (*)(ALLEGRO_BITMAP *)> bitmap(al_create_bitmap(image.width, image.height),
                                                                      al_destroy_bitmap);
  if (bitmap) {
    al_set_target_bitmap(bitmap.get());
    for (int y = 0; y < image.height; y++) {
      for (int x = 0; x < image.width; x++) {
        // Each window pixel is a 0xRRGGBB word, row by row; al_map_rgb makes every pixel opaque.
        uint32_t rgb = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
        al_put_pixel(x, y, al_map_rgb(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF));
      }
    }
  }
  al_restore_state(&state);
  // The unique_ptr destroys the copy on every return, after the comparison too.
  if (!bitmap) return testing::AssertionFailure() << name << ": no memory for the image";
  return matches_reference(bitmap.get(), name, tolerance);
}

}  // namespace q7f_test
