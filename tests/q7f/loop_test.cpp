// The main loop: tick acceptance, pacing of logic and frames, quitting in the
// middle of a backlog, the window's close button, halting and resuming,
// resizing, a found display, joystick reconfiguration, the "always clear"
// frames, the deferred call and the state stack. Events come from the
// test's own event source through the program's event handler.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "q7f/loop.h"
#include "q7f/q7f.h"
#include "q7f/graphics/resource.h"
#include "q7f/core/view.h"
#include "support/events.h"
#include "support/framework.h"
#include "support/images.h"

namespace {

// Calls of a registered resource's handler, and whether the logic timer ran
// during any of them.
struct ResourceCalls {
  int made = 0;
  int destroyed = 0;
  bool timer_ran = false;
};

ResourceCalls resource_calls;
int resource_object;

bool counting_resource(void **slot, ALLEGRO_FILE *, const char *, int, int, int, bool destroy) {
  if (al_get_timer_started(q7f_timer)) resource_calls.timer_ran = true;
  if (destroy) {
    resource_calls.destroyed++;
  } else {
    resource_calls.made++;
    *slot = &resource_object;
  }
  return true;
}

// A user event of this type carries a batch of events that the handler
// passes to the framework one after another, as if they had all arrived
// before the loop got to them.
constexpr ALLEGRO_EVENT_TYPE BATCH = ALLEGRO_GET_EVENT_TYPE('Q', '7', 'B', 'T');

struct Counts {
  int ticks = 0;
  int frames = 0;
  int quit_after_ticks = -1;
};

Counts counts;
std::vector<std::vector<ALLEGRO_EVENT>> batches;

void count_tick(void *) {
  if (++counts.ticks == counts.quit_after_ticks) q7f_exit();
}

void count_frame(void *) { counts.frames++; }

// The real logic timer is ignored so that only the test's ticks count.
void test_handler(ALLEGRO_EVENT *event, void *) {
  if (event->type == BATCH) {
    for (ALLEGRO_EVENT &inner : batches[static_cast<size_t>(event->user.data1)]) q7f_event_handler(&inner);
  } else if (!(event->type == ALLEGRO_EVENT_TIMER && event->timer.source == q7f_timer)) {
    q7f_event_handler(event);
  }
}

class Loop : public testing::Test {
 protected:
  void SetUp() override {
    counts = {};
    batches.clear();
    ASSERT_TRUE(q7f_test::start_framework(q7f_test::WINDOWED_FLAGS, 540, 520, count_tick, count_frame));
    al_init_user_event_source(&source_);
    al_register_event_source(q7f_queue, &source_);
    q7f_set_event_handler(test_handler);
  }
  void TearDown() override {
    al_unregister_event_source(q7f_queue, &source_);
    al_destroy_user_event_source(&source_);
    q7f_test::stop_framework();
  }

  // Queues one batch of events for the loop.
  void emit(std::vector<ALLEGRO_EVENT> events) {
    ALLEGRO_EVENT event{};
    event.user.type = BATCH;
    event.user.data1 = static_cast<intptr_t>(batches.size());
    batches.push_back(std::move(events));
    al_emit_user_event(&source_, &event, nullptr);
  }

  static std::vector<ALLEGRO_EVENT> ticks(std::initializer_list<double> timestamps) {
    std::vector<ALLEGRO_EVENT> events;
    for (double t : timestamps) events.push_back(q7f_test::timer_event(t));
    return events;
  }

