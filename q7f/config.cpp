// Reading configuration values by one set of rules. Depends on Allegro's
// configuration objects only.
#include "q7f/config.h"

#include <allegro5/allegro_memfile.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <strings.h>

namespace {

// Nothing but spaces is left after a number.
bool only_spaces(const char *text) {
  while (*text && std::isspace(static_cast<unsigned char>(*text))) text++;
  return *text == '\0';
}

const char *value_of(const ALLEGRO_CONFIG *config, const char *section, const char *key) {
  return config && key ? al_get_config_value(config, section, key) : nullptr;
}

}  // namespace

bool q7f_parse_int(const char *text, int *value) {
  if (!text || !value) return false;
  char *end = nullptr;
  errno = 0;
  long number = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || number < INT_MIN || number > INT_MAX || !only_spaces(end)) return false;
  *value = static_cast<int>(number);
  return true;
}

bool q7f_parse_float(const char *text, float *value) {
  if (!text || !value) return false;
  char *end = nullptr;
  float number = std::strtof(text, &end);
  if (end == text || !std::isfinite(number) || !only_spaces(end)) return false;
  *value = number;
  return true;
}

bool q7f_text_is_bool(const char *text, bool value) {
  return text && strcasecmp(text, value ? "true" : "false") == 0;
}

int q7f_get_config_int(const ALLEGRO_CONFIG *config, const char *section, const char *key, int fallback) {
  int value = fallback;
  return q7f_parse_int(value_of(config, section, key), &value) ? value : fallback;
}

float q7f_get_config_float(const ALLEGRO_CONFIG *config, const char *section, const char *key, float fallback) {
  float value = fallback;
  return q7f_parse_float(value_of(config, section, key), &value) ? value : fallback;
}

bool q7f_config_is(const ALLEGRO_CONFIG *config, const char *section, const char *key, bool value) {
  return q7f_text_is_bool(value_of(config, section, key), value);
}

ALLEGRO_CONFIG *q7f_load_sidecar_config(const char *path) {
  ALLEGRO_FILE *file = path ? al_fopen(path, "rb") : nullptr;
  if (!file) return nullptr;
  // Read one byte past the limit to tell a file at the limit from a larger
  // one, whether or not the file interface knows sizes.
  std::string text(static_cast<size_t>(Q7F_MAX_SIDECAR_SIZE) + 1, '\0');
  size_t size = al_fread(file, text.data(), text.size());
  al_fclose(file);
  if (size > static_cast<size_t>(Q7F_MAX_SIDECAR_SIZE)) return nullptr;
  // Allegro cannot open a memory file of no bytes; an empty file has no keys.
  if (size == 0) return al_create_config();
  ALLEGRO_FILE *memory = al_open_memfile(text.data(), static_cast<int64_t>(size), "rb");
  if (!memory) return nullptr;
  ALLEGRO_CONFIG *config = al_load_config_file_f(memory);
  al_fclose(memory);
  return config;
}
