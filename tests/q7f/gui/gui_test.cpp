// Tests of the menu GUI engine: element edges, stepping over headings and
// wrapping, pointer selection and clicks, centring, capacity, drawing order
// and the built-in driver's shadow and lift, and image copies that follow
// the resource manager. A grid font with 10 x 32 cells makes every width
// exact.
#include "q7f/gui/gui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "q7f/graphics/bitmap.h"
#include "q7f/loop.h"
#include "q7f/input/mouse.h"
#include "q7f/graphics/resource.h"
#include "support/events.h"
#include "support/font_fixtures.h"
#include "support/framework.h"
#include "support/images.h"

namespace {

using q7f_test::rgba;

// Each glyph of the grid font is 10 x 32, so "abc" is 30 wide and "0123456789" 100 wide.
constexpr int CELL_W = 10, CELL_H = 32;
const ALLEGRO_COLOR WHITE = al_map_rgb(255, 255, 255);

// What a procedure saw when it was called.
struct Calls {
  std::vector<int> indices;
};

// data is the Calls passed to q7f_process_gui or q7f_activate_selected_gui_element; every
// procedure call records the element's index.
int record_call(void *data, int index, Q7F_GUI *) {
  static_cast<Calls *>(data)->indices.push_back(index);
  return 1;
}

class Gui : public q7f_test::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // Writes a font image with 10 x 32 cells into the test's own directory, then loads it at 32
    // high.
    ASSERT_TRUE(q7f_test::write_bitmap_font(dir.file("grid.png"), CELL_W, CELL_H));
    font = q7f_load_font(dir.file("grid.png").c_str(), Q7F_FONT_TYPE_AUTO, CELL_H, 0, false);
    ASSERT_NE(font->data, nullptr);
    // Null restores the built-in driver, undoing any driver a test set.
    q7f_set_gui_driver(nullptr);
    // The default view maps window pixels one to one, so pointer coordinates match element
    // coordinates.
    q7f_select_input_view(q7f_default_view);
    // Offsets 0, 0, so element positions are screen positions unless a test sets an offset.
    gui = q7f_create_gui(0, 0);
    ASSERT_NE(gui, nullptr);
  }
  void TearDown() override {
    q7f_destroy_gui(gui);
    q7f_destroy_font(font);
    FrameworkTest::TearDown();
  }
  // A text element with or without a procedure; "static" ones are headings.
  void add(const char *text, int x, int y, bool with_proc, int flags = 0) {
    // With a procedure, the element runs record_call and can be selected by stepping; without one,
    // it is passed over.
    ASSERT_TRUE(q7f_add_gui_text_element(gui, with_proc ? record_call : nullptr, text, &font, x, y, WHITE, flags));
  }
  // Feeds the event through the framework's handler, as the event queue would, so mouse state is
  // updated.
  static void send(ALLEGRO_EVENT event) { q7f_event_handler(&event); }

  q7f_test::TempDir dir;
  Q7F_FONT *font = nullptr;
  Q7F_GUI *gui = nullptr;
};

TEST_F(Gui, EdgesFollowTheTextAndItsCentring) {
  // An element whose font slot holds null gets a zero-size box at its position.
  Q7F_FONT *missing = nullptr;
  struct Case {
    const char *name;
    const char *text;
    Q7F_FONT **font;
    int flags;
    float left, top, right, bottom;
  };
  // Left-aligned "abc" at 270 spans 270..300 and 40..72; centred, half the width is taken off: 270
  // - 50 = 220 for 100 wide, 270 - 15 = 255 for 30 wide.
  const Case cases[] = {
      {"left-aligned", "abc", &font, 0, 270, 40, 300, 72},
      {"centred, 100 wide", "0123456789", &font, Q7F_GUI_ELEMENT_CENTER, 220, 40, 320, 72},
      {"centred, odd half", "abc", &font, Q7F_GUI_ELEMENT_CENTER, 255, 40, 285, 72},
      {"font slot empty", "abc", &missing, 0, 270, 40, 270, 40},
      {"no font slot", "abc", nullptr, Q7F_GUI_ELEMENT_CENTER, 270, 40, 270, 40},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    q7f_destroy_gui(gui);
    gui = q7f_create_gui(0, 0);
    ASSERT_TRUE(q7f_add_gui_text_element(gui, record_call, c.text, c.font, 270, 40, WHITE, c.flags));
    float left = -1, top = -1, right = -1, bottom = -1;
    q7f_gui_current_driver->get_element_edges(gui, 0, &left, &top, &right, &bottom);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(right, c.right);
    EXPECT_EQ(bottom, c.bottom);
    // Null out-pointers are accepted, so a caller can ask for only some edges.
    q7f_gui_current_driver->get_element_edges(gui, 0, nullptr, nullptr, nullptr, nullptr);
    // An empty box is never hit.
    EXPECT_EQ(q7f_select_hover_gui_element(gui, 270, 40), c.right > c.left);
  }
}

