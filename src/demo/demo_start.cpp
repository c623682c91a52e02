// The start of a captured demo: a copy of everything a run of the demo can
// change, taken before the first run and put back before each later one.
// Depends on the framework's configurations, input state, menus, music and
// sounds, and on the instance record.
#include "src/demo/demo_start.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>

#include <array>
#include <memory>
#include <new>

#include "q7f/gui/gui.h"
#include "q7f/input/keyboard.h"
#include "q7f/input_state.h"
#include "q7f/audio/music.h"
#include "q7f/q7f.h"
#include "q7f/core/raii.h"
#include "q7f/audio/sound.h"
#include "src/game/bg_object.h"
#include "src/main.h"
#include "src/screens/menus.h"

// ---------------------------------------------------------------- constants and types

namespace {

using Config = Q7fConfigPtr;
using InputState = Q7fOwner<Q7F_INPUT_STATE, q7f_destroy_input_state>;

// Where a menu page stands; its elements never change during a demo.
struct MenuPosition {
  int offset_x, offset_y;
  float hover_y;
  int selected;
};

struct DemoStart {
  const APP_INSTANCE *owner = nullptr;
  std::unique_ptr<MRB_RUN_STATE> run;
  Config settings, user_data;
  std::array<MenuPosition, MRB_MENU_PAGES> menus = {};
  InputState input;
  uint32_t bg_rng = 0;
  bool quit = false;
};

}  // namespace

// ---------------------------------------------------------------- module state

namespace {

std::unique_ptr<DemoStart> kept;

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

// A configuration's own copy; null stays null.
Config copy_config(const ALLEGRO_CONFIG *config) {
  if (!config) return nullptr;
  Config empty(al_create_config());
  if (!empty) return nullptr;
  return Config(al_merge_config(config, empty.get()));
}

// Swaps a framework configuration for a copy of the kept one. The old one is
// destroyed: nothing holds on to its entries.
void put_back_config(ALLEGRO_CONFIG **config, const Config &from) {
  if (!from) return;
  Config copy = copy_config(from.get());
  if (!copy) return;
  al_destroy_config(*config);
  *config = copy.release();
}

// Sounds of the run before are cut off and the title music starts again
// from its beginning, as it did when the program started.
void restart_sound(const APP_INSTANCE *app) {
  if (!al_is_audio_installed()) return;
  al_stop_samples();
  q7f_clear_sample_queue();
  if (app->music_enabled) {
    q7f_play_music(MRB_TITLE_MUSIC);
  } else {
    q7f_stop_music();
  }
}

}  // namespace

// ---------------------------------------------------------------- public functions

bool mrb_remember_demo_start(const APP_INSTANCE *app) {
  kept.reset();
  if (!app) return false;
  auto start = std::unique_ptr<DemoStart>(new (std::nothrow) DemoStart);
  if (!start) return false;
  start->run.reset(new (std::nothrow) MRB_RUN_STATE(*app));
  if (!start->run) return false;
  start->owner = app;
  start->settings = copy_config(q7f_config);
  start->user_data = copy_config(q7f_user_data);
  if ((q7f_config && !start->settings) || (q7f_user_data && !start->user_data)) return false;
  for (int page = 0; page < MRB_MENU_PAGES; page++) {
    if (const Q7F_GUI *gui = app->menu[page]) {
      start->menus[page] = {gui->offset_x, gui->offset_y, gui->hover_y, gui->selected};
    }
  }
  start->input.reset(q7f_save_input_state());
  if (!start->input) return false;
  start->bg_rng = mrb_bg_rng_state;
  start->quit = q7f_quit;
  kept = std::move(start);
  return true;
}

void mrb_restore_demo_start(APP_INSTANCE *app) {
  if (!kept || kept->owner != app) return;
  // Only the run's group goes back: what the program holds may have been
  // rebuilt since, and the demo goes on. The input devices sit inside the
  // run's input record, so they are carried over it.
  const MRB_INPUT_DEVICES devices = app->input;
  static_cast<MRB_RUN_STATE &>(*app) = *kept->run;
  static_cast<MRB_INPUT_DEVICES &>(app->input) = devices;
  put_back_config(&q7f_config, kept->settings);
  put_back_config(&q7f_user_data, kept->user_data);
  for (int page = 0; page < MRB_MENU_PAGES; page++) {
    if (Q7F_GUI *gui = app->menu[page]) {
      const MenuPosition &position = kept->menus[page];
      gui->offset_x = position.offset_x;
      gui->offset_y = position.offset_y;
      gui->hover_y = position.hover_y;
      gui->selected = position.selected;
    }
  }
  q7f_restore_input_state(kept->input.get());
  q7f_clear_chars();
  mrb_bg_rng_state = kept->bg_rng;
  q7f_quit = kept->quit;
  restart_sound(app);
}

void mrb_forget_demo_start() { kept.reset(); }

bool mrb_demo_start_kept() { return kept != nullptr; }
