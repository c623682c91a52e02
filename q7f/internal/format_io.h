// Checked reading and writing for the framework's binary file formats
// (vector objects, tilesets, tilemaps, collision maps): 16-byte headers,
// little-endian integers and text floats. A failure anywhere sticks, so a
// loader reads a whole record and tests once; a reader also knows how many
// bytes are left, so counts from a file can be bounded by what the file can
// hold before anything is allocated for them.
#pragma once

#include <allegro5/allegro.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace q7f_format {

inline constexpr int HEADER_SIZE = 16;

class Reader {
 public:
  explicit Reader(ALLEGRO_FILE *file) : file_(file), ok_(file != nullptr) {}
  bool ok() const { return ok_; }
  void fail() { ok_ = false; }

  // Reads the 16 header bytes; the text is what comes before the first zero
  // byte, or all 16 bytes when there is none. Bytes missing at the end of the
  // file read as zero and make the reader fail.
  std::string header(int *version = nullptr);
  int u8();
  int16_t i16();
  int32_t i32();
  // A length byte and that many characters of a number; anything that is not
  // a finite number fails.
  float text_float();
  bool bytes(void *buffer, size_t size);
  // Bytes left in the file; a large number when the file cannot tell.
  int64_t remaining() const;

 private:
  ALLEGRO_FILE *file_;
  bool ok_;
};

class Writer {
 public:
  explicit Writer(ALLEGRO_FILE *file) : file_(file), ok_(file != nullptr) {}
  bool ok() const { return ok_; }

  // The magic text, zero padding and the version byte at offset 15 (or, with
  // version < 0, zero padding up to 16 bytes).
  void header(const char *magic, int version);
  void u8(int value);
  void i16(int value);
  void i32(int32_t value);
  // A non-finite number has no text that reads back, so writing one fails.
  void text_float(float value);
  void bytes(const void *buffer, size_t size);
  // Pushes buffered bytes out, so that a full disk shows here; the result
  // of the whole save.
  bool finish();

 private:
  ALLEGRO_FILE *file_;
  bool ok_;
};

}  // namespace q7f_format
