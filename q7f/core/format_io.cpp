// Checked reading and writing shared by the framework's binary file formats.
// Builds on the library's file streams only.
#include "q7f/internal/format_io.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace q7f_format {

namespace {

// One length byte counts the characters of a text float.
constexpr int MAX_FLOAT_TEXT = 255;
// What remaining() answers when the stream cannot tell its size or position: the largest value, so
// it limits nothing.
constexpr int64_t UNKNOWN_REMAINING = INT64_MAX;

}  // namespace

// The last byte is the version, read signed; the magic ends at the first zero byte. Once ok_ is
// clear nothing is read, giving an empty magic and version 0.
std::string Reader::header(int *version) {
  char bytes_read[HEADER_SIZE] = {};
  if (!ok_ || al_fread(file_, bytes_read, HEADER_SIZE) != HEADER_SIZE) ok_ = false;
  if (version) *version = static_cast<signed char>(bytes_read[HEADER_SIZE - 1]);
  return std::string(bytes_read, strnlen(bytes_read, HEADER_SIZE));
}

int Reader::u8() {
  if (!ok_) return 0;
  int c = al_fgetc(file_);
  if (c == EOF) {
    ok_ = false;
    return 0;
  }
  return c;
}

// Little-endian: bytes 34 12 give 0x1234. On failure b stays zeroed, so the result is 0.
int16_t Reader::i16() {
  unsigned char b[2] = {};
  bytes(b, sizeof b);
  return static_cast<int16_t>(b[0] | b[1] << 8);
}

int32_t Reader::i32() {
  unsigned char b[4] = {};
  bytes(b, sizeof b);
  // The top byte is widened first: 0x80 or more shifted left 24 as an int would overflow.
  uint32_t value = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  return static_cast<int32_t>(value);
}

// After a failed u8 the length is 0 but bytes() refuses, returning 0. The zeroed buffer ends even
// a 255-byte text; values beyond float range fail.
float Reader::text_float() {
  int length = u8();
  char text[MAX_FLOAT_TEXT + 1] = {};
  if (!bytes(text, static_cast<size_t>(length))) return 0.0f;
  double value = std::atof(text);
  if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) {
    ok_ = false;
    return 0.0f;
  }
  return static_cast<float>(value);
}

bool Reader::bytes(void *buffer, size_t size) {
  if (!ok_) return false;
  if (size > 0 && al_fread(file_, buffer, size) != size) ok_ = false;
  return ok_;
}

int64_t Reader::remaining() const {
  if (!file_) return 0;
  int64_t size = al_fsize(file_);
  int64_t position = al_ftell(file_);
  if (size < 0 || position < 0) return UNKNOWN_REMAINING;
  return size > position ? size - position : 0;
}

// The magic keeps at most HEADER_SIZE - 1 bytes, leaving the last for the version; a negative
// version leaves it zero.
void Writer::header(const char *magic, int version) {
  char bytes_out[HEADER_SIZE] = {};
  std::memcpy(bytes_out, magic, strnlen(magic, HEADER_SIZE - 1));
  if (version >= 0) bytes_out[HEADER_SIZE - 1] = static_cast<char>(version);
  bytes(bytes_out, HEADER_SIZE);
}

void Writer::u8(int value) {
  unsigned char b = static_cast<unsigned char>(value);
  bytes(&b, 1);
}

void Writer::i16(int value) {
  unsigned v = static_cast<unsigned>(value);
  unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
  bytes(b, sizeof b);
}

void Writer::i32(int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                        static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  bytes(b, sizeof b);
}

void Writer::text_float(float value) {
  char text[MAX_FLOAT_TEXT + 1];
  // For example 1.5 prints as "1.500000", written as length 8 and those eight bytes; infinity and
  // NaN fail.
  int length = std::isfinite(value) ? std::snprintf(text, sizeof text, "%f", static_cast<double>(value)) : -1;
  if (length < 0 || length > MAX_FLOAT_TEXT) {
    ok_ = false;
    return;
  }
  u8(length);
  bytes(text, static_cast<size_t>(length));
}

// Once ok_ is clear every later write is skipped, so finish() reports any failure of the whole
// sequence.
void Writer::bytes(const void *buffer, size_t size) {
  if (ok_ && size > 0 && al_fwrite(file_, buffer, size) != size) ok_ = false;
}

bool Writer::finish() {
  if (ok_ && (!al_fflush(file_) || al_ferror(file_))) ok_ = false;
  return ok_;
}

}  // namespace q7f_format
