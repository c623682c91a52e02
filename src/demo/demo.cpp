// Demos: the command-line switches, recording and playback of the input
// tick by tick and the capture hooks. Depends on the demo file layout, the
// demo hand, the start a capture returns to, the capture module, the
// framework's views and input state, and the game's event handler.
#include "src/demo/demo.h"

#include <allegro5/allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "avc/avc.h"
#include "avc/sound_process.h"
#include "avc/video_folder.h"
#include "q7f/core/debug.h"
#include "q7f/input/keyboard.h"
#include "q7f/loop.h"
#include "q7f/extras/menu.h"
#include "q7f/q7f.h"
#include "q7f/core/rng.h"
#include "q7f/core/view.h"
#include "src/game/bg_object.h"
#include "src/demo/demo_hand.h"
#include "src/demo/demo_start.h"
#include "src/demo/frame_log.h"
#include "src/main.h"
#include "src/game/palette.h"
#include "src/game/slots.h"
#include "src/game/text.h"

// ---------------------------------------------------------------- constants

namespace {

constexpr const char *RECORD_SWITCH = "--record_demo";
constexpr const char *PLAY_SWITCH = "--play_demo";
constexpr const char *FRAME_LOG_SWITCH = "--frame_log";
constexpr const char *CAPTURE_SWITCH = "--capture_demo";
constexpr const char *CAPTURE_OUTPUT_SWITCH = "--capture_output";
constexpr const char *RESET_STATS_SWITCH = "--reset-steam-stats";
constexpr const char *TALL_SWITCH = "--mobile";
// Given by a capture to the copy of the program that records its sound,
// with the capture's folder.
constexpr const char *SOUND_COPY_SWITCH = "--capture_sound_into";

constexpr int CAPTURE_FPS = 60;
constexpr const char *VIDEO_FOLDER = "Marblo";
constexpr const char *VIDEO_NAME = "myvideo.mp4";
// Allegro numbers mouse buttons from 1; slot 0 follows any of them.
constexpr int POINTER_BUTTON = 1;

enum class DemoMode { NONE, RECORD, PLAY, CAPTURE };

}  // namespace

// ---------------------------------------------------------------- module state

bool mrb_show_touch_hand = false;
bool mrb_capture_failed = false;
std::string mrb_capture_sound_program;

