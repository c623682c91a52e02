// Every file the framework saves survives a process killed at any moment: a
// child saves "settings.ini", "user_data.ini" and a file of each of the
// framework's own formats in a loop, numbering every save, and is killed
// with SIGKILL at a random moment, over a hundred times. After each kill every
// file loads and holds one whole save, the last one the child finished or
// the one it was writing, and kills are seen to land inside the saves of
// every file. The temporary files killed configuration saves leave are gone
// after the next start.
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
#include <map>
#include <random>
#include <string>
#include <thread>

#include "q7f/extras/collision.h"
#include "q7f/q7f.h"
#include "q7f/extras/tilemap.h"
#include "q7f/extras/vector.h"
#include "support/framework.h"

namespace {

constexpr int KILLS = 160;
// A quick save is a small target: after KILLS, the kills go on until one has
// landed inside a save of every file, up to this many.
constexpr int MOST_KILLS = 4 * KILLS;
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

// ---- the framework's own formats, each holding the save's number

constexpr int BIG = 64;  // rows and columns of the maps: files of some size

bool save_vector_object(const char *path, long generation) {
  Q7F_VECTOR_OBJECT *object = q7f_create_vector_object();
  for (int i = 0; i < Q7F_MAX_VECTOR_SEGMENTS; i++) {
    q7f_add_vector_segment(object, static_cast<float>(generation), 1, 2, 3, 4, 5, al_map_rgb(1, 2, 3), 1);
  }
  bool saved = q7f_save_vector_object(object, path);
  q7f_destroy_vector_object(object);
  return saved;
}

long read_vector_object(const char *path) {
  Q7F_VECTOR_OBJECT *object = q7f_load_vector_object(path);
  if (!object) return -2;
  long generation = object->segments == Q7F_MAX_VECTOR_SEGMENTS ? static_cast<long>(object->segment[0]->x1) : -2;
  for (int i = 0; i < object->segments; i++) {
    if (object->segment[i]->x1 != static_cast<float>(generation)) generation = -2;
  }
  q7f_destroy_vector_object(object);
  return generation;
}

bool save_vector_font(const char *path, long generation) {
  Q7F_VECTOR_FONT *font = q7f_create_vector_font();
  for (int c = 'A'; c <= 'Z'; c++) {
    Q7F_VECTOR_OBJECT *object = q7f_create_vector_object();
    q7f_add_vector_segment(object, 0, 0, 0, 1, 1, 0, al_map_rgb(1, 2, 3), 1);
    q7f_add_vector_character(font, c, object, static_cast<float>(generation));
  }
  bool saved = q7f_save_vector_font(font, path);
  q7f_destroy_vector_font(font);
  return saved;
}

long read_vector_font(const char *path) {
  Q7F_VECTOR_FONT *font = q7f_load_vector_font(path);
  if (!font) return -2;
  long generation = font->character['A'] ? static_cast<long>(font->character['A']->width) : -2;
  for (int c = 'A'; c <= 'Z'; c++) {
    if (!font->character[c] || font->character[c]->width != static_cast<float>(generation)) generation = -2;
  }
  q7f_destroy_vector_font(font);
  return generation;
}

bool save_tileset(const char *path, long generation) {
  Q7F_TILESET *tileset = q7f_create_tileset(16, 16);
  tileset->flags = static_cast<int>(generation);
  bool saved = q7f_save_tileset(tileset, path);
  q7f_destroy_tileset(tileset);
  return saved;
}

long read_tileset(const char *path) {
  Q7F_TILESET *tileset = q7f_load_tileset(path);
  if (!tileset) return -2;
  long generation = tileset->width == 16 ? tileset->flags : -2;
  q7f_destroy_tileset(tileset);
  return generation;
}

bool save_tilemap(const char *path, long generation) {
  Q7F_TILEMAP *tilemap = q7f_create_tilemap(BIG, BIG, 1);
  Q7F_TILEMAP_LAYER *layer = tilemap->layer[0];
  for (int row = 0; row < BIG; row++) {
    for (int column = 0; column < BIG; column++) layer->data[row][column] = static_cast<int16_t>(generation % 30000);
  }
  tilemap->flags = static_cast<int>(generation);
  bool saved = q7f_save_tilemap(tilemap, path);
  q7f_destroy_tilemap(tilemap);
  return saved;
}

long read_tilemap(const char *path) {
  Q7F_TILEMAP *tilemap = q7f_load_tilemap(path);
  if (!tilemap) return -2;
  long generation = tilemap->layers == 1 ? tilemap->flags : -2;
  for (int row = 0; generation >= 0 && row < BIG; row++) {
    for (int column = 0; column < BIG; column++) {
      if (tilemap->layer[0]->data[row][column] != generation % 30000) generation = -2;
    }
  }
  q7f_destroy_tilemap(tilemap);
  return generation;
}

bool save_collision_map(const char *path, long generation) {
  Q7F_COLLISION_TILEMAP *map = q7f_create_collision_tilemap(BIG, BIG, 16, 16);
  for (int row = 0; row < BIG; row++) {
    for (int column = 0; column < BIG; column++) map->data[row][column].flags = static_cast<int>(generation);
  }
  map->flags = static_cast<int>(generation);
  bool saved = q7f_save_collision_tilemap(map, path);
  q7f_destroy_collision_tilemap(map);
  return saved;
}

long read_collision_map(const char *path) {
  Q7F_COLLISION_TILEMAP *map = q7f_load_collision_tilemap(path);
  if (!map) return -2;
  long generation = map->width == BIG && map->height == BIG ? map->flags : -2;
  for (int row = 0; generation >= 0 && row < BIG; row++) {
    for (int column = 0; column < BIG; column++) {
      if (map->data[row][column].flags != generation) generation = -2;
    }
  }
  q7f_destroy_collision_tilemap(map);
  return generation;
}

bool save_collision_object(const char *path, long generation) {
  Q7F_COLLISION_OBJECT *object = q7f_create_collision_object(0, 0, 32, 32, 32, 32, 0);
  object->flags = static_cast<int>(generation);
  bool saved = q7f_save_collision_object(object, path);
  q7f_destroy_collision_object(object);
  return saved;
}

long read_collision_object(const char *path) {
  Q7F_COLLISION_OBJECT *object = q7f_load_collision_object(path, 32, 32);
  if (!object) return -2;
  long generation = object->flags;
  q7f_destroy_collision_object(object);
  return generation;
}

// Every file the child saves: its report tag, its name and how it is
// written and read back.
struct Saver {
  char tag;
  const char *name;
  bool (*save)(const char *path, long generation);
  long (*read)(const char *path);
};
constexpr Saver FORMAT_SAVERS[] = {
    {'a', "object.q7fv", save_vector_object, read_vector_object},
    {'b', "font.q7fvf", save_vector_font, read_vector_font},
    {'c', "tiles.q7ft", save_tileset, read_tileset},
    {'d', "map.q7fm", save_tilemap, read_tilemap},
    {'e', "collision.q7fc", save_collision_map, read_collision_map},
    {'f', "body.q7fo", save_collision_object, read_collision_object},
};

// The generation a format file holds: -1 when it is missing.
long read_format(const Saver &saver, const std::string &folder) {
  std::string path = folder + "/" + saver.name;
  return std::filesystem::exists(path) ? saver.read(path.c_str()) : -1;
}

void report(int fd, char file, long generation) {
  char line[32];
  int length = std::snprintf(line, sizeof line, "%c %ld\n", file, generation);
  if (write(fd, line, static_cast<size_t>(length)) != length) _exit(3);
}

// The child: continues from what the files hold, then saves every file
// under the next number, again and again, reporting each finished save.
// Each run starts its rounds at another file, so that the short wait before
// a kill lands inside the saves of every one of them.
[[noreturn]] void save_forever(int fd, const std::string &settings, const std::string &user_data,
                               const std::string &folder, int first) {
  std::snprintf(q7f_config_filename, sizeof q7f_config_filename, "%s", settings.c_str());
  std::snprintf(q7f_user_data_filename, sizeof q7f_user_data_filename, "%s", user_data.c_str());
  q7f_config = al_create_config();
  q7f_user_data = al_create_config();
  long generation = std::max(read_generation(settings), read_generation(user_data));
  for (const Saver &saver : FORMAT_SAVERS) generation = std::max(generation, read_format(saver, folder));
  generation++;
  report(fd, 'B', generation);
  constexpr int FILES = 2 + std::size(FORMAT_SAVERS);
  for (;; generation++) {
    for (ALLEGRO_CONFIG *config : {q7f_config, q7f_user_data}) {
      al_set_config_value(config, SECTION, "Generation", std::to_string(generation).c_str());
      for (int key = 0; key < KEYS; key++) {
        al_set_config_value(config, SECTION, ("Key " + std::to_string(key)).c_str(),
                            value_text(generation, key).c_str());
      }
    }
    for (int i = 0; i < FILES; i++) {
      int which = (first + i) % FILES;
      if (which == 0) {
        if (!q7f_save_config()) _exit(4);
        report(fd, 'S', generation);
      } else if (which == 1) {
        if (!q7f_save_user_data()) _exit(4);
        report(fd, 'U', generation);
      } else {
        const Saver &saver = FORMAT_SAVERS[which - 2];
        if (!saver.save((folder + "/" + saver.name).c_str(), generation)) _exit(4);
        report(fd, saver.tag, generation);
      }
    }
  }
}

// Temporary files of saves in the folder, counted by the name of the file
// they were for ("settings.ini.XXXXXX" counts for "settings.ini").
std::map<std::string, int> temporary_files(const std::string &folder) {
  std::map<std::string, int> count;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.size() > 7 && name[name.size() - 7] == '.') count[name.substr(0, name.size() - 7)]++;
  }
  return count;
}

