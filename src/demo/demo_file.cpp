// The demo file's byte layout, written and read through Allegro's file
// interface so that tests can use memory files.
#include "src/demo/demo_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------- internal functions

namespace {

// NaN becomes 0; otherwise the value is truncated toward zero and then clamped, so -3.7 gives -3
// and 40000.0 gives 32767. Both limits are exact as floats, so the clamped value always fits the
// cast.
int16_t to_16_bits(float value) {
  if (std::isnan(value)) return 0;
  constexpr float low = std::numeric_limits<int16_t>::min(), high = std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(std::clamp(std::trunc(value), low, high));
}

// Little-endian bytes into a buffer, moving on past them.
void put(unsigned char **at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) *(*at)++ = static_cast<unsigned char>(value >> (8 * i) & 0xFF);
}

// The reverse of put: the first byte is the lowest, so 0x34 then 0x12 gives 0x1234. The caller
// must have `bytes` bytes left in the buffer.
uint32_t take(const unsigned char **at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; i++) value |= static_cast<uint32_t>(*(*at)++) << (8 * i);
  return value;
}

// Going through uint16_t turns the two bytes back into the signed value that put wrote, so 0xFFFF
// gives -1.
int16_t take_16(const unsigned char **at) { return static_cast<int16_t>(static_cast<uint16_t>(take(at, 2))); }

// A short read, whether at the end of the file or from an error, counts as failure; the callers
// turn it into DAMAGED.
bool read_exactly(ALLEGRO_FILE *file, unsigned char *bytes, size_t size) {
  return al_fread(file, bytes, size) == size;
}

// memcpy copies the float's exact bits, so a value comes back from bits_float unchanged, including
// -0.
uint32_t float_bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float bits_float(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A movement the game can have read: finite and within one unit.
bool movement(uint32_t bits) {
  // NaN and the infinities fail here, as does anything beyond ±1, such as 1.0001; exactly 1.0
  // passes.
  float value = bits_float(bits);
  return std::isfinite(value) && std::fabs(value) <= 1.0f;
}

// Whether the event can be one of a file of the version.
bool valid_event(const MRB_DEMO_EVENT &event, int version) {
  // Kinds 1 to 5 are valid in every version. Kind 6 is valid only from version 2, with no flag
  // bits outside MRB_DEMO_INPUT_ALL, both floats in range and no repeat. Kind 0 and kinds above 6
  // are damage.
  if (event.kind >= MRB_DEMO_KEY_DOWN && event.kind <= MRB_DEMO_FOCUS_BACK) return event.keycode < ALLEGRO_KEY_MAX;
  if (event.kind != MRB_DEMO_INPUT_STATE || version < 2) return false;
  return (event.keycode & ~MRB_DEMO_INPUT_ALL) == 0 && movement(static_cast<uint32_t>(event.unichar)) &&
         movement(event.modifiers) && !event.repeat;
}

// The touch byte and the pointer, which both layouts start a tick with.
void take_pointer(const unsigned char **at, MRB_DEMO_TICK *tick) {
  // Any nonzero touch byte counts as down.
  tick->touch = *(*at)++ != 0;
  tick->x = take_16(at);
  tick->y = take_16(at);
}

MrbDemoRead read_old_tick(ALLEGRO_FILE *file, MRB_DEMO_TICK *tick) {
  // The marker byte has already been read by mrb_read_demo_tick, so 5 bytes remain: touch, x and
  // y. has_motion stays false from the reset there.
  unsigned char bytes[MRB_DEMO_OLD_TICK_SIZE - 1];
  if (!read_exactly(file, bytes, sizeof bytes)) return MrbDemoRead::DAMAGED;
  const unsigned char *at = bytes;
  take_pointer(&at, tick);
  return MrbDemoRead::TICK;
}

MrbDemoRead read_event(ALLEGRO_FILE *file, int version, MRB_DEMO_EVENT *event) {
  // The 12 bytes are the kind (1), key code (2), character (4), modifiers (4) and repeat (1).
  unsigned char bytes[MRB_DEMO_EVENT_SIZE];
  if (!read_exactly(file, bytes, sizeof bytes)) return MrbDemoRead::DAMAGED;
  const unsigned char *at = bytes;
  event->kind = static_cast<uint8_t>(take(&at, 1));
  event->keycode = static_cast<uint16_t>(take(&at, 2));
  event->unichar = static_cast<int32_t>(take(&at, 4));
  event->modifiers = take(&at, 4);
  event->repeat = take(&at, 1) != 0;
  return valid_event(*event, version) ? MrbDemoRead::TICK : MrbDemoRead::DAMAGED;
}

MrbDemoRead read_tick(ALLEGRO_FILE *file, int version, MRB_DEMO_TICK *tick) {
  // After the marker, 10 bytes remain: touch (1), pointer (4), motion (4) and the event count (1).
  unsigned char bytes[MRB_DEMO_TICK_SIZE - 1];
  if (!read_exactly(file, bytes, sizeof bytes)) return MrbDemoRead::DAMAGED;
  const unsigned char *at = bytes;
  take_pointer(&at, tick);
  tick->has_motion = true;
  tick->dx = take_16(&at);
  tick->dy = take_16(&at);
  tick->events = *at++;
  // A count over the limit is rejected before any event is read, so tick->event is never overrun.
  if (tick->events > MRB_DEMO_MAX_EVENTS) return MrbDemoRead::DAMAGED;
  for (int i = 0; i < tick->events; i++) {
    // A single bad event damages the whole tick, which is then left only partly filled.
    if (read_event(file, version, &tick->event[i]) != MrbDemoRead::TICK) return MrbDemoRead::DAMAGED;
  }
  return MrbDemoRead::TICK;
}

}  // namespace