  ALLEGRO_EVENT_SOURCE source_;
};

TEST_F(Loop, TimerEventsCloserThanHalfAPeriodMakeOneTick) {
  struct Case {
    const char *name;
    std::vector<double> timestamps;
    int ticks;
  };
  const double period = 1.0 / 60;
  const Case cases[] = {
      {"regular", {1.0, 1.0 + period, 1.0 + 2 * period}, 3},
      {"too close", {1.0, 1.0 + 0.4 * period}, 1},
      {"just over half", {1.0, 1.0 + 0.51 * period}, 2},
      {"a rejected event moves nothing", {1.0, 1.0 + 0.4 * period, 1.0 + 0.6 * period}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    _q7f_logic_ticks = 0;
    _q7f_last_timer_tick_timestamp = 0;
    for (double t : c.timestamps) {
      ALLEGRO_EVENT event = q7f_test::timer_event(t);
      q7f_event_handler(&event);
    }
    EXPECT_EQ(_q7f_logic_ticks, c.ticks);
  }
  _q7f_logic_ticks = 0;
}

TEST_F(Loop, QuittingInTheMiddleOfABacklogDropsTheRestAndDrawsOnce) {
  counts.quit_after_ticks = 2;
  emit(ticks({1.0, 2.0, 3.0}));
  q7f_run();
  EXPECT_EQ(counts.ticks, 2);
  EXPECT_EQ(counts.frames, 1);
  EXPECT_EQ(_q7f_logic_ticks, 0);
}

TEST_F(Loop, FramesWaitUntilNoEventIsWaiting) {
  counts.quit_after_ticks = 3;
  emit(ticks({1.0}));
  emit(ticks({2.0}));
  emit(ticks({3.0}));
  q7f_run();
  EXPECT_EQ(counts.ticks, 3);
  EXPECT_EQ(counts.frames, 1);
}

TEST_F(Loop, OnlyTheGamesOwnWindowCloses) {
  ALLEGRO_EVENT event{};
  event.type = ALLEGRO_EVENT_DISPLAY_CLOSE;
  event.display.source = reinterpret_cast<ALLEGRO_DISPLAY *>(&event);
  q7f_event_handler(&event);
  EXPECT_FALSE(q7f_quit);
  event.display.source = q7f_display;
  q7f_event_handler(&event);
  EXPECT_TRUE(q7f_quit);
  EXPECT_NE(al_get_config_value(q7f_config, "Q7F", "window_pos_x"), nullptr);
}

TEST_F(Loop, HaltingStopsTicksAndDrawingAndSavesBothFiles) {
  al_start_timer(q7f_timer);
  std::filesystem::remove(q7f_config_filename);
  std::filesystem::remove(q7f_user_data_filename);
  ALLEGRO_EVENT event{};
  event.type = ALLEGRO_EVENT_DISPLAY_HALT_DRAWING;
  event.display.source = q7f_display;
  q7f_event_handler(&event);
  EXPECT_FALSE(al_get_timer_started(q7f_timer));
  EXPECT_EQ(q7f_halted, 1);
  EXPECT_TRUE(std::filesystem::exists(q7f_config_filename));
  EXPECT_TRUE(std::filesystem::exists(q7f_user_data_filename));
  q7f_render(true);
  EXPECT_EQ(counts.frames, 0);

  // Allegro's X11 display takes no acknowledgement, so resume without one.
  event.type = ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING;
  event.display.source = nullptr;
  q7f_event_handler(&event);
  EXPECT_EQ(q7f_halted, 0);
  EXPECT_TRUE(al_get_timer_started(q7f_timer));
  q7f_render(true);
  EXPECT_EQ(counts.frames, 1);
}

TEST_F(Loop, OnlyOneDeferredCallWaitsAndItRunsBeforeTheNextEvent) {
  static int first_calls, second_calls;
  first_calls = second_calls = 0;
  EXPECT_TRUE(q7f_queue_call([](void *) { first_calls++; }, nullptr));
  EXPECT_FALSE(q7f_queue_call([](void *) { second_calls++; }, nullptr));
  counts.quit_after_ticks = 1;
  emit(ticks({1.0}));
  q7f_run();
  EXPECT_EQ(first_calls, 1);
  EXPECT_EQ(second_calls, 0);
  EXPECT_EQ(q7f_queued_call_proc, nullptr);
}

TEST_F(Loop, ResizingRefitsTheViewAndRecordsTheSize) {
  ASSERT_TRUE(al_resize_display(q7f_display, 1080, 520));
  ALLEGRO_EVENT event{};
  event.type = ALLEGRO_EVENT_DISPLAY_RESIZE;
  event.display.source = q7f_display;
  q7f_event_handler(&event);
  EXPECT_STREQ(al_get_config_value(q7f_config, "Q7F", "display_width"), "1080");
  EXPECT_STREQ(al_get_config_value(q7f_config, "Q7F", "display_height"), "520");
  EXPECT_FLOAT_EQ(q7f_default_view->width, 1080);
}

TEST_F(Loop, TheStateStackHoldsSixteenStates) {
  for (int i = 0; i < Q7F_STATE_STACK_SIZE; i++) ASSERT_TRUE(q7f_push_state(ALLEGRO_STATE_TRANSFORM));
  EXPECT_FALSE(q7f_push_state(ALLEGRO_STATE_TRANSFORM));
  for (int i = 0; i < Q7F_STATE_STACK_SIZE; i++) ASSERT_TRUE(q7f_pop_state());
  EXPECT_FALSE(q7f_pop_state());

  Q7F_VIEW saved;
  q7f_store_state(&saved);
  q7f_current_view->focus_x = 1;
  q7f_restore_state(&saved);
  EXPECT_FLOAT_EQ(q7f_current_view->focus_x, 270);
}

TEST_F(Loop, UnknownJoysticksHaveNoNumber) {
  EXPECT_EQ(q7f_get_joystick_number(nullptr), -1);
}

TEST_F(Loop, AFoundDisplayRemakesTheResourcesWhileTheTimerWaits) {
  resource_calls = {};
  void *slot = nullptr;
  ASSERT_NE(q7f_load_resource(&slot, counting_resource, "counted", 0, 0, 0), nullptr);
  al_start_timer(q7f_timer);
  resource_calls = {};

  ALLEGRO_EVENT event{};
  event.type = ALLEGRO_EVENT_DISPLAY_FOUND;
  event.display.source = q7f_display;
  q7f_event_handler(&event);
  EXPECT_EQ(resource_calls.destroyed, 1);
  EXPECT_EQ(resource_calls.made, 1);
  EXPECT_FALSE(resource_calls.timer_ran) << "no tick may see the resources missing";
  EXPECT_EQ(slot, &resource_object) << "the slot holds the remade object";
  EXPECT_TRUE(al_get_timer_started(q7f_timer));
  EXPECT_TRUE(q7f_destroy_resource(slot));
}

TEST_F(Loop, AJoystickConfigurationRefillsTheListAndClearsEveryState) {
  ASSERT_TRUE(al_install_joystick());
  // A joystick that has gone and the states it left behind.
  static int gone;
  q7f_joystick[0] = reinterpret_cast<ALLEGRO_JOYSTICK *>(&gone);
  q7f_joystick_state[0].stick[0].axis[0] = 1;
  q7f_joystick_state[Q7F_MAX_JOYSTICKS - 1].button[3] = 1;

  ALLEGRO_EVENT event{};
  event.type = ALLEGRO_EVENT_JOYSTICK_CONFIGURATION;
  q7f_event_handler(&event);
  int count = al_get_num_joysticks();
  const ALLEGRO_JOYSTICK_STATE cleared{};
  for (int i = 0; i < Q7F_MAX_JOYSTICKS; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(q7f_joystick[i], i < count ? al_get_joystick(i) : nullptr);
    EXPECT_EQ(std::memcmp(&q7f_joystick_state[i], &cleared, sizeof cleared), 0);
  }
  EXPECT_EQ(q7f_get_joystick_number(reinterpret_cast<ALLEGRO_JOYSTICK *>(&gone)), -1);
  al_uninstall_joystick();
}

// With bars beside the frame, a frame whose procedure draws nothing shows
// black everywhere only in the "always clear" mode.
TEST_F(Loop, AlwaysClearBlackensTheBarsAndTheFrameBeforeDrawing) {
  // A virtual display half as wide as the window keeps its shape with bars
  // on both sides (an earlier test may have left a wider window).
  q7f_set_view_virtual_dimensions(q7f_default_view, 270, 520);
  q7f_select_view(q7f_default_view);
  int width = al_get_display_width(q7f_display), height = al_get_display_height(q7f_display);
  float left = q7f_default_view->translate_x, right = left + 270 * q7f_default_view->scale_x;
  ASSERT_GT(left, 10) << "the frame has bars on both sides";
  const int points[] = {static_cast<int>(left / 2), static_cast<int>((left + right) / 2),
                        static_cast<int>((right + static_cast<float>(width)) / 2)};

  struct Case {
    int mode;
    uint32_t shown;
  };
  constexpr uint32_t RED = q7f_test::rgba(255, 0, 0, 255), BLACK = q7f_test::rgba(0, 0, 0, 255);
  constexpr Case cases[] = {{Q7F_RENDER_MODE_ALWAYS_CLEAR, BLACK}, {0, RED}};
  ALLEGRO_BITMAP *back = al_get_backbuffer(q7f_display);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    // The previous frame's pixels, everywhere.
    q7f_select_view(q7f_default_view);
    int clip_x, clip_y, clip_w, clip_h;
    al_get_clipping_rectangle(&clip_x, &clip_y, &clip_w, &clip_h);
    al_set_clipping_rectangle(0, 0, width, height);
    al_clear_to_color(al_map_rgb(255, 0, 0));
    al_set_clipping_rectangle(clip_x, clip_y, clip_w, clip_h);

    q7f_option[Q7F_OPTION_RENDER_MODE] = c.mode;
    q7f_render(false);
    EXPECT_EQ(counts.frames, c.mode == 0 ? 2 : 1);
    for (int x : points) EXPECT_EQ(q7f_test::pixel_rgba(back, x, height / 2), c.shown) << x;
    int x, y, w, h;
    al_get_clipping_rectangle(&x, &y, &w, &h);
    EXPECT_EQ(x, clip_x) << "the frame's drawing is clipped to the view again";
    EXPECT_EQ(w, clip_w);
  }
}

}  // namespace