namespace {

// The live pointer while recording, in window pixels, and whether a button
// or touch went down since the last tick, so that a click shorter than a
// tick still reaches the record; the mouse motion since then in default-view
// units (what the game's warps of the pointer do not count), and the key and
// window events, which all go into the tick's record.
struct LivePointer {
  int x, y;
  bool down, pressed;
  float motion_x, motion_y;
  MRB_DEMO_TICK events;
};
LivePointer live = {};

// The version of the demo being played, and its ticks played or recorded so
// far.
int playing_version = 0;
int played_ticks = 0;
// Escape pressed by the person watching a playback.
bool stop_requested = false;

// The record the game was given last, and where it put the pointer.
struct GivenTick {
  bool valid;
  MRB_DEMO_TICK tick;
  int window_x, window_y;
};
GivenTick given = {};

// Set while the tick's record is handed to the game as input events.
bool giving_events = false;

// The tick given to the game this tick, which the input read after it
// completes: a recording writes it once the controller's part is in.
bool tick_pending = false;
MRB_DEMO_TICK pending = {};

// Where the demo got to, for the line that ends it: its ticks, and the
// score, level and lives of its last game once the last tick has run
// (playback goes on for one tick past its end marker, which does not count).
struct DemoEnd {
  int ticks;
  bool game_seen;
  int score, level, lives;
};
DemoEnd reached = {};

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

APP_INSTANCE *instance(void *data) { return static_cast<APP_INSTANCE *>(data); }

bool fail(const char *line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
  return false;
}

DemoMode demo_switch(const char *argument) {
  if (std::strcmp(argument, RECORD_SWITCH) == 0) return DemoMode::RECORD;
  if (std::strcmp(argument, PLAY_SWITCH) == 0) return DemoMode::PLAY;
  if (std::strcmp(argument, CAPTURE_SWITCH) == 0) return DemoMode::CAPTURE;
  return DemoMode::NONE;
}

void window_to_units(float *x, float *y) {
  if (!q7f_default_view) return;
  ALLEGRO_TRANSFORM inverse;
  al_copy_transform(&inverse, &q7f_default_view->transform);
  al_invert_transform(&inverse);
  al_transform_coordinates(&inverse, x, y);
}

void units_to_window(float *x, float *y) {
  if (q7f_default_view) al_transform_coordinates(&q7f_default_view->transform, x, y);
}

// Recording and playback both start from a pointer the game has not been
// given yet; a recording starts from where the system pointer is.
void reset_pointer() {
  given = {};
  reached = {};
  live = {};
  tick_pending = false;
  played_ticks = 0;
  stop_requested = false;
  if (!al_is_mouse_installed()) return;
  ALLEGRO_MOUSE_STATE state;
  al_get_mouse_state(&state);
  live.x = state.x;
  live.y = state.y;
}

bool start_recording(APP_INSTANCE *app, const char *file_name) {
  if (!mrb_load_demo_hand(app)) return false;
  ALLEGRO_FILE *file = al_fopen(file_name, "wb");
  if (!file) return fail("Failed to open demo file.");
  app->demo_file = file;
  app->demo_recording = true;
  mrb_show_touch_hand = true;
  app->demo_seed = static_cast<uint32_t>(std::time(nullptr));
  reset_pointer();
  if (!mrb_write_demo_header(file, app->demo_seed)) return fail("Failed to write demo file.");
  return true;
}

bool start_playback(APP_INSTANCE *app, const char *file_name) {
  if (!mrb_load_demo_hand(app)) return false;
  app->demo_file_name = file_name;
  mrb_show_touch_hand = true;
  // Someone else's game must not become the player's best score or
  // settings.
  q7f_saves_held = true;
  return app_avc_init_proc(app);
}

// The capture failed: one line that says why, and the program ends.
bool capture_failed(const std::string &reason) {
  mrb_capture_failed = true;
  std::printf("Capture failed: %s\n", reason.c_str());
  std::fflush(stdout);
  return false;
}

// The ticks of the demo, for the capture's progress; -1 when it cannot be read.
int count_demo_ticks(const char *file_name) {
  ALLEGRO_FILE *file = al_fopen(file_name, "rb");
  MRB_DEMO_HEADER header;
  if (!file || mrb_read_demo_header(file, &header) != MrbDemoOpen::OK) {
    if (file) al_fclose(file);
    return -1;
  }
  int ticks = 0;
  MRB_DEMO_TICK tick;
  while (mrb_read_demo_tick(file, header.version, &tick) == MrbDemoRead::TICK) ticks++;
  al_fclose(file);
  return ticks;
}

APP_INSTANCE *captured_app = nullptr;

void draw_capture_caption(const char *caption, float x, float y, void *data) {
  (void)data;
  if (!captured_app || !captured_app->font[MRB_FONT_NORMAL]) return;
  mrb_shadow_text(captured_app->font[MRB_FONT_NORMAL], q7f_color_white, MRB_COLOR_DEEP_SHADOW, x, y, -2, 2,
                  Q7F_FONT_ALIGN_CENTER, caption);
}

// The file the video goes to: the one named, which must be new, or a new
// name in the videos folder. It exists, empty, until the video replaces it.
std::string reserve_video(const char *output_name, std::string *reason) {
  if (output_name) {
    if (avc_reserve_file(output_name)) return output_name;
    *reason = std::string(output_name) + " already exists or cannot be created; give a new file name.";
    return "";
  }
  std::string video = avc_reserve_video_file(VIDEO_FOLDER, VIDEO_NAME);
  if (video.empty()) *reason = "could not make a file for the video in the videos folder.";
  return video;
}

// How a capture starts the copy of the program that records the sound while
// the frames render: the same layout and demo, so that it plays the same
// run; the capture adds its folder. Empty, so that the sound is recorded
// after the frames, when no program is set for it.
std::vector<std::string> sound_copy_arguments(const char *file_name, bool tall) {
  if (mrb_capture_sound_program.empty()) return {};
  std::vector<std::string> arguments = {mrb_capture_sound_program};
  if (tall) arguments.push_back(TALL_SWITCH);
  for (const char *word : {CAPTURE_SWITCH, file_name, SOUND_COPY_SWITCH}) arguments.push_back(word);
  return arguments;
}

// In the copy a capture started: the sound of the demo into the capture's
// folder.
bool record_sound(APP_INSTANCE *app, const char *file_name, const char *folder) {
  app->demo_file_name = file_name;
  q7f_saves_held = true;
  bool recorded = mrb_remember_demo_start(app) &&
                  avc_record_sound(folder, app_avc_init_proc, app_avc_logic_proc, CAPTURE_FPS, app);
  mrb_forget_demo_start();
  if (!recorded) {
    std::fprintf(stderr, "%s\n", *avc_capture_error() ? avc_capture_error() : "could not record the sound.");
    return capture_failed(avc_capture_error());
  }
  return true;
}

bool capture(APP_INSTANCE *app, const char *file_name, const char *output_name, bool tall) {
  if (!mrb_load_demo_hand(app)) return false;
  app->demo_file_name = file_name;
  mrb_show_touch_hand = true;
  q7f_saves_held = true;
  int ticks = count_demo_ticks(file_name);
  if (ticks < 0) return capture_failed(std::string("could not read the demo ") + file_name + ".");
  std::string reason;
  std::string video = reserve_video(output_name, &reason);
  if (video.empty()) return capture_failed(reason);
  avc_expected_frames = ticks;
  avc_caption_proc = draw_capture_caption;
  avc_sound_process = sound_copy_arguments(file_name, tall);
  captured_app = app;
  // Both passes start from the state the program has now.
  bool remembered = mrb_remember_demo_start(app);
  bool captured = remembered && avc_start_capture(q7f_display, video.c_str(), app_avc_init_proc, app_avc_logic_proc,
                                                  app_avc_render_proc, CAPTURE_FPS, 0, app);
  mrb_forget_demo_start();
  captured_app = nullptr;
  avc_caption_proc = nullptr;
  avc_sound_process.clear();
  if (!captured) {
    std::remove(video.c_str());
    return capture_failed(remembered ? avc_capture_error() : "could not keep the state the demo starts from.");
  }
  std::printf("Video saved as %s\n", video.c_str());
  const AVC_TIMINGS &took = avc_last_timings;
  double frames = std::max(avc_frame_counter, 1);
  std::printf(
      "Capture of %d frames took %.1f s: frames %.1f s (%.0f frames/s), sound %.1f s%s, encoding %.1f s; "
      "CPU a frame: game %.1f ms, encoder %.1f ms\n",
      avc_frame_counter, took.frame_pass + took.audio_pass + took.encoding, took.frame_pass,
      took.frame_pass > 0 ? avc_frame_counter / took.frame_pass : 0.0, took.audio_pass,
      took.sound_beside ? " more (recorded beside the frames)" : "", took.encoding,
      1000 * took.frame_cpu / frames, 1000 * took.encoder_cpu / frames);
  std::fflush(stdout);
  return true;
}

// Reads the header and makes sure a first record follows it, so that junk is
// refused before anything plays; leaves the file at the first record.
bool open_demo(ALLEGRO_FILE *file, MRB_DEMO_HEADER *header) {
  switch (mrb_read_demo_header(file, header)) {
    case MrbDemoOpen::NOT_A_DEMO:
      return fail("Failed to open demo file.");
    case MrbDemoOpen::TOO_NEW:
      std::printf("The demo file is of format version %d; this game plays versions up to %d.\n", header->version,
                  MRB_DEMO_VERSION);
      std::fflush(stdout);
      return false;
    case MrbDemoOpen::OK:
      break;
  }
  int64_t first = al_ftell(file);
  MRB_DEMO_TICK tick;
  if (first < 0 || mrb_read_demo_tick(file, header->version, &tick) == MrbDemoRead::DAMAGED) {
    return fail("Not a demo file, or one damaged before its first tick.");
  }
  return al_fseek(file, first, ALLEGRO_SEEK_SET) || fail("Failed to open demo file.");
}

// The state after the tick before: what the demo's last tick led to.
void note_reached(const APP_INSTANCE *app, int ticks) {
  reached.ticks = ticks;
  reached.game_seen = reached.game_seen || app->state == MRB_STATE_GAME;
  reached.score = app->game.score;
  reached.level = app->game.level + 1;
  reached.lives = app->game.lives;
}

// One line that says how far the demo went, so that a recording and its
// playback can be told to agree from the terminal.
void say_where_the_demo_ended() {
  if (reached.game_seen) {
    std::printf("The demo ended after %d ticks with a score of %d on level %d and %d %s left.\n", reached.ticks,
                reached.score, reached.level, reached.lives, reached.lives == 1 ? "life" : "lives");
  } else {
    std::printf("The demo ended after %d ticks without a game.\n", reached.ticks);
  }
  std::fflush(stdout);
}

void finish_playback(APP_INSTANCE *app) {
  app->demo_finished = true;
  q7f_exit();
}

// The live pointer as a tick: a button or touch that went down since the
// last tick counts as down for this one.
MRB_DEMO_TICK sample_live_input() {
  float x = live.x, y = live.y;
  window_to_units(&x, &y);
  MRB_DEMO_TICK tick = live.events;
  MRB_DEMO_TICK pointer = mrb_make_demo_tick(live.down || live.pressed, x, y);
  tick.touch = pointer.touch;
  tick.x = pointer.x;
  tick.y = pointer.y;
  tick.has_motion = true;
  tick.dx = mrb_demo_motion_steps(live.motion_x);
  tick.dy = mrb_demo_motion_steps(live.motion_y);
  // What the record cannot hold waits for the next tick.
  live.motion_x -= tick.dx / MRB_DEMO_MOTION_STEPS;
  live.motion_y -= tick.dy / MRB_DEMO_MOTION_STEPS;
  live.pressed = false;
  live.events.events = 0;
  return tick;
}

// A motion of the pointer in window pixels, in default-view units.
void window_motion_to_units(float *dx, float *dy) {
  float x0 = 0, y0 = 0;
  window_to_units(&x0, &y0);
  window_to_units(dx, dy);
  *dx -= x0;
  *dy -= y0;
}

void units_motion_to_window(float *dx, float *dy) {
  float x0 = 0, y0 = 0;
  units_to_window(&x0, &y0);
  units_to_window(dx, dy);
  *dx -= x0;
  *dy -= y0;
}

// A key or window event as the record keeps it; false for other events.
bool record_event(const ALLEGRO_EVENT *event, MRB_DEMO_EVENT *kept) {
  *kept = {};
  switch (event->type) {
    case ALLEGRO_EVENT_KEY_DOWN:
    case ALLEGRO_EVENT_KEY_UP:
    case ALLEGRO_EVENT_KEY_CHAR:
      if (event->keyboard.keycode < 0 || event->keyboard.keycode >= ALLEGRO_KEY_MAX) return false;
      kept->kind = event->type == ALLEGRO_EVENT_KEY_DOWN ? MRB_DEMO_KEY_DOWN
                   : event->type == ALLEGRO_EVENT_KEY_UP ? MRB_DEMO_KEY_UP
                                                         : MRB_DEMO_KEY_CHAR;
      kept->keycode = static_cast<uint16_t>(event->keyboard.keycode);
      if (event->type == ALLEGRO_EVENT_KEY_CHAR) {
        kept->unichar = event->keyboard.unichar;
        kept->modifiers = event->keyboard.modifiers;
        kept->repeat = event->keyboard.repeat;
      }
      return true;
    case ALLEGRO_EVENT_DISPLAY_SWITCH_OUT:
      kept->kind = MRB_DEMO_FOCUS_LOST;
      return true;
    case ALLEGRO_EVENT_DISPLAY_SWITCH_IN:
      kept->kind = MRB_DEMO_FOCUS_BACK;
      return true;
    default:
      return false;
  }
}

void track_live_pointer(const ALLEGRO_EVENT *event) {
  switch (event->type) {
    case ALLEGRO_EVENT_MOUSE_AXES: {
      live.x = event->mouse.x;
      live.y = event->mouse.y;
      // Relative steering reads this motion; the warps it makes are not.
      float dx = static_cast<float>(event->mouse.dx), dy = static_cast<float>(event->mouse.dy);
      window_motion_to_units(&dx, &dy);
      if (std::isfinite(dx) && std::isfinite(dy)) {
        live.motion_x += dx;
        live.motion_y += dy;
      }
      break;
    }
    case ALLEGRO_EVENT_MOUSE_WARPED:
      live.x = event->mouse.x;
      live.y = event->mouse.y;
      break;
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
    case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
      live.x = event->mouse.x;
      live.y = event->mouse.y;
      live.down = event->type == ALLEGRO_EVENT_MOUSE_BUTTON_DOWN;
      live.pressed = live.pressed || live.down;
      break;
    case ALLEGRO_EVENT_TOUCH_BEGIN:
    case ALLEGRO_EVENT_TOUCH_MOVE:
    case ALLEGRO_EVENT_TOUCH_END:
    case ALLEGRO_EVENT_TOUCH_CANCEL:
      if (!event->touch.primary) break;
      live.x = static_cast<int>(event->touch.x);
      live.y = static_cast<int>(event->touch.y);
      if (event->type == ALLEGRO_EVENT_TOUCH_BEGIN) live.down = live.pressed = true;
      if (event->type == ALLEGRO_EVENT_TOUCH_END || event->type == ALLEGRO_EVENT_TOUCH_CANCEL) live.down = false;
      break;
    default:
      break;
  }
}

// The input a demo holds: live events of these kinds reach the game only
// through the tick's record.
bool is_demo_event(ALLEGRO_EVENT_TYPE type) {
  switch (type) {
    case ALLEGRO_EVENT_KEY_DOWN:
    case ALLEGRO_EVENT_KEY_UP:
    case ALLEGRO_EVENT_KEY_CHAR:
    case ALLEGRO_EVENT_DISPLAY_SWITCH_OUT:
    case ALLEGRO_EVENT_DISPLAY_SWITCH_IN:
    case ALLEGRO_EVENT_MOUSE_AXES:
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
    case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
    case ALLEGRO_EVENT_MOUSE_WARPED:
    case ALLEGRO_EVENT_MOUSE_ENTER_DISPLAY:
    case ALLEGRO_EVENT_MOUSE_LEAVE_DISPLAY:
    case ALLEGRO_EVENT_TOUCH_BEGIN:
    case ALLEGRO_EVENT_TOUCH_MOVE:
    case ALLEGRO_EVENT_TOUCH_END:
    case ALLEGRO_EVENT_TOUCH_CANCEL:
      return true;
    default:
      return false;
  }
}

void give(APP_INSTANCE *app, ALLEGRO_EVENT *event) {
  giving_events = true;
  mrb_event_handler(event, app);
  giving_events = false;
}

void give_event(APP_INSTANCE *app, ALLEGRO_EVENT_TYPE type, int x, int y, int dx, int dy) {
  ALLEGRO_EVENT event = {};
  event.mouse.type = type;
  event.mouse.source = nullptr;
  event.mouse.timestamp = al_get_time();
  event.mouse.display = q7f_display;
  event.mouse.x = x;
  event.mouse.y = y;
  event.mouse.dx = dx;
  event.mouse.dy = dy;
  if (type != ALLEGRO_EVENT_MOUSE_AXES) event.mouse.button = POINTER_BUTTON;
  give(app, &event);
}

void give_recorded_event(APP_INSTANCE *app, const MRB_DEMO_EVENT &kept) {
  ALLEGRO_EVENT event = {};
  double now = al_get_time();
  switch (kept.kind) {
    case MRB_DEMO_INPUT_STATE:
      return;  // given once the input is read

    case MRB_DEMO_FOCUS_LOST:
    case MRB_DEMO_FOCUS_BACK:
      event.display.type = kept.kind == MRB_DEMO_FOCUS_LOST ? ALLEGRO_EVENT_DISPLAY_SWITCH_OUT
                                                            : ALLEGRO_EVENT_DISPLAY_SWITCH_IN;
      event.display.source = q7f_display;
      event.display.timestamp = now;
      break;
    default:
      event.keyboard.type = kept.kind == MRB_DEMO_KEY_DOWN ? ALLEGRO_EVENT_KEY_DOWN
                            : kept.kind == MRB_DEMO_KEY_UP ? ALLEGRO_EVENT_KEY_UP
                                                           : ALLEGRO_EVENT_KEY_CHAR;
      event.keyboard.timestamp = now;
      event.keyboard.display = q7f_display;
      event.keyboard.keycode = kept.keycode;
      event.keyboard.unichar = kept.unichar;
      event.keyboard.modifiers = kept.modifiers;
      event.keyboard.repeat = kept.repeat;
      break;
  }
  give(app, &event);
}

// Hands the tick to the game as the mouse events a person would have caused:
// a move when the pointer moved, a press or release when slot 0 changed.
void give_tick(APP_INSTANCE *app, const MRB_DEMO_TICK &tick) {
  float fx = tick.x, fy = tick.y;
  units_to_window(&fx, &fy);
  int x = static_cast<int>(std::lround(fx)), y = static_cast<int>(std::lround(fy));
  bool moved = !given.valid || tick.x != given.tick.x || tick.y != given.tick.y;
  int dx = given.valid ? x - given.window_x : 0, dy = given.valid ? y - given.window_y : 0;
  if (tick.has_motion) {
    float mx = tick.dx / MRB_DEMO_MOTION_STEPS, my = tick.dy / MRB_DEMO_MOTION_STEPS;
    units_motion_to_window(&mx, &my);
    dx = static_cast<int>(std::lround(mx));
    dy = static_cast<int>(std::lround(my));
    moved = moved || tick.dx != 0 || tick.dy != 0;
  }
  if (moved) give_event(app, ALLEGRO_EVENT_MOUSE_AXES, x, y, dx, dy);
  bool was_down = given.valid && given.tick.touch;
  if (tick.touch != was_down) {
    give_event(app, tick.touch ? ALLEGRO_EVENT_MOUSE_BUTTON_DOWN : ALLEGRO_EVENT_MOUSE_BUTTON_UP, x, y, 0, 0);
  }
  given = {true, tick, x, y};
  for (int i = 0; i < tick.events && i < MRB_DEMO_MAX_EVENTS; i++) give_recorded_event(app, tick.event[i]);
}

// The input state the game read, as a recording keeps it; false when no
// controller was in use, which the keys in the record replay by themselves.
bool read_input_state(const MRB_INPUT &input, MRB_DEMO_EVENT *kept) {
  if (input.joystick_number < 0 && !input.joystick_lost) return false;
  uint16_t flags = (input.move_x_pressed ? MRB_DEMO_INPUT_MOVE_X_PRESSED : 0) |
                   (input.move_y_pressed ? MRB_DEMO_INPUT_MOVE_Y_PRESSED : 0) |
                   (input.button ? MRB_DEMO_INPUT_BUTTON : 0) | (input.joystick_lost ? MRB_DEMO_INPUT_JOYSTICK_LOST : 0);
  *kept = mrb_make_demo_input_event(input.move_x, input.move_y, flags);
  return true;
}

// Playback: what the record says the game read; a live controller has no say.
void give_input_state(MRB_INPUT *input, const MRB_DEMO_TICK &tick) {
  input->joystick_lost = false;
  for (int i = 0; i < tick.events && i < MRB_DEMO_MAX_EVENTS; i++) {
    const MRB_DEMO_EVENT &kept = tick.event[i];
    if (kept.kind != MRB_DEMO_INPUT_STATE) continue;
    input->move_x = mrb_demo_input_x(kept);
    input->move_y = mrb_demo_input_y(kept);
    input->move_x_pressed = kept.keycode & MRB_DEMO_INPUT_MOVE_X_PRESSED;
    input->move_y_pressed = kept.keycode & MRB_DEMO_INPUT_MOVE_Y_PRESSED;
    input->button = kept.keycode & MRB_DEMO_INPUT_BUTTON;
    input->joystick_lost = kept.keycode & MRB_DEMO_INPUT_JOYSTICK_LOST;
  }
}

// False when what was written could not be flushed.
bool close_demo_file(APP_INSTANCE *app) {
  if (!app->demo_file) return true;
  bool closed = al_fclose(app->demo_file);
  app->demo_file = nullptr;
  return closed;
}

// The game runs on without a log it cannot write.
void open_frame_log(const char *path) {
  if (mrb_frame_log_open(path)) return;
  q7f_debug_message("Failed to open frame log file; running without it.\n");
}

// A recording that cannot be written any more stops, and the game goes on
// with live input.
void stop_failed_recording(APP_INSTANCE *app) {
  q7f_debug_message("Failed to write demo file; recording stopped.\n");
  close_demo_file(app);
  app->demo_recording = false;
}

}  // namespace