// ---------------------------------------------------------------- public functions

MRB_DEMO_TICK mrb_make_demo_tick(bool touch, float x, float y) {
  MRB_DEMO_TICK tick = {};
  tick.touch = touch;
  tick.x = to_16_bits(x);
  tick.y = to_16_bits(y);
  tick.has_motion = true;
  return tick;
}

// For example, 0.3 units gives 2.4 steps, stored as 2, and -0.3 gives -2.
int16_t mrb_demo_motion_steps(float units) { return to_16_bits(units * MRB_DEMO_MOTION_STEPS); }

bool mrb_add_demo_event(MRB_DEMO_TICK *tick, const MRB_DEMO_EVENT &event) {
  // A full tick drops the event and keeps the events it already holds.
  if (tick->events >= MRB_DEMO_MAX_EVENTS) return false;
  tick->event[tick->events++] = event;
  return true;
}

MRB_DEMO_EVENT mrb_make_demo_input_event(float move_x, float move_y, uint16_t flags) {
  MRB_DEMO_EVENT event = {};
  event.kind = MRB_DEMO_INPUT_STATE;
  // Flags outside MRB_DEMO_INPUT_ALL are dropped, so valid_event accepts the event when it is read
  // back.
  event.keycode = flags & MRB_DEMO_INPUT_ALL;
  event.unichar = static_cast<int32_t>(float_bits(move_x));
  event.modifiers = float_bits(move_y);
  return event;
}

float mrb_demo_input_x(const MRB_DEMO_EVENT &event) { return bits_float(static_cast<uint32_t>(event.unichar)); }

float mrb_demo_input_y(const MRB_DEMO_EVENT &event) { return bits_float(event.modifiers); }

bool mrb_write_demo_header(ALLEGRO_FILE *file, uint32_t seed) {
  if (!file) return false;
  unsigned char bytes[MRB_DEMO_HEADER_SIZE];
  // Only the 8 signature characters are copied, not the terminating zero, so the header is 14
  // bytes.
  std::memcpy(bytes, MRB_DEMO_SIGNATURE, MRB_DEMO_SIGNATURE_SIZE);
  unsigned char *at = bytes + MRB_DEMO_SIGNATURE_SIZE;
  put(&at, MRB_DEMO_VERSION, 2);
  put(&at, seed, MRB_DEMO_SEED_SIZE);
  return al_fwrite(file, bytes, sizeof bytes) == sizeof bytes;
}