int temporary_ini_files(const std::string &folder) {
  int count = 0;
  for (const auto &[name, files] : temporary_files(folder)) count += name.ends_with(".ini") ? files : 0;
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
  q7f_test::TempDir formats;
  ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
  const std::string settings_folder = std::filesystem::path(settings).parent_path().string();
  const std::string user_data_folder = std::filesystem::path(user_data).parent_path().string();
  auto all_temporary_files = [&] {
    std::map<std::string, int> count = temporary_files(formats.path());
    for (const std::string &folder : {settings_folder, user_data_folder}) {
      for (const auto &[name, files] : temporary_files(folder)) count[name] += files;
    }
    return count;
  };
  std::map<std::string, long> format_expected;
  std::map<std::string, int> inside;
  std::map<std::string, int> before = all_temporary_files();

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Killed at once, during start-up or after a few saves: the waits follow
  // how long a save takes on this machine now, so that kills land before,
  // inside and after the first saves of a run however busy the disk is.
  double save_us = 1000;
  Expected settings_expected, user_data_expected;

  auto every_file_hit = [&] {
    for (const std::string &path : {settings, user_data}) {
      if (inside[std::filesystem::path(path).filename().string()] == 0) return false;
    }
    return std::all_of(std::begin(FORMAT_SAVERS), std::end(FORMAT_SAVERS),
                       [&](const Saver &saver) { return inside[saver.name] > 0; });
  };
  int kills = 0;
  for (; kills < MOST_KILLS && (kills < KILLS || !every_file_hit()); kills++) {
    const int kill = kills;
    SCOPED_TRACE("kill " + std::to_string(kill));
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipe_fds[0]);
      save_forever(pipe_fds[1], settings, user_data, formats.path(), kill);
    }
    close(pipe_fds[1]);
    // The first report says the child is running; then a random wait. The
    // first child is let finish a save of every file, so that each file
    // holds a whole save from then on.
    char first = 0;
    ASSERT_EQ(read(pipe_fds[0], &first, 1), 1) << "the child died before it began";
    std::string reports(1, first);
    char buffer[4096];
    while (kill == 0 && std::count(reports.begin(), reports.end(), '\n') <= 2 + std::ssize(FORMAT_SAVERS)) {
      ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
      ASSERT_GT(n, 0) << "the child died before it saved every file once";
      reports.append(buffer, static_cast<size_t>(n));
    }
    const int delay = std::uniform_int_distribution<int>(0, std::max(3000, static_cast<int>(3 * save_us)))(random);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with status " << WEXITSTATUS(status);

    // Everything the child reported, the first line included.
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) reports.append(buffer, static_cast<size_t>(n));
    close(pipe_fds[0]);
    long begun = -1;
    Expected settings_now = settings_expected, user_data_now = user_data_expected;
    std::map<char, long> format_finished;
    size_t start = 0;
    for (size_t end; (end = reports.find('\n', start)) != std::string::npos; start = end + 1) {
      char file = reports[start];
      long generation = std::strtol(reports.c_str() + start + 2, nullptr, 10);
      if (file == 'B') begun = generation;
      if (file == 'S') settings_now.finished = generation;
      if (file == 'U') user_data_now.finished = generation;
      if (file >= 'a' && file <= 'z') format_finished[file] = generation;
    }
    ASSERT_GE(begun, 0) << reports;
    const long saves_finished = static_cast<long>(std::count(reports.begin(), reports.end(), '\n')) - 1;
    if (saves_finished > 0) save_us = 0.8 * save_us + 0.2 * delay / static_cast<double>(saves_finished);
    // A file was being written under the number after its last finished
    // save in this run, or under the run's first number.
    for (Expected *e : {&settings_now, &user_data_now}) {
      e->started = e->finished >= begun ? e->finished + 1 : begun;
    }

    // A killed save leaves its temporary file behind: a new one shows where
    // the kill landed.
    std::map<std::string, int> now = all_temporary_files();
    for (const auto &[name, files] : now) {
      if (files > before[name]) inside[name]++;
    }
    before = now;
    for (const Saver &saver : FORMAT_SAVERS) {
      SCOPED_TRACE(saver.name);
      long finished = -1;
      if (auto f = format_finished.find(saver.tag); f != format_finished.end()) {
        finished = f->second;
      } else if (auto e = format_expected.find(saver.name); e != format_expected.end()) {
        finished = e->second;
      }
      long started = finished >= begun ? finished + 1 : begun;
      long seen = read_format(saver, formats.path());
      ASSERT_NE(seen, -2) << "the file is damaged";
      if (seen != finished) {
        EXPECT_EQ(seen, started) << "the file holds neither the last save nor the next";
      }
      format_expected[saver.name] = seen;
    }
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
  std::printf("of %d kills, these landed inside saves of each file:", kills);
  for (const auto &[name, kills] : inside) std::printf(" %s %d", name.c_str(), kills);
  std::printf("\nthe settings and user data hold saves %ld and %ld\n", settings_last, user_data_last);
  for (const std::string &path : {settings, user_data}) {
    std::string name = std::filesystem::path(path).filename().string();
    EXPECT_GT(inside[name], 0) << "no kill landed inside a save of " << name;
  }
  for (const Saver &saver : FORMAT_SAVERS) EXPECT_GT(inside[saver.name], 0) << "no kill landed inside a save of " << saver.name;
  EXPECT_GE(std::min(settings_last, user_data_last), 0) << "no save ever finished: the kills came too early";
  for (const Saver &saver : FORMAT_SAVERS) EXPECT_GE(format_expected[saver.name], 0) << "no save of " << saver.name;
  ASSERT_TRUE(q7f_test::start_framework(Q7F_NO_DISPLAY));
  EXPECT_EQ(temporary_ini_files(settings_folder), 0);
  EXPECT_EQ(temporary_ini_files(user_data_folder), 0);
  const char *held = al_get_config_value(q7f_config, SECTION, "Generation");
  EXPECT_EQ(held ? std::strtol(held, nullptr, 10) : -1, settings_last);
  held = al_get_config_value(q7f_user_data, SECTION, "Generation");
  EXPECT_EQ(held ? std::strtol(held, nullptr, 10) : -1, user_data_last);
  q7f_test::stop_framework();
}

}  // namespace
