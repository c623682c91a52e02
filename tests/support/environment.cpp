// Gives every test process a private, empty HOME and XDG folders, so that no
// test reads or writes a real user's settings or cache, and removes them at
// exit.
// Also keeps the software OpenGL driver loaded to the end, so that what it
// leaves allocated is reported under its name and matched by lsan.supp
// rather than as an anonymous module after it has been unloaded.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string private_home;

void remove_private_home() {
  std::error_code ignored;
  std::filesystem::remove_all(private_home, ignored);
}

// Runs before any test: the library reads HOME when it first builds a path.
const bool home_ready = [] {
  char folder[] = "/tmp/marblo-home.XXXXXX";
  if (!mkdtemp(folder)) return false;
  private_home = folder;
  setenv("HOME", folder, 1);
  setenv("XDG_CONFIG_HOME", (private_home + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (private_home + "/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (private_home + "/.cache").c_str(), 1);
  std::atexit(remove_private_home);
  return true;
}();

const bool driver_pinned = [] {
  return dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL) != nullptr;
}();

}  // namespace
