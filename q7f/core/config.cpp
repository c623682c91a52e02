// Reading configuration values by one set of rules. Depends on Allegro's
// configuration objects only.
#include "q7f/core/config.h"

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
  // A null config or key yields null, which each parser below refuses, so the getters return their
  // fallback.
  return config && key ? al_get_config_value(config, section, key) : nullptr;
}

}  // namespace

bool q7f_parse_int(const char *text, int *value) {
  if (!text || !value) return false;
  char *end = nullptr;
  // strtol sets errno only on failure, so a stale ERANGE from an earlier call would refuse a good
  // number.
  errno = 0;
  long number = std::strtol(text, &end, 10);
  // The int range check matters where long is wider than int: "3000000000" then parses but is
  // refused. Trailing spaces pass ("12 "), other trailing text fails ("12x").
  if (end == text || errno == ERANGE || number < INT_MIN || number > INT_MAX || !only_spaces(end)) return false;
  *value = static_cast<int>(number);
  return true;
}

bool q7f_parse_float(const char *text, float *value) {
  if (!text || !value) return false;
  char *end = nullptr;
  float number = std::strtof(text, &end);
  // Refuses "inf", "nan" and overflow, which strtof returns as infinity.
  if (end == text || !std::isfinite(number) || !only_spaces(end)) return false;
  *value = number;
  return true;
}

bool q7f_text_is_bool(const char *text, bool value) {
  // Case is ignored; text such as "yes" or "1" matches neither value, so asking for true and for
  // false can both answer false.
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

ALLEGRO_CONFIG *q7f_load_config_f(ALLEGRO_FILE *file, int64_t limit) {
  if (!file) return nullptr;
  std::string text;
  char chunk[4096];
  for (size_t n; (n = al_fread(file, chunk, sizeof chunk)) > 0;) {
    text.append(chunk, n);
    // A negative limit means no limit. The check runs after each chunk, so at most one chunk past
    // the limit is read before giving up.
    if (limit >= 0 && text.size() > static_cast<uint64_t>(limit)) return nullptr;
  }
  // Repair happens before parsing, so Allegro only ever sees valid UTF-8.
  q7f_repair_utf8(&text);
  // Allegro cannot open a memory file of no bytes; an empty file has no keys.
  if (text.empty()) return al_create_config();
  ALLEGRO_FILE *memory = al_open_memfile(text.data(), static_cast<int64_t>(text.size()), "rb");
  if (!memory) return nullptr;
  ALLEGRO_CONFIG *config = al_load_config_file_f(memory);
  al_fclose(memory);
  return config;
}

ALLEGRO_CONFIG *q7f_load_config_file(const char *path) {
  ALLEGRO_FILE *file = path ? al_fopen(path, "rb") : nullptr;
  if (!file) return nullptr;
  // Loading never closes the file passed in; closing it stays with whoever opened it.
  ALLEGRO_CONFIG *config = q7f_load_config_f(file, -1);
  al_fclose(file);
  return config;
}

ALLEGRO_CONFIG *q7f_load_sidecar_config(const char *path) {
  ALLEGRO_FILE *file = path ? al_fopen(path, "rb") : nullptr;
  if (!file) return nullptr;
  ALLEGRO_CONFIG *config = q7f_load_config_f(file, Q7F_MAX_SIDECAR_SIZE);
  al_fclose(file);
  return config;
}

void q7f_repair_utf8(std::string *text) {
  auto &t = *text;
  const size_t size = t.size();
  auto byte = [&](size_t i) { return static_cast<unsigned char>(t[i]); };
  auto continuation = [&](size_t i) { return i < size && (byte(i) & 0xC0) == 0x80; };
  for (size_t i = 0; i < size;) {
    const unsigned char lead = byte(i);
    // Lead byte 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3, 11110xxx gives 4; a stray
    // continuation byte or 0xF8 and above gives 0.
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    bool valid = length > 0;
    for (size_t k = 1; valid && k < length; k++) valid = continuation(i + k);
    if (valid && length > 1) {
      // The code point, to refuse overlong forms, surrogates and values
      // past U+10FFFF.
      uint32_t code = lead & (0x7F >> length);
      // The mask keeps the lead's payload bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
      for (size_t k = 1; k < length; k++) code = (code << 6) | (byte(i + k) & 0x3F);
      const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
      // Overlong C0 80 decodes to 0, below 0x80, so it is refused.
      valid = code >= smallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    }
    if (!valid) {
      // Only the lead byte is replaced, so the size never changes; its orphaned continuation bytes
      // then each become '?' as well.
      t[i] = '?';
      length = 1;
    }
    i += length;
  }
}