// Centring takes off width / 2 and height / 2 in integers: 31 x 21 at 100, 50 gives 100 - 15 = 85
// and 50 - 10 = 40.
TEST_F(Gui, ImageEdgesMoveByTheIntegerHalvesWhenCentred) {
  ALLEGRO_BITMAP *image = al_create_bitmap(31, 21);
  ASSERT_NE(image, nullptr);
  ALLEGRO_BITMAP *none = nullptr;
  ASSERT_TRUE(q7f_add_gui_image_element(gui, record_call, &image, 100, 50, 0));
  ASSERT_TRUE(q7f_add_gui_image_element(gui, record_call, &image, 100, 50, Q7F_GUI_ELEMENT_CENTER));
  ASSERT_TRUE(q7f_add_gui_image_element(gui, record_call, &none, 100, 50, 0));
  struct Case {
    int index;
    float left, top, right, bottom;
  };
  // Element 2 has an empty image slot, so its box has no size.
  constexpr Case cases[] = {{0, 100, 50, 131, 71}, {1, 85, 40, 116, 61}, {2, 100, 50, 100, 50}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    float left, top, right, bottom;
    q7f_gui_current_driver->get_element_edges(gui, c.index, &left, &top, &right, &bottom);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(right, c.right);
    EXPECT_EQ(bottom, c.bottom);
  }
  al_destroy_bitmap(image);
}

