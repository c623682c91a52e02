// The layers of the source tree: a file includes from its own folder and from
// the folders below it, never from above. The order, lowest first, and the few
// includes that run upward on purpose, each with its reason, are the ones
// README.md describes; a new include that runs up fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folders from the lowest layer to the highest. A file in a folder may include
// files of its own folder and of every folder before it.
constexpr const char *layer_order[] = {
    "common",
    "q7f/core",     "q7f/graphics", "q7f/audio", "q7f/input",  "q7f/text",
    "q7f/gui",      "q7f/extras",   "q7f",       "q7net",      "avc",
    "src/game",     "src/screens",  "src/demo",  "src/app",    "src",
};

// The framework's internal headers serve one layer each: including one counts
// as including that layer.
struct InternalHeader {
  const char *name;
  const char *layer;
};
constexpr InternalHeader internal_headers[] = {
    {"core", "q7f/core"},          {"format_io", "q7f/core"},
    {"view", "q7f/core"},         {"bitmap", "q7f/graphics"},    {"png", "q7f/graphics"},
    {"icon", "q7f/core"},     {"resource", "q7f/graphics"},  {"music", "q7f/audio"},
    {"input", "q7f/input"},       {"mouse", "q7f/input"},        {"touch", "q7f/input"},
    {"joystick", "q7f/input"},    {"controller", "q7f/input"},   {"button", "q7f/input"},
    {"font", "q7f/text"},         {"gui", "q7f/gui"},            {"animation", "q7f/extras"},
    {"collision_map", "q7f/extras"},
};

// Includes that run up the layers on purpose.
struct Exception {
  const char *file;
  const char *include;
};
constexpr Exception upward_on_purpose[] = {
    // APP_INSTANCE, the one record of the running game that every part of the
    // game reads and whose run state a demo's restart puts back in one piece,
    // holds the records of every layer.
    {"src/*", "src/main.h"},
    // Losing or switching the display takes down everything bound to it and
    // brings it back on the new one: the registered resources and atlases.
    {"q7f/core/display_resources.cpp", "q7f/graphics/atlas.h"},
    {"q7f/core/display_resources.cpp", "q7f/graphics/resource.h"},
    // The game screen opens the pause page of the menus over the running
    // game.
    {"src/game/game_pause.cpp", "src/screens/menus.h"},
    // The menus' links to the game end a game from the pause page's "Quit".
    {"src/screens/screen_links.cpp", "src/app/game_end.h"},
    // The fullscreen item of the options page switches the window's mode.
    {"src/screens/menu_procs.cpp", "src/app/window.h"},
};

std::string layer_of(const std::string &path) {
  const std::string internal = "q7f/internal/";
  if (path.starts_with(internal) && path.ends_with(".h")) {
    const std::string name = path.substr(internal.size(), path.size() - internal.size() - 2);
    for (const auto &header : internal_headers) {
      if (name == header.name) return header.layer;
    }
    return internal + name;  // unknown: fails as its own layer
  }
  for (const char *library : {"q7net/", "avc/"}) {
    if (path.starts_with(library)) return std::string(library, std::strlen(library) - 1);
  }
  return fs::path(path).parent_path().string();
}

int rank_of(const std::string &layer) {
  const auto *end = std::end(layer_order);
  const auto *found = std::find(std::begin(layer_order), end, layer);
  return found == end ? -1 : static_cast<int>(found - std::begin(layer_order));
}

bool is_on_purpose(const std::string &file, const std::string &include) {
  return std::any_of(std::begin(upward_on_purpose), std::end(upward_on_purpose), [&](const Exception &e) {
    const std::string pattern = e.file;
    const bool file_matches = pattern.ends_with("/*") ? file.starts_with(pattern.substr(0, pattern.size() - 1))
                                                      : file == pattern;
    return file_matches && include == e.include;
  });
}

// Every project include of every source file under the layered folders.
struct Include {
  std::string file;
  std::string target;
};
// The quoted name of an include line, or nothing.
std::string quoted_include(const std::string &line) {
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] != '#') return {};
  const auto word = line.find_first_not_of(" \t", first + 1);
  if (word == std::string::npos || line.compare(word, 7, "include") != 0) return {};
  const auto open = line.find('"', word + 7);
  const auto close = open == std::string::npos ? open : line.find('"', open + 1);
  return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

std::vector<Include> project_includes(const fs::path &root) {
  std::vector<Include> includes;
  for (const char *top : {"common", "q7f", "q7net", "avc", "src"}) {
    for (const auto &entry : fs::recursive_directory_iterator(root / top)) {
      const auto extension = entry.path().extension();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
      const std::string file = fs::relative(entry.path(), root).string();
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        if (auto target = quoted_include(line); !target.empty()) includes.push_back({file, target});
      }
    }
  }
  return includes;
}

fs::path source_root() {
  const char *dir = std::getenv("MARBLO_SOURCE_DIR");
  return dir ? fs::path(dir) : fs::path(".");
}

TEST(Layers, EveryFolderIsALayerAndNoIncludeRunsUpUnexplained) {
  const auto includes = project_includes(source_root());
  ASSERT_GT(includes.size(), 100u) << "no sources found under " << source_root();
  for (const auto &[file, target] : includes) {
    // The framework's own folders take only their own project's files.
    if (file.starts_with("q7f/") && !target.starts_with("q7f/")) {
      ADD_FAILURE() << file << " includes " << target << " from outside the framework";
      continue;
    }
    if (file.starts_with("src/") && target.starts_with("q7f/internal/")) {
      ADD_FAILURE() << file << " includes the framework's internal " << target;
      continue;
    }
    const int from = rank_of(layer_of(file));
    const int to = rank_of(layer_of(target));
    EXPECT_GE(from, 0) << file << " is in no layer";
    if (to < 0) continue;  // the include of a test or tool helper, checked where it lives
    if (to > from && !is_on_purpose(file, target)) {
      ADD_FAILURE() << file << " includes " << target << ", which is above it";
    }
  }
}

// Each exception is still needed: an include that no longer runs up leaves the
// list, so that the list stays the truth README.md repeats.
TEST(Layers, EveryExceptionIsStillInTheCode) {
  const auto includes = project_includes(source_root());
  for (const auto &exception : upward_on_purpose) {
    SCOPED_TRACE(std::string(exception.file) + " -> " + exception.include);
    EXPECT_TRUE(std::any_of(includes.begin(), includes.end(), [&](const Include &include) {
      return include.target == exception.include && is_on_purpose(include.file, include.target);
    }));
  }
}

}  // namespace
