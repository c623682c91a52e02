// Contact sheets for judging the art at a glance: every image of the 1x and
// 3x sets over the ten level colours, and the title scene (background, logo,
// a few balls) on each colour. Reads the generated data folder.
//   marblo_preview DATA_FOLDER OUTPUT_FOLDER
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "art.h"
#include "raster.h"

namespace {

// Ten colours as 8-bit RGB; entry i gives row i of each sprite sheet and the scene file named
// level i.
constexpr std::array<std::array<int, 3>, 10> LEVEL_COLORS{{{47, 151, 218}, {48, 196, 218}, {48, 218, 192}, {48, 218, 134}, {147, 186, 33},
                                                          {186, 178, 33}, {218, 175, 48}, {218, 123, 48}, {218, 48, 48}, {204, 48, 218}}};

// Scale 1 makes drawing units pixels, so offsets given to draw are pixels; an unreadable file
// comes back 0 x 0 and draws nothing.
art::Canvas load(const std::string &folder, const std::string &file) { return art::Canvas::load_png(folder + "/" + file, 1); }

// One row per level colour with every sprite of the set side by side.
bool sprite_sheet(const std::string &data, int m, const std::string &out) {
  const std::string folder = data + "/graphics/" + std::to_string(m) + "x";
  std::vector<art::Canvas> sprites;
  // bg.png and logo.png are left out here because scene shows them; the hand images join only the
  // 1x sheet.
  for (const art::ImageRecipe &s : art::images())
    if (s.file != "bg.png" && s.file != "logo.png") sprites.push_back(load(folder, s.file));
  if (m == 1)
    for (const art::ImageRecipe &s : art::hand_images()) sprites.push_back(load(folder, s.file));
  // Widths add an 8-pixel gap after an 8-pixel margin; a row is the tallest sprite plus 16:
  // sprites 32x32 and 16x20 give width 72, row 48.
  int width = 8, row = 0;
  for (const art::Canvas &c : sprites) {
    width += c.width() + 8;
    row = std::max(row, c.height() + 16);
  }
  art::Canvas sheet = art::Canvas::pixels(width, row * int(LEVEL_COLORS.size()), 1);
  for (size_t i = 0; i < LEVEL_COLORS.size(); ++i) {
    const art::Color bg = art::rgb8(LEVEL_COLORS[i][0], LEVEL_COLORS[i][1], LEVEL_COLORS[i][2]);
    sheet.paint(0, float(i * row), float(width), float((i + 1) * row), [&](art::Vec, float) { return bg; });
    int x = 8;
    for (const art::Canvas &c : sprites) {
      sheet.draw(c, x, int(i * row) + 8);
      x += c.width() + 8;
    }
  }
  return sheet.save_png(out);
}

// The title screen as the game composes it, on one level colour.
art::Canvas scene(const std::string &data, int m, size_t colour) {
  const std::string folder = data + "/graphics/" + std::to_string(m) + "x";
  // Layout is in 540 x 440 units and every coordinate below is multiplied by m, so the 3x scene
  // keeps the 1x layout.
  art::Canvas cv = art::Canvas::pixels(540 * m, 440 * m, 1);
  const auto &lc = LEVEL_COLORS[colour];
  cv.paint([&](art::Vec, float) { return art::rgb8(lc[0], lc[1], lc[2]); });
  // Field pixels read bg at x/m, y/m, clamped to its last column and row.
  const art::Canvas bg = load(folder, "bg.png");
  // bg.png is stretched over the field like the game's view does.
  for (int y = 0; y < cv.height(); ++y)
    for (int x = 0; x < cv.width(); ++x) cv.over(x, y, bg.get(std::min(x / m, bg.width() - 1), std::min(y / m, bg.height() - 1)));
  const char *balls[] = {"ball_red.png", "ball_green.png", "ball_blue.png", "ball_purple.png", "ball_yellow.png", "ball_orange.png", "ball_black.png"};
  for (int i = 0; i < 7; ++i) cv.draw(load(folder, balls[i]), (40 + i * 70) * m, 350 * m);
  // The target sits on the third ball (i = 2), 16 units up and left of it: x = (40 + 140 - 16) *
  // m.
  cv.draw(load(folder, "target.png"), (40 + 2 * 70 - 16) * m, (350 - 16) * m);
  cv.draw(load(folder, "ball_eyes.png"), (40 + 2 * 70) * m, 350 * m);
  const art::Canvas logo = load(folder, "logo.png");
  // Centred on (270, 150) units: at m = 1 a 200-pixel-wide logo starts at x = 170.
  cv.draw(logo, (270 * m - logo.width() / 2), (150 * m - logo.height() / 2));
  const art::Canvas face_bg = load(folder, "emo_bg.png");
  for (int i = 0; i < 4; ++i) {
    const char *faces[] = {"emo_normal.png", "emo_blink.png", "emo_woah.png", "emo_dead.png"};
    // A fresh copy each pass, so tints never stack.
    art::Canvas tinted = face_bg;
    const auto &b = art::ball_colors()[size_t(i)];
    for (int y = 0; y < tinted.height(); ++y)
      for (int x = 0; x < tinted.width(); ++x) {
        art::Color c = tinted.get(x, y);
        // get and set use straight alpha, so each channel is scaled by the ball colour over 255
        // and alpha is kept.
        tinted.set(x, y, {c.r * b.r / 255.0f, c.g * b.g / 255.0f, c.b * b.b / 255.0f, c.a});
      }
    const int fx = (110 + i * 84) * m, fy = 250 * m;
    cv.draw(tinted, fx, fy);
    cv.draw(load(folder, faces[i]), fx, fy);
    cv.draw(load(folder, "emo_fg.png"), fx, fy);
  }
  cv.draw(load(folder, "cursor.png"), 480 * m, 250 * m);
  return cv;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DATA_FOLDER OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  if (!al_init() || !al_init_image_addon()) return 1;
  const std::string data = argv[1], out = argv[2];
  std::error_code ec;
  // A failure to create the folder is not reported here; it shows as sheets that cannot be saved.
  std::filesystem::create_directories(out, ec);
  bool ok = true;
  for (int m : {1, 3}) {
    // ok comes last in each && so a failed sheet does not skip the sheets after it.
    ok = sprite_sheet(data, m, out + "/sprites_" + std::to_string(m) + "x.png") && ok;
    for (size_t i = 0; i < LEVEL_COLORS.size(); ++i)
      ok = scene(data, m, i).save_png(out + "/scene_" + std::to_string(m) + "x_level" + std::to_string(i) + ".png") && ok;
  }
  if (!ok) std::fprintf(stderr, "some preview sheets could not be written\n");
  return ok ? 0 : 1;
}
