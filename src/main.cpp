// Marblo's entry point: one zeroed instance record, start-up, the main loop
// and a tear-down that copes with whatever start-up did not make.
#include <cstdio>
#include <memory>
#include <new>

#include "q7f/loop.h"
#include "q7f/q7f.h"
#include "src/main.h"

int main(int argc, char **argv) {
  std::unique_ptr<APP_INSTANCE> app(new (std::nothrow) APP_INSTANCE{});
  if (!app) {
    std::printf("Could not allocation memory for applicartion instance.\n");
    return 1;
  }
  bool started = app_initialize(app.get(), argc, argv);
  if (started) q7f_run();
  app_exit(app.get());
  app.reset();
  q7f_finish();
  // Scripts and launchers must see that the game never started.
  return started ? 0 : 1;
}
