// Marblo's entry point: one zeroed instance record, start-up, the main loop
// and a tear-down that copes with whatever start-up did not make.
#include <cstdio>
#include <memory>
#include <new>

#include "q7f/core/debug.h"
#include "q7f/loop.h"
#include "q7f/q7f.h"
#include "src/app/command_line.h"
#include "src/demo/demo.h"
#include "src/main.h"

int main(int argc, char **argv) {
  // Help and version come before anything that needs a display.
  if (!mrb_check_command_line(argc, argv, stdout, stderr)) return 0;
  std::unique_ptr<APP_INSTANCE> app(new (std::nothrow) APP_INSTANCE{});
  if (!app) {
    q7f_debug_message("Could not allocation memory for applicartion instance.\n");
    return 1;
  }
  mrb_capture_sound_program = mrb_own_program_file();
  bool started = app_initialize(app.get(), argc, argv);
  if (started) q7f_run();
  // A demo that stopped at a damaged record did not play to its end.
  bool failed = !started || app->demo_failed;
  app_exit(app.get());
  app.reset();
  q7f_finish();
  // Scripts and launchers must see that the game never started.
  return failed ? 1 : 0;
}
