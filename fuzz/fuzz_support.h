// What every harness shares: the framework started once without a display
// in a private scratch folder, files made from the fuzzer's bytes, and the
// check that a save read back and saved again gives the same bytes.
#pragma once

#include <allegro5/allegro.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace marblo_fuzz {

// Starts the framework (no display, HOME in the scratch folder) the first
// time it is called; aborts when it cannot.
void start();
// The scratch folder, ending in "/".
const std::string &scratch();
// Writes the bytes to the named file in the scratch folder; its full name.
std::string write_file(const char *name, const uint8_t *data, size_t size);
// A memory file reading a copy of the bytes; the copy lives in *keep.
ALLEGRO_FILE *open_bytes(const uint8_t *data, size_t size, std::string *keep);
// The bytes a save writes into a memory file of up to capacity bytes, or an
// empty text when the save fails or does not fit.
std::string saved_bytes(size_t capacity, const std::function<bool(ALLEGRO_FILE *)> &save);
// Aborts, so that libFuzzer keeps the input, when a saved form read back and
// saved again is not the same bytes.
void require_same(const std::string &first, const std::string &second, const char *what);

}  // namespace marblo_fuzz
