// Helpers for tests of the framework's binary file formats: files made in
// memory, byte-exact save and reload, and hostile variants of a good file
// (cut short, bytes overwritten, random noise) for the loaders to refuse.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace q7f_test {

using Bytes = std::string;
using SaveProc = std::function<bool(ALLEGRO_FILE *)>;

// What a save procedure writes, through a real file; empty when it failed.
Bytes saved_bytes(const SaveProc &save);
// A read-only stream over the bytes (which must outlive it), with a size.
ALLEGRO_FILE *open_bytes(const Bytes &bytes);
// A stream that refuses every write, for the failed-write paths of savers.
ALLEGRO_FILE *open_full_file();

// Little-endian pieces of hand-made files.
Bytes le16(int value);
Bytes le32(int32_t value);
// A text float as the formats store it: a length byte and the text.
Bytes text_float(const std::string &text);
// A 16-byte header: the text, zero padding and the version byte at 15.
Bytes header(const std::string &text, int version = 0);

// Variants of a good file: every cut-short length in steps, a few hundred
// with random bytes overwritten, and random noise after the good header.
std::vector<Bytes> hostile_variants(const Bytes &good, uint32_t seed);

}  // namespace q7f_test