// ---------------------------------------------------------------- public functions

std::string mrb_own_program_file() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.string();
}

void mrb_hide_sound_copy(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], SOUND_COPY_SWITCH) == 0) avc_hide_window(q7f_display);
  }
}

bool app_process_arguments(APP_INSTANCE *app, int argc, char **argv) {
  DemoMode mode = DemoMode::NONE;
  const char *file_name = nullptr;
  const char *output_name = nullptr;
  const char *sound_folder = nullptr;
  bool tall = false;
  mrb_capture_failed = false;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], RESET_STATS_SWITCH) == 0) app->reset_store_stats = true;
    if (std::strcmp(argv[i], TALL_SWITCH) == 0) tall = true;
    if (std::strcmp(argv[i], SOUND_COPY_SWITCH) == 0) {
      if (i + 1 >= argc) return fail("Missing argument.");
      sound_folder = argv[++i];
      continue;
    }
    if (std::strcmp(argv[i], FRAME_LOG_SWITCH) == 0) {
      if (i + 1 >= argc) return fail("Missing argument.");
      open_frame_log(argv[++i]);
      continue;
    }
    if (std::strcmp(argv[i], CAPTURE_OUTPUT_SWITCH) == 0) {
      if (i + 1 >= argc) return fail("Missing argument.");
      output_name = argv[++i];
      continue;
    }
    DemoMode requested = demo_switch(argv[i]);
    if (requested == DemoMode::NONE) continue;
    if (i + 1 >= argc) return fail("Missing argument.");
    if (mode != DemoMode::NONE) return fail("Only one of --record_demo, --play_demo and --capture_demo can be given.");
    mode = requested;
    file_name = argv[++i];
  }
  if (output_name && mode != DemoMode::CAPTURE) return fail("--capture_output needs --capture_demo.");
  if (sound_folder && mode != DemoMode::CAPTURE) return fail("--capture_sound_into needs --capture_demo.");
  switch (mode) {
    case DemoMode::RECORD:
      return start_recording(app, file_name);
    case DemoMode::PLAY:
      return start_playback(app, file_name);
    case DemoMode::CAPTURE:
      return sound_folder ? record_sound(app, file_name, sound_folder) : capture(app, file_name, output_name, tall);
    case DemoMode::NONE:
      break;
  }
  return true;
}

