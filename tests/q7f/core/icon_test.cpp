// The window's icon from image files: every size that loads reaches the
// window, and a mode change that re-creates the window keeps it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <allegro5/allegro.h>
#include <allegro5/allegro_x.h>

#include <set>
#include <string>
#include <utility>

#include "q7f/core/display.h"
#include "q7f/core/icon.h"
#include "q7f/q7f.h"
#include "support/framework.h"
#include "support/images.h"

namespace {

using Size = std::pair<long, long>;

// The sizes in the window's _NET_WM_ICON property: width, height, pixels, ...
std::set<Size> read_icon_sizes() {
  std::set<Size> sizes;
  Display *display = XOpenDisplay(nullptr);
  if (!display || !q7f_display) return sizes;
  Atom property = XInternAtom(display, "_NET_WM_ICON", False);
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  if (XGetWindowProperty(display, al_get_x_window_id(q7f_display), property, 0, 1 << 24, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data) {
    const long *values = reinterpret_cast<const long *>(data);
    for (unsigned long i = 0; i + 2 <= count;) {
      long width = values[i], height = values[i + 1];
      if (width <= 0 || height <= 0) break;
      sizes.insert({width, height});
      i += 2 + static_cast<unsigned long>(width * height);
    }
  }
  if (data) XFree(data);
  XCloseDisplay(display);
  return sizes;
}

// The property as the X server has it once the library's requests arrived.
std::set<Size> icon_sizes_on_window() {
  std::set<Size> sizes;
  for (int i = 0; i < 50 && sizes.empty(); i++) {
    al_rest(0.02);
    sizes = read_icon_sizes();
  }
  return sizes;
}

class WindowIcon : public q7f_test::FrameworkTest {
 protected:
  q7f_test::TempDir folder_;
};

TEST_F(WindowIcon, EverySizeThatLoadsReachesTheWindow) {
  ALLEGRO_COLOR purple = al_map_rgb(140, 70, 214);
  ASSERT_TRUE(q7f_test::write_solid_png(folder_.file("16.png"), 16, 16, purple));
  ASSERT_TRUE(q7f_test::write_solid_png(folder_.file("32.png"), 32, 32, purple));
  ASSERT_TRUE(q7f_test::write_file(folder_.file("broken.png"), "not an image"));
  std::string files[] = {folder_.file("16.png"), folder_.file("missing.png"), folder_.file("broken.png"),
                         folder_.file("32.png")};
  const char *names[] = {files[0].c_str(), files[1].c_str(), files[2].c_str(), files[3].c_str(), nullptr};

  EXPECT_EQ(q7f_set_window_icons(names, 5), 2);
  EXPECT_EQ(icon_sizes_on_window(), (std::set<Size>{{16, 16}, {32, 32}}));

  // A new resizable wish makes the framework re-create the window.
  ASSERT_EQ(q7f_set_gfx_mode(540, 520, q7f_flags | Q7F_RESIZABLE), Q7F_GFX_OK);
  ASSERT_TRUE(q7f_flags & Q7F_RESIZABLE);
  EXPECT_EQ(icon_sizes_on_window(), (std::set<Size>{{16, 16}, {32, 32}}));
}

TEST_F(WindowIcon, NoImagesLeaveTheWindowAsItWas) {
  const char *names[] = {"/nonexistent/icon.png"};
  EXPECT_EQ(q7f_set_window_icons(names, 1), 0);
  EXPECT_EQ(q7f_set_window_icons(nullptr, 3), 0);
  EXPECT_TRUE(icon_sizes_on_window().empty());
}

}  // namespace
