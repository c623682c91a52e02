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
// Removes the scratch folder and everything in it, when there is one.
void remove_scratch();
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

// The room a save of a file of `size` bytes may need: counts are bounded by
// the file's size, and images saved again as PNG may grow.
inline size_t save_room(size_t size, bool images) { return images ? 16 * size + 65536 : 4 * size + 4096; }

// Loads a record from the bytes; when one loads and `stable` holds for it,
// saves it, reads the save back and saves again, and aborts unless both
// saves are the same bytes. `load` takes a memory file, `save` the record
// and a memory file, `destroy` the record.
template <typename Load, typename Save, typename Destroy, typename Stable>
void check_round_trip(const uint8_t *data, size_t size, const char *what, size_t capacity, Load load, Save save,
                      Destroy destroy, Stable stable) {
  std::string bytes;
  ALLEGRO_FILE *file = open_bytes(data, size, &bytes);
  if (!file) return;
  auto *loaded = load(file);
  al_fclose(file);
  if (!loaded) return;
  const bool comparable = stable(loaded);
  std::string first = saved_bytes(capacity, [&](ALLEGRO_FILE *out) { return save(loaded, out); });
  destroy(loaded);
  if (first.empty() || !comparable) return;
  file = open_bytes(reinterpret_cast<const uint8_t *>(first.data()), first.size(), &bytes);
  if (!file) return;
  auto *again = load(file);
  al_fclose(file);
  if (!again) require_same(first, "", what);
  std::string second = saved_bytes(capacity, [&](ALLEGRO_FILE *out) { return save(again, out); });
  destroy(again);
  require_same(first, second, what);
}

template <typename Load, typename Save, typename Destroy>
void check_round_trip(const uint8_t *data, size_t size, const char *what, size_t capacity, Load load, Save save,
                      Destroy destroy) {
  check_round_trip(data, size, what, capacity, load, save, destroy, [](const auto *) { return true; });
}

}  // namespace marblo_fuzz