bool app_avc_init_proc(void *data) {
  APP_INSTANCE *app = instance(data);
  close_demo_file(app);
  mrb_restore_demo_start(app);
  ALLEGRO_FILE *file = app->demo_file_name ? al_fopen(app->demo_file_name, "rb") : nullptr;
  if (!file) return fail("Failed to open demo file.");
  MRB_DEMO_HEADER header = {};
  if (!open_demo(file, &header)) {
    al_fclose(file);
    return false;
  }
  app->demo_file = file;
  app->demo_recording = false;
  app->demo_seed = header.seed;
  playing_version = header.version;
  q7f_srand(&app->game_rng, header.seed);
  // The title's silhouettes too, so that every showing of a demo looks alike.
  mrb_seed_bg_objects(app, header.seed);
  app->demo_finished = false;
  app->demo_failed = false;
  app->state = MRB_STATE_MENUS;
  reset_pointer();
  return true;
}

bool app_avc_logic_proc(void *data) {
  APP_INSTANCE *app = instance(data);
  if (!app->demo_file) return false;
  // What the main loop does before each tick.
  q7f_update_menus(app);
  q7f_select_input_view(q7f_default_view);
  app_logic(app);
  if (!app->demo_finished) return true;
  close_demo_file(app);
  return false;
}

