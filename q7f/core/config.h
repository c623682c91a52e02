// The one way every part of the program reads values from its configuration
// files and sidecars: a boolean is "true" or "false" in any case, a number is
// a whole decimal (or floating) number that is finite, and anything else is
// junk that gives the caller's default.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>
#include <string>

// True when the text is a whole number that fits an int (spaces around it
// allowed); *value is left alone otherwise.
bool q7f_parse_int(const char *text, int *value);
// The same for a finite float.
bool q7f_parse_float(const char *text, float *value);
// True when the text is "true" (value true) or "false" (value false), in any
// case.
bool q7f_text_is_bool(const char *text, bool value);

// The key's value read by the rules above, or the fallback when the key is
// missing or holds junk. A null configuration has no keys.
int q7f_get_config_int(const ALLEGRO_CONFIG *config, const char *section, const char *key, int fallback);
float q7f_get_config_float(const ALLEGRO_CONFIG *config, const char *section, const char *key, float fallback);
// True when the key holds that boolean; a missing key or junk holds neither.
bool q7f_config_is(const ALLEGRO_CONFIG *config, const char *section, const char *key, bool value);

// Reads a configuration file (at most limit bytes; any size when limit is
// negative) through Allegro's reader. Every byte that is not part of valid
// UTF-8 becomes "?" first: Allegro 5.2.8 never finishes comparing two equal
// names that hold an invalid sequence, so a damaged file with a name twice
// would hang whoever reads it. Null when the file holds more than the limit.
ALLEGRO_CONFIG *q7f_load_config_f(ALLEGRO_FILE *file, int64_t limit);
// The same for a file by name, through the current file interface; null
// when it is missing or unreadable.
ALLEGRO_CONFIG *q7f_load_config_file(const char *path);
// Replaces each byte that does not belong to a valid UTF-8 sequence (as
// RFC 3629 defines it) with "?".
void q7f_repair_utf8(std::string *text);

// Sidecars and font definitions are a few lines each. Allegro's reader takes
// time that grows with the square of the number of keys, so a file larger
// than this is refused as damaged rather than read for minutes.
inline constexpr int64_t Q7F_MAX_SIDECAR_SIZE = 64 * 1024;
// Reads a sidecar or definition file through the current file interface;
// null when it is missing, unreadable or larger than Q7F_MAX_SIDECAR_SIZE.
ALLEGRO_CONFIG *q7f_load_sidecar_config(const char *path);