MrbDemoOpen mrb_read_demo_header(ALLEGRO_FILE *file, MRB_DEMO_HEADER *header) {
  unsigned char bytes[MRB_DEMO_HEADER_SIZE];
  if (!file) return MrbDemoOpen::NOT_A_DEMO;
  size_t got = al_fread(file, bytes, sizeof bytes);
  const unsigned char *at = bytes;
  // Only a full 14-byte read whose signature matches is taken as a header.
  if (got == sizeof bytes && std::memcmp(bytes, MRB_DEMO_SIGNATURE, MRB_DEMO_SIGNATURE_SIZE) == 0) {
    at += MRB_DEMO_SIGNATURE_SIZE;
    header->version = static_cast<int>(take(&at, 2));
    header->seed = take(&at, MRB_DEMO_SEED_SIZE);
    // Version 0 is reserved for files without a header, so a header that claims it is refused.
    if (header->version < 1) return MrbDemoOpen::NOT_A_DEMO;
    return header->version > MRB_DEMO_VERSION ? MrbDemoOpen::TOO_NEW : MrbDemoOpen::OK;
  }
  // Without a header the seed comes first and the ticks right after it.
  if (got < MRB_DEMO_SEED_SIZE || !al_fseek(file, MRB_DEMO_SEED_SIZE, ALLEGRO_SEEK_SET)) return MrbDemoOpen::NOT_A_DEMO;
  header->version = 0;
  // The seed is the first 4 bytes, already in the buffer; the seek above has put the file at the
  // first tick.
  header->seed = take(&at, MRB_DEMO_SEED_SIZE);
  return MrbDemoOpen::OK;
}

bool mrb_write_demo_tick(ALLEGRO_FILE *file, const MRB_DEMO_TICK &tick) {
  if (!file || tick.events > MRB_DEMO_MAX_EVENTS) return false;
  // At most 11 + 32 × 12 = 395 bytes, which the check on `events` above keeps within.
  unsigned char bytes[MRB_DEMO_TICK_SIZE + MRB_DEMO_MAX_EVENTS * MRB_DEMO_EVENT_SIZE];
  unsigned char *at = bytes;
  put(&at, MRB_DEMO_TICK_MARKER, 1);
  put(&at, tick.touch ? 1 : 0, 1);
  for (int16_t value : {tick.x, tick.y, tick.dx, tick.dy}) put(&at, static_cast<uint16_t>(value), 2);
  put(&at, tick.events, 1);
  for (int i = 0; i < tick.events; i++) {
    const MRB_DEMO_EVENT &event = tick.event[i];
    put(&at, event.kind, 1);
    put(&at, event.keycode, 2);
    put(&at, static_cast<uint32_t>(event.unichar), 4);
    put(&at, event.modifiers, 4);
    put(&at, event.repeat ? 1 : 0, 1);
  }
  auto size = static_cast<size_t>(at - bytes);
  return al_fwrite(file, bytes, size) == size;
}

// al_fputc returns EOF when it fails, which gives false here.
bool mrb_write_demo_end(ALLEGRO_FILE *file) { return file && al_fputc(file, MRB_DEMO_END_MARKER) != EOF; }

MrbDemoRead mrb_read_demo_tick(ALLEGRO_FILE *file, int version, MRB_DEMO_TICK *tick) {
  if (!file) return MrbDemoRead::DAMAGED;
  // At the end of the file al_fgetc gives EOF, which matches neither marker, so a demo without its
  // end marker reads as DAMAGED.
  int marker = al_fgetc(file);
  if (marker == MRB_DEMO_END_MARKER) return MrbDemoRead::END;
  if (marker != MRB_DEMO_TICK_MARKER) return MrbDemoRead::DAMAGED;
  *tick = {};
  return version == 0 ? read_old_tick(file, tick) : read_tick(file, version, tick);
}