void app_avc_render_proc(void *data) {
  (void)data;
  q7f_render(false);
}

void mrb_demo_logic(APP_INSTANCE *app) {
  tick_pending = false;
  app->input.controller_held = app->demo_file && !app->demo_recording;
  if (!app->demo_file || app->demo_finished) return;
  reached.game_seen = reached.game_seen || app->state == MRB_STATE_GAME;
  MRB_DEMO_TICK tick;
  if (app->demo_recording) {
    played_ticks++;
    pending = sample_live_input();
    tick_pending = true;
    give_tick(app, pending);
    return;
  }
  MrbDemoRead read = stop_requested ? MrbDemoRead::END : mrb_read_demo_tick(app->demo_file, playing_version, &tick);
  if (read == MrbDemoRead::DAMAGED) {
    std::printf("The demo file is damaged after tick %d; playback stopped.\n", played_ticks);
    std::fflush(stdout);
    app->demo_failed = true;
  }
  if (read != MrbDemoRead::TICK) {
    note_reached(app, played_ticks);
    finish_playback(app);
    return;
  }
  played_ticks++;
  pending = tick;
  tick_pending = true;
  give_tick(app, tick);
}

void mrb_demo_input(APP_INSTANCE *app) {
  if (!tick_pending || !app->demo_file) return;
  tick_pending = false;
  if (!app->demo_recording) {
    give_input_state(&app->input, pending);
    return;
  }
  MRB_DEMO_EVENT kept;
  if (read_input_state(app->input, &kept)) mrb_add_demo_event(&pending, kept);
  if (!mrb_write_demo_tick(app->demo_file, pending)) stop_failed_recording(app);
}

