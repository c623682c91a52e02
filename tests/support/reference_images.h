// Reference-image checks: a drawn bitmap against a stored expected image in
// tests/reference/, with a stated tolerance. Running a test with
// MARBLO_UPDATE_REFERENCES=1 writes the drawn image there instead (look at
// it before committing it).
#pragma once

#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <string>

#include "support/x11.h"

namespace q7f_test {

struct Tolerance {
  int channel;       // largest difference in any channel that still counts as equal
  int max_pixels;    // how many pixels may differ by more
  int worst = 255;   // largest difference allowed in any pixel at all
};

// A whole game frame with scaled and rotated sprites: deterministic on one
// Mesa version; for another, at most 0.5 % of the pixels may differ by more
// than 8 levels, and none by more than 48 in any channel.
inline constexpr Tolerance FRAME_TOLERANCE = {8, 540 * 520 / 200, 48};

// Software OpenGL draws the same pixels every run; the tolerance absorbs
// rounding differences of other Mesa versions along the edges of lines.
inline constexpr Tolerance LINE_ART_TOLERANCE = {8, 40};

testing::AssertionResult matches_reference(ALLEGRO_BITMAP *bitmap, const std::string &name, Tolerance tolerance);
// The same for what a window of another process shows; brings up as much of
// Allegro as images need when the test has not.
testing::AssertionResult matches_reference(const WindowImage &image, const std::string &name, Tolerance tolerance);

}  // namespace q7f_test
