// Controller bindings as "settings.ini" holds them: read from every section
// of the file, named for display, and written and read back. The values
// are written as "%f", which keeps six decimals; so it is the second save
// that must equal the first.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "q7f/core/config.h"
#include "q7f/input/controller.h"

namespace {

// The bindings read back from a fresh configuration holding what was written.
bool rewrite(Q7F_CONTROLLER *from, Q7F_CONTROLLER *to) {
  ALLEGRO_CONFIG *config = al_create_config();
  if (!config) return false;
  bool written = q7f_write_controller_config(config, "Controller", from);
  if (written) q7f_read_controller_config(config, "Controller", to);
  al_destroy_config(config);
  return written;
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
  ALLEGRO_CONFIG_SECTION *iterator = nullptr;
  int sections = 0;
  for (const char *section = al_get_first_config_section(config, &iterator); section && sections < 4;
       section = al_get_next_config_section(&iterator), sections++) {
    Q7F_CONTROLLER *read = q7f_create_controller(Q7F_CONTROLLER_MAX_BINDINGS);
    Q7F_CONTROLLER *once = q7f_create_controller(Q7F_CONTROLLER_MAX_BINDINGS);
    Q7F_CONTROLLER *twice = q7f_create_controller(Q7F_CONTROLLER_MAX_BINDINGS);
    if (!read || !once || !twice) __builtin_trap();
    q7f_read_controller_config(config, section, read);
    for (int i = -1; i <= Q7F_CONTROLLER_MAX_BINDINGS; i++) {
      q7f_get_controller_name(read, i);
      q7f_get_controller_binding_name(read, i);
    }
    q7f_find_controller_device_name(read);
    q7f_read_controller(read);
    q7f_update_controller(read);
    if (rewrite(read, once) && rewrite(once, twice) &&
        std::memcmp(once->binding, twice->binding, sizeof once->binding) != 0) {
      __builtin_trap();
    }
    q7f_destroy_controller(read);
    q7f_destroy_controller(once);
    q7f_destroy_controller(twice);
  }
  al_destroy_config(config);
  return 0;
}