bool mrb_demo_event(APP_INSTANCE *app, const ALLEGRO_EVENT *event) {
  if (giving_events || !app->demo_file || !is_demo_event(event->type)) return false;
  if (!app->demo_recording) {
    // The one key that belongs to the person watching: it ends playback.
    if (event->type == ALLEGRO_EVENT_KEY_DOWN && event->keyboard.keycode == ALLEGRO_KEY_ESCAPE) stop_requested = true;
    return true;
  }
  track_live_pointer(event);
  MRB_DEMO_EVENT kept;
  // The last place of a tick is kept for the controller's input state.
  if (record_event(event, &kept) && live.events.events < MRB_DEMO_MAX_EVENTS - 1) {
    mrb_add_demo_event(&live.events, kept);
  }
  return true;
}

void mrb_demo_render(APP_INSTANCE *app) {
  if (mrb_show_touch_hand && given.valid) mrb_draw_demo_hand(app, given.tick);
}

void mrb_demo_close(APP_INSTANCE *app) {
  if (!app->demo_file) return;
  bool recording = app->demo_recording;
  bool ended = !recording || mrb_write_demo_end(app->demo_file);
  if (!close_demo_file(app) && recording) ended = false;
  if (!ended) fail("Failed to write demo file.");
  // A playback that reached its end noted it then; anything else ends here.
  if (recording || !app->demo_finished) note_reached(app, played_ticks);
  say_where_the_demo_ended();
}

uint32_t mrb_demo_game_seed(const APP_INSTANCE *app) {
  return app->demo_file ? app->demo_seed : static_cast<uint32_t>(std::time(nullptr));
}
