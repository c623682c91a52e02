// Owners for the library's handles, so that every early return closes what
// was opened: files and configurations.
#pragma once

#include <allegro5/allegro.h>

#include <memory>

struct Q7fFileCloser {
  void operator()(ALLEGRO_FILE *file) const { al_fclose(file); }
};
using Q7fFilePtr = std::unique_ptr<ALLEGRO_FILE, Q7fFileCloser>;

struct Q7fConfigDeleter {
  void operator()(ALLEGRO_CONFIG *config) const { al_destroy_config(config); }
};
using Q7fConfigPtr = std::unique_ptr<ALLEGRO_CONFIG, Q7fConfigDeleter>;
