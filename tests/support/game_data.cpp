// A private copy of the game's generated data.
#include "support/game_data.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace q7f_test {

// saved_ keeps the old working directory. The data comes from MARBLO_BINARY_DIR, or "." when it is
// unset, and is copied before the copy becomes the working directory.
GameDataCopy::GameDataCopy() : saved_(fs::current_path()) {
  const char *build = std::getenv("MARBLO_BINARY_DIR");
  fs::copy(fs::path(build ? build : ".") / "data", fs::path(dir_.path()) / "data", fs::copy_options::recursive);
  fs::current_path(dir_.path());
}

// This runs before dir_ removes the folder.
GameDataCopy::~GameDataCopy() { fs::current_path(saved_); }

bool GameDataCopy::remove(const std::string &file) const { return fs::remove(fs::path(dir_.path()) / "data" / file); }

}  // namespace q7f_test
