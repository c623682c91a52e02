#include "support/game_play.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "support/framework.h"
#include "support/game_program.h"

namespace q7f_test {

namespace {

using Clock = std::chrono::steady_clock;

void pause_for(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Hue in degrees, saturation and value of a pixel.
struct Hsv {
  float h, s, v;
};

Hsv to_hsv(int r, int g, int b) {
  int high = std::max({r, g, b}), low = std::min({r, g, b});
  float range = static_cast<float>(high - low);
  Hsv hsv{0, high ? range / high : 0, high / 255.0f};
  if (range <= 0) return hsv;
  if (high == r) hsv.h = 60 * std::fmod((g - b) / range + 6, 6.0f);
  else if (high == g) hsv.h = 60 * ((b - r) / range + 2);
  else hsv.h = 60 * ((r - g) / range + 4);
  return hsv;
}

float hue_distance(float a, float b) {
  float d = std::fabs(a - b);
  return std::min(d, 360 - d);
}

bool vivid(const Hsv &hsv) { return hsv.s > 0.55f && hsv.v > 0.4f; }

// The pixels of the virtual box as hue, saturation and value, with their
// virtual positions.
template <typename Visit>
void visit_virtual_box(const WindowImage &image, int left, int top, int right, int bottom, Visit visit) {
  float scale = std::min(image.width / 540.0f, image.height / 520.0f);
  float x0 = (image.width - 540 * scale) / 2, y0 = (image.height - 520 * scale) / 2;
  for (int y = static_cast<int>(y0 + top * scale); y < static_cast<int>(y0 + bottom * scale); y++) {
    for (int x = static_cast<int>(x0 + left * scale); x < static_cast<int>(x0 + right * scale); x++) {
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      uint32_t pixel = image.pixels[static_cast<size_t>(y) * image.width + x];
      visit(to_hsv((pixel >> 16) & 255, (pixel >> 8) & 255, pixel & 255), (x - x0) / scale, (y - y0) / scale);
    }
  }
}

// The player's colour as the face in the bar wears it; -1 when unclear.
float player_hue(const WindowImage &image) {
  std::vector<float> hues;
  visit_virtual_box(image, 250, 455, 290, 500, [&](const Hsv &hsv, float, float) {
    if (vivid(hsv)) hues.push_back(hsv.h);
  });
  if (hues.size() < 50) return -1;
  std::nth_element(hues.begin(), hues.begin() + hues.size() / 2, hues.end());
  return hues[hues.size() / 2];
}

constexpr float FIELD_HUE = 205;  // level 1's blue

// The middle of the field's largest patch of vivid pixels of the hues
// `accept` takes, away from the player itself, which sits at the pointer;
// false when no patch is the size of a ball.
template <typename Accept>
bool largest_patch(const WindowImage &image, float player_x, float player_y, Accept accept, float *x, float *y) {
  constexpr int CELL = 20, COLUMNS = 540 / CELL, ROWS = 440 / CELL;
  std::vector<int> matches(COLUMNS * ROWS, 0);
  visit_virtual_box(image, 0, 0, 540, 440, [&](const Hsv &hsv, float vx, float vy) {
    if (!vivid(hsv) || !accept(hsv.h)) return;
    if (std::hypot(vx - player_x, vy - player_y) < 40) return;
    int column = std::clamp(static_cast<int>(vx) / CELL, 0, COLUMNS - 1), row = std::clamp(static_cast<int>(vy) / CELL, 0, ROWS - 1);
    matches[row * COLUMNS + column]++;
  });
  auto best = std::max_element(matches.begin(), matches.end());
  if (*best < 150) return false;
  int cell = static_cast<int>(best - matches.begin());
  *x = (cell % COLUMNS) * CELL + CELL / 2.0f;
  *y = (cell / COLUMNS) * CELL + CELL / 2.0f;
  return true;
}

// A ball of the player's colour; false also when that colour is too close to
// the field's own to tell apart.
bool own_colour_patch(const WindowImage &image, float hue, float player_x, float player_y, float *x, float *y) {
  int field = 0, total = 0;
  visit_virtual_box(image, 0, 0, 540, 440, [&](const Hsv &hsv, float, float) {
    total++;
    if (hue_distance(hsv.h, FIELD_HUE) < 25 && hsv.s > 0.3f) field++;
  });
  // Level 1's field is blue: a blue player cannot be told from it.
  if (hue_distance(hue, FIELD_HUE) < 25 && field > total / 4) return false;
  return largest_patch(image, player_x, player_y, [&](float h) { return hue_distance(h, hue) <= 12; }, x, y);
}

// The median brightness of a virtual box: balls passing through it barely
// move it, the field's texture not at all.
float median_value(const WindowImage &image, int left, int top, int right, int bottom) {
  std::vector<float> values;
  visit_virtual_box(image, left, top, right, bottom, [&](const Hsv &hsv, float, float) { values.push_back(hsv.v); });
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

}  // namespace

bool life_waiting(const WindowImage &image) {
  // While a life waits, the field outside the start area (128 units inside
  // each edge of the 540 x 440 field) is veiled at half brightness: compare
  // thin strips just inside and just outside its top and bottom edges. The
  // blinking prompt's own colours are those of yellow balls and white rings,
  // so the veil is the sign to trust.
  float inside = median_value(image, 136, 132, 404, 140) + median_value(image, 136, 300, 404, 308);
  float outside = median_value(image, 136, 116, 404, 124) + median_value(image, 136, 316, 404, 324);
  return outside > 0 && inside > 1.5f * outside;
}

bool start_first_life(unsigned long window) {
  auto within = [&](std::chrono::milliseconds limit, auto seen) {
    for (auto deadline = Clock::now() + limit; Clock::now() < deadline; pause_for(100)) {
      if (seen(capture_window(window))) return true;
    }
    return false;
  };
  auto running = [](const WindowImage &image) { return bar_is_lit(image) && !life_waiting(image); };
  // The first press leaves the title for the main page; "Play" is its last
  // item and opens level 1 with a life waiting. A press the menus were still
  // too busy to take is given again: "Play" lies outside the start area, so
  // pressing it again once the life waits does nothing.
  click_virtual(window, 270, 300);
  bool waiting = false;
  for (int attempt = 0; attempt < 5 && !waiting; attempt++) {
    click_virtual(window, 270, 380);
    waiting = within(std::chrono::milliseconds(3000), life_waiting);
  }
  for (int attempt = 0; attempt < 5 && waiting; attempt++) {
    click_virtual(window, START_X, START_Y);
    if (within(std::chrono::milliseconds(1500), running)) return true;
  }
  return false;
}

bool own_colour_ball(const WindowImage &image, float player_x, float player_y, float *x, float *y) {
  float hue = player_hue(image);
  return hue >= 0 && own_colour_patch(image, hue, player_x, player_y, x, y);
}

bool player_looks_like_the_field(const WindowImage &image) {
  float hue = player_hue(image);
  return hue >= 0 && hue_distance(hue, FIELD_HUE) < 25;
}

bool other_colour_ball(const WindowImage &image, float player_x, float player_y, float *x, float *y) {
  float hue = player_hue(image);
  if (hue < 0) return false;
  auto other = [&](float h) { return hue_distance(h, hue) > 40 && hue_distance(h, FIELD_HUE) > 25; };
  return largest_patch(image, player_x, player_y, other, x, y);
}

double player_colour_share(const WindowImage &image, float x, float y, float radius) {
  float hue = player_hue(image);
  if (hue < 0) return 0;
  int inside = 0, matching = 0;
  visit_virtual_box(image, static_cast<int>(x - radius), static_cast<int>(y - radius), static_cast<int>(x + radius) + 1,
                    static_cast<int>(y + radius) + 1, [&](const Hsv &hsv, float vx, float vy) {
                      if (std::hypot(vx - x, vy - y) > radius) return;
                      inside++;
                      matching += vivid(hsv) && hue_distance(hsv.h, hue) <= 12;
                    });
  return inside ? static_cast<double>(matching) / inside : 0;
}

std::string describe_play(const WindowImage &image) {
  std::string text = bar_is_lit(image) ? "bar lit" : "bar dimmed";
  text += life_waiting(image) ? ", a life waiting" : ", no life waiting";
  float hue = player_hue(image), x = 0, y = 0;
  text += hue < 0 ? ", player's colour unclear" : ", player's hue " + std::to_string(static_cast<int>(hue));
  if (other_colour_ball(image, -100, -100, &x, &y)) {
    text += ", another colour at " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y));
  }
  return text;
}

bool bar_is_lit(const WindowImage &image) {
  return count_in_virtual_box(image, 0, 445, 540, 520, [](int r, int g, int b) { return r > 235 && g > 235 && b > 235; }) >
         300;
}

std::string stored_value(const std::string &text, const std::string &key) {
  std::string line = setting_line(text, key);
  return line.empty() ? "" : line.substr(key.size() + 1);
}

bool play_until_the_end(unsigned long window, const std::string &user_data, std::chrono::seconds limit) {
  int width = 0, height = 0;
  window_size(window, &width, &height);
  std::string id = std::to_string(window);
  auto move_to = [&](float x, float y) {
    WindowPoint point = virtual_to_window(width, height, x, y);
    run_command({"xdotool", "mousemove", "--window", id, std::to_string(point.x), std::to_string(point.y)});
  };
  float pointer_x = START_X, pointer_y = START_Y;
  int sweep = 0;
  auto ended = [&] { return !stored_value(read_file(user_data), "High Score Level").empty(); };
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (ended()) return true;
    WindowImage image = capture_window(window);
    float x = 0, y = 0;
    if (!bar_is_lit(image) || life_waiting(image)) {
      // A game that has just ended stores its result before it shows the
      // board, which a click would leave: look again before clicking.
      if (ended()) return true;
      x = START_X;
      y = START_Y;
      move_to(x, y);
      run_command({"xdotool", "click", "1"});
    } else if (player_looks_like_the_field(image) && other_colour_ball(image, pointer_x, pointer_y, &x, &y)) {
      // A blue player cannot be told from level 1's field, nor its balls:
      // it runs into another colour, and its next life takes that colour.
      move_to(x, y);
    } else if (!own_colour_ball(image, pointer_x, pointer_y, &x, &y)) {
      sweep = (sweep + 1) % 36;
      x = 20.0f + (sweep % 6) * 100;
      y = 40.0f + (sweep / 6) * 76;
      move_to(x, y);
    } else {
      move_to(x, y);
    }
    pointer_x = x;
    pointer_y = y;
    pause_for(120);
  }
  return false;
}

}  // namespace q7f_test