TEST_F(Gui, SteppingSkipsHeadingsAndWrapsOnce) {
  // Each menu is a string: 'h' heading (static, no procedure), 'p' item with
  // a procedure, 'n' item without one, 's' static element with a procedure.
  struct Case {
    const char *name;
    const char *menu;
    int selected;
    bool forward;
    int expected;
  };
  constexpr Case cases[] = {
      {"forward from none skips the heading", "hpp", -1, true, 1},
      {"backward from the first item wraps to the last", "hpp", 1, false, 2},
      {"forward from the last item wraps past the heading", "hpp", 2, true, 1},
      {"backward from none takes the last item", "pph", -1, false, 1},
      {"items without a procedure are passed", "pnnp", 0, true, 3},
      {"static elements with a procedure are passed", "psp", 0, true, 2},
      {"a lone item wraps to itself", "hp", 1, true, 1},
      {"no procedures: nothing", "hnn", -1, true, -1},
      {"no procedures backward: nothing", "hnn", 1, false, -1},
      {"an empty menu: nothing", "", -1, true, -1},
      {"a selection beyond the list counts as none", "hpp", 57, true, 1},
      {"a negative selection counts as none", "hpp", -9, false, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    q7f_destroy_gui(gui);
    gui = q7f_create_gui(0, 0);
    for (int i = 0; c.menu[i]; i++) {
      char kind = c.menu[i];
      int flags = kind == 'h' || kind == 's' ? Q7F_GUI_ELEMENT_STATIC : 0;
      // Rows 40 apart; 'p' and 's' get record_call, 'h' and 'n' none.
      add("item", 0, 40 * i, kind == 'p' || kind == 's', flags);
    }
    // Set directly so out-of-range values such as 57 or -9 can be tried; they step as if nothing
    // were selected.
    gui->selected = c.selected;
    if (c.forward) {
      q7f_select_next_gui_element(gui);
    } else {
      q7f_select_previous_gui_element(gui);
    }
    EXPECT_EQ(gui->selected, c.expected);
  }
}

TEST_F(Gui, ClicksSelectAndActivateWhatIsUnderThePointer) {
  // The default view maps the 540 x 520 window one to one.
  add("Heading", 270, 0, false, Q7F_GUI_ELEMENT_STATIC | Q7F_GUI_ELEMENT_CENTER);
  // "Play" is 40 wide centred on 270; the offset_y of 10 puts its row at 74..106 on screen.
  add("Play", 270, 64, true, Q7F_GUI_ELEMENT_CENTER);      // 250 .. 290
  // "Nothing" is 70 wide, 235..305, and at 138..170 on screen.
  add("Nothing", 270, 128, false, Q7F_GUI_ELEMENT_CENTER);  // 235 .. 305
  // Moves every row down 10, so y 100 hits Play (74..106) though 100 is past its unshifted bottom
  // of 96.
  gui->offset_y = 10;
  struct Case {
    const char *name;
    int x, y;
    bool click;
    int selected;
    bool result;
    std::vector<int> calls;
  };
  const Case cases[] = {
      {"a click on an item runs it", 260, 80, true, 1, true, {1}},
      {"hovering selects without running", 260, 80, false, 1, false, {}},
      {"the offset moves the rows", 260, 100, true, 1, true, {1}},
      {"the right edge is outside", 290, 80, true, -1, false, {}},
      {"a click outside clears the selection", 100, 80, true, -1, false, {}},
      {"a heading is never hit", 270, 20, true, -1, false, {}},
      {"an item without a procedure is selected", 240, 150, true, 2, true, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case at 0 so a case that clears the selection shows -1.
    gui->selected = 0;
    send(q7f_test::mouse_motion(c.x, c.y, 0, 0, 0, 0));
    if (c.click) send(q7f_test::mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, c.x, c.y, 1));
    q7f_select_input_view(q7f_default_view);  // as the main loop does every tick
    Calls calls;
    EXPECT_EQ(q7f_process_gui(gui, 0, &calls), c.result);
    EXPECT_EQ(gui->selected, c.selected);
    EXPECT_EQ(calls.indices, c.calls);
    // With the mouse in use, hover_y is the pointer's y, whatever is hit.
    EXPECT_FLOAT_EQ(gui->hover_y, static_cast<float>(c.y));
    EXPECT_FALSE(q7f_mouse_button_pressed(0)) << "the click is used";
    // Clears buttons and position so no state carries into the next case.
    q7f_clear_mouse_state();
  }
}

TEST_F(Gui, WithoutTheMouseTheSelectionStaysAndGivesTheHoverRow) {
  add("One", 0, 0, true);
  add("Two", 0, 64, true);
  // Without the mouse, hover_y is the selected element's y plus offset_y: 64 + 100 = 164.
  gui->offset_y = 100;
  gui->selected = 1;
  send(q7f_test::mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 5, 5, 1));
  Calls calls;
  EXPECT_FALSE(q7f_process_gui(gui, Q7F_GUI_NO_MOUSE, &calls));
  EXPECT_EQ(gui->selected, 1);
  EXPECT_FLOAT_EQ(gui->hover_y, 164);
  EXPECT_TRUE(calls.indices.empty());
  EXPECT_TRUE(q7f_mouse_button_pressed(0)) << "the press is left for others";

  // Runs element 1, the selection; the next call has selection 2, past the two elements, so only
  // index 1 is recorded.
  q7f_activate_selected_gui_element(gui, &calls);
  gui->selected = 2;  // beyond the list: nothing to run
  q7f_activate_selected_gui_element(gui, &calls);
  EXPECT_EQ(calls.indices, std::vector<int>{1});
  EXPECT_FALSE(q7f_process_gui(nullptr, 0, &calls));
}

