// Marblo's entry point: one zeroed instance record, start-up, the main loop
// and a tear-down that copes with whatever start-up did not make.
#include <cstdio>
#include <memory>
#include <new>

#include "q7f/loop.h"
#include "q7f/q7f.h"
#include "src/command_line.h"
#include "src/main.h"

int main(int argc, char **argv) {
  // Help and version come before anything that needs a display.
  if (!mrb_check_command_line(argc, argv, stdout, stderr)) return 0;
  std::unique_ptr<APP_INSTANCE> app(new (std::nothrow) APP_INSTANCE{});
  if (!app) {
    std::printf("Could not allocation memory for applicartion instance.\n");
    return 1;
  }
  if (app_initialize(app.get(), argc, argv)) q7f_run();
  app_exit(app.get());
  app.reset();
  q7f_finish();
  return 0;
}
