// A private copy of the game's generated data, made the working directory so
// that the framework finds it there; the old working directory comes back
// when the copy goes away.
#pragma once

#include <filesystem>
#include <string>

#include "support/framework.h"

namespace q7f_test {

class GameDataCopy {
 public:
  GameDataCopy();
  ~GameDataCopy();
  GameDataCopy(const GameDataCopy &) = delete;
  GameDataCopy &operator=(const GameDataCopy &) = delete;

  // Removes one file of the copy, named from inside "data/".
  bool remove(const std::string &file) const;

 private:
  TempDir dir_;
  std::filesystem::path saved_;
};

}  // namespace q7f_test
