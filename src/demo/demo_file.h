// The demo file. A demo starts with the signature "MRBLDEMO", the format
// version as an unsigned 16-bit value and the 4-byte seed. Then comes one
// record per logic tick: a marker byte 1, touch slot 0 down (1 or 0), the
// pointer as two signed 16-bit values in default-view units, the relative
// mouse motion of the tick as two signed 16-bit values in eighths of a unit,
// the number of key and window events of the tick (one byte) and the events
// themselves, 12 bytes each: the kind (1 key down, 2 key up, 3 typed
// character, 4 focus lost, 5 focus back), the key code as an unsigned 16-bit
// value, the typed character as a signed 32-bit value, the modifier flags as
// an unsigned 32-bit value and whether the character repeats (1 or 0). An
// end marker 0 closes the demo. All integers little-endian.
//
// From version 2 a tick in which a controller was in use also holds an event
// of kind 6 with what the game read from its input that tick: the flags
// (MRB_DEMO_INPUT_*) in place of the key code and the movement's x and y as
// 32-bit floats (their IEEE bits) in place of the character and modifiers.
// Version 1 files still play; they have no such events.
//
// Files made before the header existed hold the seed, then six-byte ticks
// (marker, touch, pointer) and the end marker; they still play, with motion
// worked out from the pointer and no key or window events.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>

inline constexpr char MRB_DEMO_SIGNATURE[] = "MRBLDEMO";
inline constexpr int MRB_DEMO_SIGNATURE_SIZE = 8;
inline constexpr int MRB_DEMO_VERSION = 2;
inline constexpr int MRB_DEMO_SEED_SIZE = 4;
inline constexpr int MRB_DEMO_HEADER_SIZE = MRB_DEMO_SIGNATURE_SIZE + 2 + MRB_DEMO_SEED_SIZE;
inline constexpr int MRB_DEMO_OLD_TICK_SIZE = 6;
inline constexpr int MRB_DEMO_TICK_SIZE = 11;
inline constexpr int MRB_DEMO_EVENT_SIZE = 12;
inline constexpr int MRB_DEMO_TICK_MARKER = 1;
inline constexpr int MRB_DEMO_END_MARKER = 0;
// Events of one tick beyond this many are left out of the record.
inline constexpr int MRB_DEMO_MAX_EVENTS = 32;
// The motion is kept in these fractions of a unit.
inline constexpr float MRB_DEMO_MOTION_STEPS = 8.0f;

enum MRB_DEMO_EVENT_KIND : uint8_t {
  MRB_DEMO_KEY_DOWN = 1,
  MRB_DEMO_KEY_UP = 2,
  MRB_DEMO_KEY_CHAR = 3,
  MRB_DEMO_FOCUS_LOST = 4,
  MRB_DEMO_FOCUS_BACK = 5,
  MRB_DEMO_INPUT_STATE = 6,
};

// The flags of an input-state event.
enum MRB_DEMO_INPUT_FLAG : uint16_t {
  MRB_DEMO_INPUT_MOVE_X_PRESSED = 1,
  MRB_DEMO_INPUT_MOVE_Y_PRESSED = 2,
  MRB_DEMO_INPUT_BUTTON = 4,
  MRB_DEMO_INPUT_JOYSTICK_LOST = 8,
  MRB_DEMO_INPUT_ALL = 15,
};

// A key or window event of a tick.
struct MRB_DEMO_EVENT {
  uint8_t kind;
  uint16_t keycode;
  int32_t unichar;
  uint32_t modifiers;
  bool repeat;
  bool operator==(const MRB_DEMO_EVENT &) const = default;
};

// One tick of a demo: touch slot 0 down, the pointer in default-view units,
// and, in files with a header, the relative motion in eighths of a unit and
// the tick's key and window events.
struct MRB_DEMO_TICK {
  bool touch;
  int16_t x, y;
  bool has_motion = false;  // false for files without a header
  int16_t dx = 0, dy = 0;
  uint8_t events = 0;
  MRB_DEMO_EVENT event[MRB_DEMO_MAX_EVENTS] = {};
};

// What opening a demo found: its version (0 for a file without a header)
// and seed.
struct MRB_DEMO_HEADER {
  int version;
  uint32_t seed;
};

enum class MrbDemoOpen { OK, NOT_A_DEMO, TOO_NEW };
enum class MrbDemoRead { TICK, END, DAMAGED };

// A tick for a pointer position: truncated toward zero, clamped to the
// 16-bit range (NaN gives 0).
MRB_DEMO_TICK mrb_make_demo_tick(bool touch, float x, float y);
// Motion in units as the record keeps it, in eighths rounded toward zero and
// clamped to 16 bits.
int16_t mrb_demo_motion_steps(float units);
// Adds an event to the tick; false when the tick is full.
bool mrb_add_demo_event(MRB_DEMO_TICK *tick, const MRB_DEMO_EVENT &event);
// An input-state event for the movement and flags; the movement is kept as
// the exact float.
MRB_DEMO_EVENT mrb_make_demo_input_event(float move_x, float move_y, uint16_t flags);
// The movement of an input-state event.
float mrb_demo_input_x(const MRB_DEMO_EVENT &event);
float mrb_demo_input_y(const MRB_DEMO_EVENT &event);

// The signature, the current version and the seed.
bool mrb_write_demo_header(ALLEGRO_FILE *file, uint32_t seed);
// Reads the header, or the seed of a file without one. NOT_A_DEMO for a file
// shorter than a seed or a header with version 0; TOO_NEW leaves the version
// it found in the header.
MrbDemoOpen mrb_read_demo_header(ALLEGRO_FILE *file, MRB_DEMO_HEADER *header);
bool mrb_write_demo_tick(ALLEGRO_FILE *file, const MRB_DEMO_TICK &tick);
bool mrb_write_demo_end(ALLEGRO_FILE *file);
// The next tick of a file of the version. END at the end marker; DAMAGED at
// any other marker, at the end of the file, at a record cut short and at a
// bad event.
MrbDemoRead mrb_read_demo_tick(ALLEGRO_FILE *file, int version, MRB_DEMO_TICK *tick);