TEST_F(Gui, CentringPutsTheExtentMidwayBetweenTopAndBottom) {
  struct Case {
    std::vector<int> rows;
    float top, bottom;
    int offset_y;
  };
  // Offset = top + (bottom - top - extent) / 2 - highest top: rows 0 and 64 give extent 64 + 32 =
  // 96 and (520 - 96) / 2 = 212; a lone row at 100 gives (440 - 32) / 2 - 100 = 104.
  const Case cases[] = {
      {{0, 64}, 0, 520, 212},  // extent 96
      {{64, 0}, 0, 520, 212},  // order does not matter
      {{100}, 0, 440, 104},    // the element's own top is taken off
      {{0, 64, 128, 192, 256}, 0, 440, 76},  // extent 288
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.offset_y);
    q7f_destroy_gui(gui);
    // offset_x of 5 is kept by centring, which only sets offset_y.
    gui = q7f_create_gui(5, 0);
    for (int row : c.rows) add("Item", 270, row, true, Q7F_GUI_ELEMENT_CENTER);
    q7f_center_gui(gui, c.top, c.bottom);
    EXPECT_EQ(gui->offset_y, c.offset_y);
    EXPECT_EQ(gui->offset_x, 5);
  }
  q7f_destroy_gui(gui);
  gui = q7f_create_gui(0, 0);
  float top = 0;
  // An empty GUI returns the starting extremes: top 10000 and height -10000.
  EXPECT_EQ(q7f_get_gui_height(gui, &top), -10000);
  EXPECT_EQ(top, 10000);
  EXPECT_EQ(q7f_get_gui_width(gui), 0);
  add("abc", 0, 0, true);
  add("0123456789", 270, 0, true, Q7F_GUI_ELEMENT_CENTER);
  // Width is the widest single element, 100, not the span 0..320 that both elements cover.
  EXPECT_EQ(q7f_get_gui_width(gui), 100);
}

TEST_F(Gui, TheHundredAndTwentyNinthElementAddsNothing) {
  // Fills the GUI to capacity with copied texts.
  for (int i = 0; i < Q7F_GUI_MAX_ELEMENTS; i++) add("x", 0, i, true, Q7F_GUI_ELEMENT_COPY);
  // A full GUI rejects text and image elements alike.
  EXPECT_FALSE(q7f_add_gui_text_element(gui, record_call, "x", &font, 0, 0, WHITE, Q7F_GUI_ELEMENT_COPY));
  ALLEGRO_BITMAP *image = nullptr;
  EXPECT_FALSE(q7f_add_gui_image_element(gui, record_call, &image, 0, 0, 0));
  EXPECT_EQ(gui->elements, Q7F_GUI_MAX_ELEMENTS);
  // Describing still works, and it applies to the last element.
  EXPECT_TRUE(q7f_describe_last_gui_element(gui, "the last"));
  EXPECT_STREQ(gui->element[Q7F_GUI_MAX_ELEMENTS - 1].description, "the last");
}

TEST_F(Gui, PropertiesSetBeforeAnElementIsAddedLeaveItAtTheDefaults) {
  // With no elements, describing fails and the shadow and lift setters below have nothing to
  // change.
  EXPECT_FALSE(q7f_describe_last_gui_element(gui, "nothing to describe"));
  q7f_set_gui_shadow(gui, -2, 2);
  q7f_set_gui_hover_lift(gui, 2, -2);
  add("Item", 0, 0, true);
  // The new element has the defaults: shadow 2, 2 and lift -2, -2, not the values set before it
  // existed.
  EXPECT_EQ(gui->element[0].shadow_x, 2);
  EXPECT_EQ(gui->element[0].shadow_y, 2);
  EXPECT_EQ(gui->element[0].hover_lift_x, -2);
  EXPECT_EQ(gui->element[0].hover_lift_y, -2);
  q7f_set_gui_shadow(gui, -2, 2);
  // Once an element exists, the setter changes it.
  EXPECT_EQ(gui->element[0].shadow_x, -2);
}

// Without Q7F_GUI_ELEMENT_COPY the element points at the caller's buffer and shows later changes;
// with it, the text added is kept.
TEST_F(Gui, ElementsWithoutCopyShowTheCallersBuffer) {
  char name[16] = "Anna";
  ASSERT_TRUE(q7f_add_gui_text_element(gui, nullptr, name, &font, 0, 0, WHITE, 0));
  ASSERT_TRUE(q7f_add_gui_text_element(gui, nullptr, name, &font, 0, 0, WHITE, Q7F_GUI_ELEMENT_COPY));
  std::snprintf(name, sizeof name, "Bob");
  EXPECT_STREQ(gui->element[0].data, "Bob");
  EXPECT_STREQ(gui->element[1].data, "Anna");
}

// Remembers the order in which elements were drawn.
std::vector<std::pair<int, bool>> drawn;

// Gives every element the same 10 x 10 box at the origin, so only the hover row decides whether an
// autohide element is shown.
void record_edges(Q7F_GUI *, int, float *left, float *top, float *right, float *bottom) {
  *left = *top = 0;
  *right = *bottom = 10;
}
// Records each draw as index and selected flag, in drawing order.
void record_render(Q7F_GUI *, int index, bool selected, int) { drawn.emplace_back(index, selected); }

