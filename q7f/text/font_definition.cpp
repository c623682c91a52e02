// Font definition files: a glyph sheet's source font, outline, outline
// colour, size multiplier and scale, read from an ini file's section (named
// after "#" in the path) or its "Font" section. The sheet comes from the
// cache folder when it holds one made from the same files at the same size,
// and is saved there when it had to be generated.
#include <allegro5/allegro_color.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "q7f/core/cache.h"
#include "q7f/core/config.h"
#include "q7f/internal/font.h"

// ---------------------------------------------------------------- internal functions

namespace {

constexpr const char *FALLBACK_SECTION = "Font";
// Part of every cached sheet's key: raised whenever the generator draws a
// sheet differently, so that no sheet drawn the old way is used again.
constexpr std::uint32_t GENERATOR_VERSION = 1;
// Definitions and source fonts larger than this are generated every time.
constexpr std::size_t MAX_KEYED_FILE = 32u << 20;

// A positive, finite float from the text, or the fallback.
float positive_float(const char *text, float fallback) {
  float value = 0.0f;
  return q7f_parse_float(text, &value) && value > 0.0f ? value : fallback;
}

// A non-negative, finite float from the text, or 0.
float non_negative_float(const char *text) {
  float value = 0.0f;
  return q7f_parse_float(text, &value) && value >= 0.0f ? value : 0.0f;
}

ALLEGRO_COLOR html_color(const char *text, ALLEGRO_COLOR fallback) {
  float r, g, b;
  if (!text || !al_color_html_to_rgb(text, &r, &g, &b)) return fallback;
  return al_color_html(text);
}

// Reads keys from the section a definition path names, then from "Font".
struct Definition {
  ALLEGRO_CONFIG *config = nullptr;
  std::string section;  // empty: the file's global section
  const char *get(const char *key) const {
    const char *value = al_get_config_value(config, section.empty() ? nullptr : section.c_str(), key);
    return value ? value : al_get_config_value(config, FALLBACK_SECTION, key);
  }
};

// The section a definition path names after "#", up to a further "#".
std::string definition_section(const char *path) {
  std::string text(path);
  size_t hash = text.find('#');
  if (hash == std::string::npos) return {};
  std::string rest = text.substr(hash + 1);
  return rest.substr(0, rest.find('#'));
}

// The source font's path: the definition file's path with its file name
// replaced; empty when it cannot be made.
std::string source_path(const std::string &definition, const char *filename) {
  ALLEGRO_PATH *path = al_create_path(definition.c_str());
  if (!path) return {};
  al_set_path_filename(path, filename);
  std::string result = al_path_cstr(path, '/');
  al_destroy_path(path);
  return result;
}

// Where a definition's sheet at a size is cached: a name from the
// definition's full path, section and the size, so that each font has one
// file that a changed font replaces.
std::string cache_name(const std::string &file, const std::string &section, int size) {
  char *full = realpath(file.c_str(), nullptr);
  std::string where = full ? full : file;
  std::free(full);
  where += "#" + section + "#" + std::to_string(size);
  char name[64];
  std::snprintf(name, sizeof name, "glyphs-%016llx", static_cast<unsigned long long>(q7f_hash_bytes(where.data(), where.size())));
  return name;
}

// What the sheet is made from: the generator's drawing, the definition's
// bytes and section, the source font's bytes and the size. Zero when a file
// cannot be read, and then nothing is cached.
std::uint64_t cache_key(const std::string &file, const std::string &section, const std::string &source, int size) {
  std::vector<unsigned char> definition, font;
  if (!q7f_read_file_bytes(file.c_str(), MAX_KEYED_FILE, &definition) ||
      !q7f_read_file_bytes(source.c_str(), MAX_KEYED_FILE, &font)) {
    return 0;
  }
  std::uint64_t key = q7f_hash_bytes(&GENERATOR_VERSION, sizeof GENERATOR_VERSION);
  key = q7f_hash_bytes(definition.data(), definition.size(), key);
  key = q7f_hash_bytes(section.data(), section.size(), key);
  key = q7f_hash_bytes(font.data(), font.size(), key);
  return q7f_hash_bytes(&size, sizeof size, key);
}

Q7F_GENERATED_FONT *generate_from_definition(const Definition &d, const std::string &file, int size) {
  const char *filename = d.get("filename");
  if (!filename || !*filename) return nullptr;
  std::string source = source_path(file, filename);
  if (source.empty()) return nullptr;
  const float outline = non_negative_float(d.get("outline"));
  const ALLEGRO_COLOR color = html_color(d.get("outline_color"), al_map_rgb(0, 0, 0));
  const float multiplier = positive_float(d.get("size_multiplier"), 1.0f);
  const std::string name = cache_name(file, d.section, size);
  const std::uint64_t key = cache_key(file, d.section, source, size);
  Q7F_GENERATED_FONT *data =
      key ? _q7f_load_cached_font(name.c_str(), key, source.c_str(), size, multiplier, outline) : nullptr;
  if (!data) {
    data = generate_font(source.c_str(), size, multiplier, outline, color);
    if (data && key) _q7f_save_cached_font(name.c_str(), key, data);
  }
  if (data) data->scale = positive_float(d.get("scale"), data->scale);
  return data;
}

}  // namespace

// ---------------------------------------------------------------- public functions

std::string _q7f_font_definition_file(const char *path) {
  std::string text(path);
  return text.substr(0, text.find('#'));
}

Q7F_GENERATED_FONT *_q7f_load_font_definition(const char *path, int size) {
  if (!path) return nullptr;
  const std::string file = _q7f_font_definition_file(path);
  Definition definition{q7f_load_sidecar_config(file.c_str()), definition_section(path)};
  if (!definition.config) return nullptr;
  Q7F_GENERATED_FONT *data = generate_from_definition(definition, file, size);
  al_destroy_config(definition.config);
  return data;
}
