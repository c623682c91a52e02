// Files in memory and hostile variants for file-format tests.
#include "support/format_files.h"

#include <allegro5/allegro_memfile.h>

#include <algorithm>
#include <random>

#include "support/framework.h"

namespace q7f_test {

namespace {

// The length that header() pads or cuts its text to.
constexpr int HEADER_SIZE = 16;
constexpr int OVERWRITTEN_VARIANTS = 300;
constexpr int NOISE_VARIANTS = 50;
constexpr int MAX_NOISE = 512;
constexpr int MAX_CUTS = 200;

}  // namespace

// The close result is checked because buffered writes can fail only at flush. The file is closed
// before saved is tested, so it is closed on every path, and any failure gives empty bytes.
Bytes saved_bytes(const SaveProc &save) {
  TempDir dir;
  std::string path = dir.file("saved");
  ALLEGRO_FILE *file = al_fopen(path.c_str(), "wb");
  if (!file) return {};
  bool saved = save(file);
  if (!al_fclose(file) || !saved) return {};
  return read_file(path);
}

ALLEGRO_FILE *open_bytes(const Bytes &bytes) {
  // A memory file cannot be empty.
  if (bytes.empty()) return al_fopen("/dev/null", "rb");
  // al_open_memfile takes a non-const pointer; the "r" mode means nothing is written through it.
  return al_open_memfile(const_cast<char *>(bytes.data()), static_cast<int64_t>(bytes.size()), "r");
}

ALLEGRO_FILE *open_full_file() { return al_fopen("/dev/full", "wb"); }

Bytes le16(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

Bytes le32(int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
          static_cast<char>((v >> 24) & 0xFF)};
}

Bytes text_float(const std::string &text) { return static_cast<char>(text.size()) + text; }

Bytes header(const std::string &text, int version) {
  Bytes bytes = text.substr(0, HEADER_SIZE);
  bytes.resize(HEADER_SIZE, '\0');
  // The version byte is set only when the text leaves room. For example, "ABC" with version 3
  // gives "ABC", eleven zeros, then 0x03. A text of 16 or more characters fills all 16 bytes, and
  // the version is dropped.
  if (text.size() < HEADER_SIZE) bytes[HEADER_SIZE - 1] = static_cast<char>(version);
  return bytes;
}

std::vector<Bytes> hostile_variants(const Bytes &good, uint32_t seed) {
  std::vector<Bytes> variants;
  // Cuts step through prefixes, never the full file. A 1000-byte file gives step 5 and 200
  // prefixes of length 0, 5, ..., 995; an empty file gives none.
  size_t step = std::max<size_t>(1, good.size() / MAX_CUTS);
  for (size_t length = 0; length < good.size(); length += step) variants.push_back(good.substr(0, length));
  // One seeded generator feeds both random groups, so a seed always yields the same list.
  std::mt19937 random(seed);
  for (int i = 0; i < OVERWRITTEN_VARIANTS && !good.empty(); i++) {
    Bytes variant = good;
    int changes = 1 + static_cast<int>(random() % 4);
    // Positions can repeat, and a random byte can equal the old one, so a variant may match the
    // good file.
    for (int c = 0; c < changes; c++) variant[random() % variant.size()] = static_cast<char>(random());
    variants.push_back(variant);
  }
  for (int i = 0; i < NOISE_VARIANTS; i++) {
    // Noise keeps the first 16 bytes (or all of a shorter file) and appends 0 to 511 random bytes.
    // These variants are made even for an empty good file.
    Bytes variant = good.substr(0, std::min<size_t>(good.size(), HEADER_SIZE));
    int noise = static_cast<int>(random() % MAX_NOISE);
    for (int n = 0; n < noise; n++) variant.push_back(static_cast<char>(random()));
    variants.push_back(variant);
  }
  return variants;
}

}  // namespace q7f_test