TEST_F(Gui, TheSelectedElementIsDrawnLastAndAutohideFollowsTheHoverRow) {
  // The driver's edge and render procedures, in that order.
  Q7F_GUI_DRIVER recorder = {record_edges, record_render};
  q7f_set_gui_driver(&recorder);
  // Element 3 is the only autohide one.
  for (int i = 0; i < 4; i++) add("x", 0, 0, true, i == 3 ? Q7F_GUI_ELEMENT_AUTOHIDE : 0);
  struct Case {
    int selected;
    float hover_y;
    int flags;
    std::vector<std::pair<int, bool>> order;
  };
  // With hover_y 50 outside the 0..10 box, element 3 is not drawn and the selected element comes
  // last; with hover_y 5 it is drawn; with Q7F_GUI_NO_MOUSE and a selection past the list all four
  // are drawn, none selected.
  const Case cases[] = {
      {0, 50, 0, {{1, false}, {2, false}, {0, true}}},
      {2, 50, 0, {{0, false}, {1, false}, {2, true}}},
      {-1, 5, 0, {{0, false}, {1, false}, {2, false}, {3, false}}},
      {77, 50, Q7F_GUI_NO_MOUSE, {{0, false}, {1, false}, {2, false}, {3, false}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.selected);
    drawn.clear();
    gui->selected = c.selected;
    gui->hover_y = c.hover_y;
    q7f_render_gui(gui, c.flags);
    EXPECT_EQ(drawn, c.order);
  }
  drawn.clear();
  // A null GUI draws nothing.
  q7f_render_gui(nullptr, 0);
  EXPECT_TRUE(drawn.empty());
  q7f_set_gui_driver(nullptr);
  // After null the built-in driver is current again.
  EXPECT_EQ(q7f_gui_current_driver, &q7f_gui_allegro_driver);
}

TEST_F(Gui, TheBuiltInDriverDrawsTheShadowUnderTheLiftedText) {
  q7f_test::Canvas canvas(200, 200);
  ASSERT_TRUE(q7f_add_gui_text_element(gui, record_call, "A", &font, 50, 50, WHITE,
                                       Q7F_GUI_ELEMENT_SHADOW | Q7F_GUI_ELEMENT_CENTER));
  // Blue for inactive elements and red for the selected one, as the cases' text colours show.
  q7f_set_gui_element_interaction_colors(gui, al_map_rgb(0, 0, 255), al_map_rgb(255, 0, 0));
  // Centred on 50 + 10 = 60, the 10-wide "A" covers 55..64 and 50..81.
  gui->offset_x = 10;
  struct Case {
    const char *name;
    int selected;
    uint32_t text_corner;  // the text's top-left pixel
    int text_x, text_y;
    uint32_t shadow_only;  // a pixel the shadow covers and the text does not
    int shadow_x, shadow_y;
  };
  // Centred on 60 (x + offset): the cell spans 55 .. 64; the shadow is 2, 2 away.
  const Case cases[] = {
      {"inactive, not lifted", -1, rgba(0, 0, 255, 255), 55, 50, rgba(0, 0, 0, 128), 66, 83},
      {"selected, lifted by -2, -2", 0, rgba(255, 0, 0, 255), 53, 48, rgba(0, 0, 0, 128), 66, 83},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    canvas.clear();
    gui->selected = c.selected;
    q7f_render_gui(gui, 0);
    EXPECT_EQ(q7f_test::pixel_rgba(canvas.bitmap(), c.text_x, c.text_y), c.text_corner);
    // The pixel above and left of the text's corner is empty, so the text was drawn where expected
    // and not further up.
    EXPECT_EQ(q7f_test::pixel_rgba(canvas.bitmap(), c.text_x - 1, c.text_y - 1), 0u) << "nothing above the text";
    // The shadow is the cell moved 2, 2: it covers 57..66 and 52..83, so 66, 83 is shadow only,
    // half-transparent black, in both cases.
    EXPECT_EQ(q7f_test::pixel_rgba(canvas.bitmap(), c.shadow_x, c.shadow_y), c.shadow_only);
  }
}

TEST_F(Gui, ImagesDrawTheirShadowInPlaceAndSkipAnEmptySlot) {
  q7f_test::Canvas canvas(100, 100);
  ALLEGRO_BITMAP *image = q7f_test::make_solid_bitmap(10, 10, al_map_rgb(0, 255, 0));
  ALLEGRO_BITMAP *none = nullptr;
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(q7f_add_gui_image_element(gui, record_call, &image, 30, 30,
                                        Q7F_GUI_ELEMENT_CENTER | Q7F_GUI_ELEMENT_SHADOW));
  // An element whose image slot is null is skipped when drawing.
  ASSERT_TRUE(q7f_add_gui_image_element(gui, record_call, &none, 0, 0, 0));
  gui->selected = 0;
  q7f_render_gui(gui, 0);
  // Centred on 30: drawn from 25; lifted to 23; the shadow stays at 25.
  EXPECT_EQ(q7f_test::pixel_rgba(canvas.bitmap(), 23, 23), rgba(0, 255, 0, 255));
  // The shadow stays at 25..34 while the lifted image covers 23..32, so 34, 34 shows only the
  // shadow and 35, 35 nothing.
  EXPECT_EQ(q7f_test::pixel_rgba(canvas.bitmap(), 34, 34), rgba(0, 0, 0, 127));
  EXPECT_EQ(q7f_test::pixel_rgba(canvas.bitmap(), 35, 35), 0u);
  al_destroy_bitmap(image);
}

TEST_F(Gui, ImageCopiesComeFromTheResourceManagerAndFollowIt) {
  ASSERT_TRUE(q7f_test::write_solid_png(dir.file("red.png"), 8, 6, al_map_rgb(255, 0, 0)));
  // Loaded through the resource manager, so its bitmap is registered and can be cloned.
  Q7F_BITMAP *original = q7f_load_bitmap(dir.file("red.png").c_str(), 0, false);
  ASSERT_NE(original, nullptr);
  int registered = _q7f_resources;
  // With Q7F_GUI_ELEMENT_COPY the element keeps a registered clone, one more entry than before.
  ASSERT_TRUE(q7f_add_gui_image_element(gui, record_call, &original->bitmap, 0, 0, Q7F_GUI_ELEMENT_COPY));
  ALLEGRO_BITMAP *copy = gui->element[0].allocated_bitmap;
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, original->bitmap);
  EXPECT_EQ(_q7f_resources, registered + 1);

  // A display loss destroys and remakes the copy into its element.
  q7f_unload_resources();
  EXPECT_EQ(gui->element[0].allocated_bitmap, nullptr);
  q7f_reload_resources();
  ASSERT_NE(gui->element[0].allocated_bitmap, nullptr);
  float right = 0;
  q7f_gui_current_driver->get_element_edges(gui, 0, nullptr, nullptr, &right, nullptr);
  // The remade copy is 8 wide and the element is at x 0, so the right edge is 8.
  EXPECT_EQ(right, 8);

  // An image the manager does not know, or an empty slot, cannot be copied.
  ALLEGRO_BITMAP *loose = al_create_bitmap(4, 4);
  ALLEGRO_BITMAP *none = nullptr;
  EXPECT_FALSE(q7f_add_gui_image_element(gui, record_call, &loose, 0, 0, Q7F_GUI_ELEMENT_COPY));
  EXPECT_FALSE(q7f_add_gui_image_element(gui, record_call, &none, 0, 0, Q7F_GUI_ELEMENT_COPY));
  // Both failed adds left the GUI at its one element.
  EXPECT_EQ(gui->elements, 1);
  al_destroy_bitmap(loose);

  q7f_destroy_gui(gui);
  gui = nullptr;
  // Destroying the GUI drops its copy's entry.
  EXPECT_EQ(_q7f_resources, registered);

  // A GUI destroyed while its copies are unloaded takes their slots along:
  // the next reload must not write into the freed GUI.
  gui = q7f_create_gui(0, 0);
  ASSERT_TRUE(q7f_add_gui_image_element(gui, record_call, &original->bitmap, 0, 0, Q7F_GUI_ELEMENT_COPY));
  q7f_unload_resources();
  q7f_destroy_gui(gui);
  gui = nullptr;
  // The unloaded copy's entry went with the GUI, so the reload below has no slot inside it to
  // fill.
  EXPECT_EQ(_q7f_resources, registered);
  q7f_reload_resources();
  // Frees the test's original bitmap.
  q7f_destroy_bitmap(original);
}

}  // namespace
