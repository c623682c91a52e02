// Configuration files as the framework reads them (q7f_load_config_f):
// every value of every section looked up by its own name and read through
// the framework's number and boolean rules, and the file saved and read back. Values are not compared after the round trip: a key
// or value holding a line break or "=" cannot survive Allegro's own format.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "q7f/core/config.h"

namespace {

// Every section and key, with each value read by every rule.
std::string read_everything(const ALLEGRO_CONFIG *config) {
  std::string seen;
  ALLEGRO_CONFIG_SECTION *section_iterator = nullptr;
  for (const char *section = al_get_first_config_section(config, &section_iterator); section;
       section = al_get_next_config_section(&section_iterator)) {
    ALLEGRO_CONFIG_ENTRY *entry_iterator = nullptr;
    for (const char *key = al_get_first_config_entry(config, section, &entry_iterator); key;
         key = al_get_next_config_entry(&entry_iterator)) {
      const char *value = al_get_config_value(config, section, key);
      int whole = q7f_get_config_int(config, section, key, -1);
      float number = q7f_get_config_float(config, section, key, -1.0f);
      bool yes = q7f_config_is(config, section, key, true);
      bool no = q7f_config_is(config, section, key, false);
      if (yes && no) __builtin_trap();
      seen += std::string(section) + '\n' + key + '\n' + (value ? value : "(null)") + '\n' +
              std::to_string(whole) + ' ' + std::to_string(number) + ' ' + (yes ? 'y' : no ? 'n' : '-') + '\n';
    }
  }
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  marblo_fuzz::start();
  std::string bytes;
  ALLEGRO_FILE *file = marblo_fuzz::open_bytes(data, size, &bytes);
  if (!file) return 0;
  ALLEGRO_CONFIG *config = q7f_load_config_f(file, -1);
  al_fclose(file);
  if (!config) return 0;
  read_everything(config);
  std::string saved = marblo_fuzz::saved_bytes(8 * size + 4096, [&](ALLEGRO_FILE *out) {
    return al_save_config_file_f(out, config);
  });
  al_destroy_config(config);
  if (saved.empty()) return 0;
  file = marblo_fuzz::open_bytes(reinterpret_cast<const uint8_t *>(saved.data()), saved.size(), &bytes);
  ALLEGRO_CONFIG *again = file ? q7f_load_config_f(file, -1) : nullptr;
  if (file) al_fclose(file);
  if (again) {
    read_everything(again);
    al_destroy_config(again);
  }
  return 0;
}
