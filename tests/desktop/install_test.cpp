// The game as a packager ships it: "cmake --install" into a temporary prefix
// gives valid desktop files and a game that starts from any working folder,
// and the Debian package holds exactly the installed files.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/framework.h"
#include "support/x11.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

const bool screen_ready = q7f_test::start_private_screen_with_window_manager();

constexpr const char *APP_ID = "com.q7games.Marblo";
constexpr int ICON_SIZES[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

std::string binary_dir() {
  const char *folder = std::getenv("MARBLO_BINARY_DIR");
  return folder ? folder : ".";
}

// The test's environment, but the game skips the leak check at exit under
// the sanitizers: its audio and OpenGL drivers leave records that only the
// unit tests, with their suppressions, tell apart from ours.
std::vector<char *> program_environment() {
  static std::string no_leak_check = "ASAN_OPTIONS=detect_leaks=0";
  std::vector<char *> variables;
  for (char **variable = environ; *variable; ++variable) {
    if (std::strncmp(*variable, "ASAN_OPTIONS=", 13) != 0) variables.push_back(*variable);
  }
  variables.push_back(no_leak_check.data());
  variables.push_back(nullptr);
  return variables;
}

// Runs a program in `folder` with its output in `output`; its exit status,
// or -1 when it did not end within the time and was stopped.
int run(std::vector<std::string> words, const std::string &output, const std::string &folder = "",
        int seconds = 240) {
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every file below the folder, by its path relative to it.
std::set<std::string> files_below(const fs::path &folder) {
  std::set<std::string> files;
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), folder).string());
  }
  return files;
}

class Install : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new q7f_test::TempDir;
    installed_ = run({"cmake", "--install", binary_dir(), "--prefix", prefix_->path()}, prefix_->file("log")) == 0;
    fs::remove(prefix_->file("log"));
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(installed_); }
  static fs::path installed(const std::string &file) { return fs::path(prefix_->path()) / file; }

  static q7f_test::TempDir *prefix_;
  static bool installed_;
  q7f_test::TempDir work_;
};

q7f_test::TempDir *Install::prefix_ = nullptr;
bool Install::installed_ = false;

TEST_F(Install, PutsEachFileWhereTheDesktopLooksAndTheFilesAreValid) {
  std::vector<std::string> expected = {
      "bin/marblo",
      "share/marblo/data/q7f.dat",
      "share/marblo/data/icons/marblo_64.png",
      std::string("share/applications/") + APP_ID + ".desktop",
      std::string("share/metainfo/") + APP_ID + ".metainfo.xml",
      "share/man/man6/marblo.6",
      "share/doc/marblo/copyright",
  };
  for (int size : ICON_SIZES) {
    std::string folder = std::to_string(size) + "x" + std::to_string(size);
    expected.push_back("share/icons/hicolor/" + folder + "/apps/" + APP_ID + ".png");
  }
  for (const std::string &file : expected) EXPECT_TRUE(fs::exists(installed(file))) << file;

  struct Check {
    std::vector<std::string> command;
  };
  const Check checks[] = {
      {{"desktop-file-validate", installed(expected[3]).string()}},
      {{"appstreamcli", "validate", "--no-net", "--explain", installed(expected[4]).string()}},
  };
  for (const Check &check : checks) {
    SCOPED_TRACE(check.command.front());
    std::string output = work_.file("output.txt");
    EXPECT_EQ(run(check.command, output), 0) << q7f_test::read_file(output);
  }
}

TEST_F(Install, TheInstalledGameStartsFromAnotherFolderAndShowsTheTitleScreen) {
  ASSERT_TRUE(screen_ready);
  ASSERT_TRUE(q7f_test::write_settings("[Q7F]\nforce_window=true\n"));
  std::string game = installed("bin/marblo").string();
  std::vector<char *> argv{game.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, work_.path().c_str());
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, game.c_str(), &actions, nullptr, argv.data(), program_environment().data()), 0);
  posix_spawn_file_actions_destroy(&actions);

  // The title screen is the first level's blue with the logo on it; a game
  // without its data would never get there.
  auto title_shown = [] {
    unsigned long window = q7f_test::find_window("Marblo");
    if (!window) return false;
    q7f_test::WindowImage image = q7f_test::capture_window(window);
    size_t blue = 0;
    for (uint32_t pixel : image.pixels) {
      int r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
      blue += b > 150 && r < 120 && g > 80 && g < 200;
    }
    return image.pixels.size() > 0 && blue > image.pixels.size() / 4;
  };
  bool shown = false;
  for (int i = 0; i < 300 && !shown; i++) {
    shown = title_shown();
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(shown);
  // Closes as a player would, again when a click lands while the game is busy.
  int status = 0;
  for (int i = 0; i < 600 && waitpid(pid, &status, WNOHANG) == 0; i++) {
    if (i % 40 == 0) {
      if (unsigned long window = q7f_test::find_window("Marblo")) q7f_test::close_window(window);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "the game did not close";
  }
}

TEST_F(Install, TheDebianPackageHoldsTheInstalledFilesAndNamesItsLibraries) {
  std::string output = work_.file("output.txt");
  fs::path packages = fs::path(work_.path()) / "packages";
  ASSERT_EQ(run({"cpack", "-G", "DEB", "--config", binary_dir() + "/CPackConfig.cmake", "-B", packages.string()},
                output),
            0)
      << q7f_test::read_file(output);
  fs::path package;
  for (const auto &entry : fs::directory_iterator(packages)) {
    if (entry.path().extension() == ".deb") package = entry.path();
  }
  ASSERT_FALSE(package.empty());

  fs::path root = fs::path(work_.path()) / "root";
  ASSERT_EQ(run({"dpkg-deb", "-x", package.string(), root.string()}, output), 0) << q7f_test::read_file(output);
  EXPECT_EQ(files_below(root / "usr"), files_below(prefix_->path()));

  ASSERT_EQ(run({"dpkg-deb", "-f", package.string(), "Depends"}, output), 0);
  std::string depends = q7f_test::read_file(output);
  for (const char *library : {"liballegro5.2", "liballegro-image5.2", "liballegro-audio5.2", "libstdc++6", "curl"}) {
    EXPECT_NE(depends.find(library), std::string::npos) << library << " missing from: " << depends;
  }
}

}  // namespace
