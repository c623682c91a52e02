// Shared set-up of the text and font benchmarks: a private HOME (so that no
// user's settings are touched), the framework started on the display, and a
// temporary folder holding the source TrueType font for definition files.
#pragma once

#include <allegro5/allegro.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "q7f/q7f.h"

namespace font_bench {

// Debian's fonts-dotgothic16 (OFL-1.1), installed by scripts/setup.sh.
inline constexpr const char *SOURCE_TTF = "/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf";

struct Setup {
  std::string folder;
  bool ok = false;
  Setup() {
    char name[] = "/tmp/marblo-bench.XXXXXX";
    if (!mkdtemp(name)) return;
    folder = name;
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    std::error_code error;
    std::filesystem::create_symlink(SOURCE_TTF, folder + "/dot.ttf", error);
    ok = !error && q7f_initialize("Marblo font bench", 540, 520, 60.0, nullptr, nullptr,
                                  Q7F_USE_KEYBOARD | Q7F_USE_MOUSE | Q7F_FORCE_ASPECT, nullptr);
  }
  ~Setup() {
    q7f_finish();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  Setup(const Setup &) = delete;
  Setup &operator=(const Setup &) = delete;
};

inline Setup &setup() {
  static Setup instance;
  return instance;
}

// Writes a definition file for the source font in the bench folder.
inline std::string write_definition(const std::string &name, float outline, int multiplier) {
  const std::string path = setup().folder + "/" + name;
  ALLEGRO_CONFIG *config = al_create_config();
  al_set_config_value(config, nullptr, "filename", "dot.ttf");
  al_set_config_value(config, nullptr, "outline", std::to_string(outline).c_str());
  al_set_config_value(config, nullptr, "size_multiplier", std::to_string(multiplier).c_str());
  al_save_config_file(path.c_str(), config);
  al_destroy_config(config);
  return path;
}

}  // namespace font_bench
