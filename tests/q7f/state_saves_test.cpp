// The two configuration files survive a process killed at any moment: a
// child saves "settings.ini" and "user_data.ini" through the framework in a
// loop, numbering every save, and is killed with SIGKILL at a random moment,
// hundreds of times. After each kill both files parse and each holds one
// whole save, the last one the child finished or the one it was writing.
// The temporary files killed saves leave are gone after the next start.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "q7f/q7f.h"
#include "support/framework.h"

namespace {

constexpr int KILLS = 500;
// Enough keys that a save takes a while and a kill often lands inside one.
constexpr int KEYS = 200;
constexpr const char *SECTION = "Saves";

std::string value_text(long generation, int key) {
  return std::to_string(generation) + ":" + std::to_string(key) + ":" + std::string(40, static_cast<char>('a' + key % 26));
}

// The generation a whole save holds, -1 when the file is missing, -2 when
// it does not parse or mixes saves or lacks keys.
long read_generation(const std::string &path) {
  if (!std::filesystem::exists(path)) return -1;
  ALLEGRO_CONFIG *config = al_load_config_file(path.c_str());
  if (!config) return -2;
  const char *text = al_get_config_value(config, SECTION, "Generation");
  long generation = text ? std::strtol(text, nullptr, 10) : -2;
  for (int key = 0; key < KEYS && generation >= 0; key++) {
    const char *value = al_get_config_value(config, SECTION, ("Key " + std::to_string(key)).c_str());
    if (!value || value != value_text(generation, key)) generation = -2;
  }
  al_destroy_config(config);
  return generation;
}

void report(int fd, char file, long generation) {
  char line[32];
  int length = std::snprintf(line, sizeof line, "%c %ld\n", file, generation);
  if (write(fd, line, static_cast<size_t>(length)) != length) _exit(3);
}

// The child: continues from what the files hold, then saves both files
// under the next number, again and again, reporting each finished save.
[[noreturn]] void save_forever(int fd, const std::string &settings, const std::string &user_data) {
  std::snprintf(q7f_config_filename, sizeof q7f_config_filename, "%s", settings.c_str());
  std::snprintf(q7f_user_data_filename, sizeof q7f_user_data_filename, "%s", user_data.c_str());
  q7f_config = al_create_config();
  q7f_user_data = al_create_config();
  long generation = std::max(read_generation(settings), read_generation(user_data)) + 1;
  report(fd, 'B', generation);
  for (;; generation++) {
    for (ALLEGRO_CONFIG *config : {q7f_config, q7f_user_data}) {
      al_set_config_value(config, SECTION, "Generation", std::to_string(generation).c_str());
      for (int key = 0; key < KEYS; key++) {
        al_set_config_value(config, SECTION, ("Key " + std::to_string(key)).c_str(),
                            value_text(generation, key).c_str());
      }
    }
    if (!q7f_save_config()) _exit(4);
    report(fd, 'S', generation);
    if (!q7f_save_user_data()) _exit(4);
    report(fd, 'U', generation);
  }
}

int temporary_files(const std::string &folder) {
  int count = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.find(".ini.") != std::string::npos) count++;
  }
  return count;
}

// What one file's reports tell: the last finished save and the one that
// may have been under way.
struct Expected {
  long finished = -1;
  long started = -1;
};

TEST(StateSaves, KilledSavesLeaveOneWholeSaveInEachFile) {
  const std::string settings = q7f_test::settings_file();
  const std::string user_data = q7f_test::user_data_file();
  ASSERT_FALSE(settings.empty());
  ASSERT_FALSE(user_data.empty());
  std::filesystem::remove(settings);
  std::filesystem::remove(user_data);
  ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Killed at once, during start-up or after a few saves.
  std::uniform_int_distribution<int> delay_us(0, 3000);
  Expected settings_expected, user_data_expected;
  int killed_inside_a_save = 0, temporary_files_before = 0;

  for (int kill = 0; kill < KILLS; kill++) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipe_fds[0]);
      save_forever(pipe_fds[1], settings, user_data);
    }
    close(pipe_fds[1]);
    // The first report says the child is running; then a random wait.
    char first = 0;
    ASSERT_EQ(read(pipe_fds[0], &first, 1), 1) << "the child died before it began";
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with status " << WEXITSTATUS(status);

    // Everything the child reported, the first line included.
    std::string reports(1, first);
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) reports.append(buffer, static_cast<size_t>(n));
    close(pipe_fds[0]);
    long begun = -1;
    Expected settings_now = settings_expected, user_data_now = user_data_expected;
    size_t start = 0;
    for (size_t end; (end = reports.find('\n', start)) != std::string::npos; start = end + 1) {
      char file = reports[start];
      long generation = std::strtol(reports.c_str() + start + 2, nullptr, 10);
      if (file == 'B') begun = generation;
      if (file == 'S') settings_now.finished = generation;
      if (file == 'U') user_data_now.finished = generation;
    }
    ASSERT_GE(begun, 0) << reports;
    // A file was being written under the number after its last finished
    // save in this run, or under the run's first number.
    for (Expected *e : {&settings_now, &user_data_now}) {
      e->started = e->finished >= begun ? e->finished + 1 : begun;
    }

    // Killed saves' temporary files pile up until the next start.
    const int left_behind = temporary_files(std::filesystem::path(settings).parent_path()) +
                            temporary_files(std::filesystem::path(user_data).parent_path());
    if (left_behind > temporary_files_before) killed_inside_a_save++;
    temporary_files_before = left_behind;
    const long settings_seen = read_generation(settings), user_data_seen = read_generation(user_data);
    ASSERT_NE(settings_seen, -2) << "settings.ini is damaged";
    ASSERT_NE(user_data_seen, -2) << "user_data.ini is damaged";
    if (settings_seen != settings_now.finished) {
      EXPECT_EQ(settings_seen, settings_now.started) << "settings.ini holds neither the last save nor the next";
    }
    if (user_data_seen != user_data_now.finished) {
      EXPECT_EQ(user_data_seen, user_data_now.started) << "user_data.ini holds neither the last save nor the next";
    }
    // What the file holds now is what the next run builds on.
    settings_expected.finished = settings_seen;
    user_data_expected.finished = user_data_seen;
    if (testing::Test::HasFailure()) break;
  }
  // The next start clears what killed saves left and reads the last saves.
  const long settings_last = read_generation(settings), user_data_last = read_generation(user_data);
  std::printf("%d of %d kills landed inside a save; the files hold saves %ld and %ld\n", killed_inside_a_save, KILLS,
              settings_last, user_data_last);
  EXPECT_GT(std::min(settings_last, user_data_last), 0) << "no save ever finished: the kills came too early";
  ASSERT_TRUE(q7f_test::start_framework(Q7F_NO_DISPLAY));
  EXPECT_EQ(temporary_files(std::filesystem::path(settings).parent_path()), 0);
  EXPECT_EQ(temporary_files(std::filesystem::path(user_data).parent_path()), 0);
  const char *held = al_get_config_value(q7f_config, SECTION, "Generation");
  EXPECT_EQ(held ? std::strtol(held, nullptr, 10) : -1, settings_last);
  held = al_get_config_value(q7f_user_data, SECTION, "Generation");
  EXPECT_EQ(held ? std::strtol(held, nullptr, 10) : -1, user_data_last);
  q7f_test::stop_framework();
}

}  // namespace
