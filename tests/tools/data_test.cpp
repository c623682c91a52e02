// Tests of the generated data folder: every file the game loads exists where
// the game looks for it and decodes at the size it is drawn at; fonts, sounds
// and music load through Allegro; the generators write the same bytes twice.
// Depends on the build's data/ and tools/ (MARBLO_BINARY_DIR) and Allegro.
#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/framework.h"

extern char **environ;

// Allegro 5.2.8 keeps a module stream's DUMB file and decoder record when the
// stream is destroyed, and one of its own threads at exit: nothing this test
// can release. These apply to this test program only.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:liballegro_acodec\nleak:libdumb\nleak:al_create_thread\n";
}

namespace {

namespace fs = std::filesystem;

std::string binary_dir() {
  const char *dir = std::getenv("MARBLO_BINARY_DIR");
  return dir ? dir : ".";
}
std::string data_path(const std::string &relative) { return binary_dir() + "/data/" + relative; }

struct BitmapDeleter {
  void operator()(ALLEGRO_BITMAP *b) const { al_destroy_bitmap(b); }
};
using Bitmap = std::unique_ptr<ALLEGRO_BITMAP, BitmapDeleter>;
struct ConfigDeleter {
  void operator()(ALLEGRO_CONFIG *c) const { al_destroy_config(c); }
};
struct FontDeleter {
  void operator()(ALLEGRO_FONT *f) const { al_destroy_font(f); }
};
struct SampleDeleter {
  void operator()(ALLEGRO_SAMPLE *s) const { al_destroy_sample(s); }
};
struct StreamDeleter {
  void operator()(ALLEGRO_AUDIO_STREAM *s) const { al_destroy_audio_stream(s); }
};

// Images are read into memory bitmaps: no display is needed to check pixels.
Bitmap load_image(const std::string &path) {
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  return Bitmap(al_load_bitmap(path.c_str()));
}

class DataTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(al_init());
    ASSERT_TRUE(al_init_image_addon());
    ASSERT_TRUE(al_init_font_addon());
    ASSERT_TRUE(al_init_ttf_addon());
  }
};

// ---- images ----------------------------------------------------------------

struct ImageCase {
  const char *file;
  int width, height;  // drawing units, pixels are these times the multiplier
  bool scaled;        // false: the same pixel size in every set
};
constexpr ImageCase images[] = {
    {"ball_red.png", 32, 32, true},     {"ball_green.png", 32, 32, true},  {"ball_blue.png", 32, 32, true},
    {"ball_purple.png", 32, 32, true},  {"ball_yellow.png", 32, 32, true}, {"ball_orange.png", 32, 32, true},
    {"ball_black.png", 32, 32, true},   {"ball_eyes.png", 32, 32, true},   {"combo.png", 128, 128, true},
    {"particle.png", 8, 8, true},       {"emo_bg.png", 64, 64, true},      {"emo_fg.png", 64, 64, true},
    {"emo_normal.png", 64, 64, true},   {"emo_blink.png", 64, 64, true},   {"emo_woah.png", 64, 64, true},
    {"emo_dead.png", 64, 64, true},     {"target.png", 64, 64, true},      {"cursor.png", 17, 25, true},
    {"bg.png", 540, 440, false},        {"logo.png", 460, 150, true},
};

TEST_F(DataTest, EveryImageOfEverySetDecodesAtTheSizeItIsDrawnAt) {
  for (int m = 1; m <= 5; ++m)
    for (const ImageCase &c : images) {
      const std::string path = data_path("graphics/" + std::to_string(m) + "x/" + c.file);
      Bitmap b = load_image(path);
      ASSERT_TRUE(b) << path;
      const int scale = c.scaled ? m : 1;
      EXPECT_EQ(al_get_bitmap_width(b.get()), c.width * scale) << path;
      EXPECT_EQ(al_get_bitmap_height(b.get()), c.height * scale) << path;
    }
}

// The game reads ball colours from the centre pixel; a player must tell the
// six coloured balls apart even without colour vision.
TEST_F(DataTest, CentreColoursOfTheSixBallsDifferInLuma) {
  const char *balls[] = {"ball_red.png", "ball_green.png", "ball_blue.png", "ball_purple.png", "ball_yellow.png", "ball_orange.png"};
  for (int m = 1; m <= 5; ++m) {
    std::vector<float> luma;
    for (const char *file : balls) {
      Bitmap b = load_image(data_path("graphics/" + std::to_string(m) + "x/" + file));
      ASSERT_TRUE(b);
      float r, g, bl, a;
      al_unmap_rgba_f(al_get_pixel(b.get(), 16 * m, 16 * m), &r, &g, &bl, &a);
      EXPECT_FLOAT_EQ(a, 1.0f) << file;
      luma.push_back(0.2126f * r + 0.7152f * g + 0.0722f * bl);
    }
    for (size_t i = 0; i < luma.size(); ++i)
      for (size_t j = i + 1; j < luma.size(); ++j)
        EXPECT_GE(std::fabs(luma[i] - luma[j]), 0.06f) << balls[i] << " and " << balls[j] << " at " << m << "x";
  }
}

TEST_F(DataTest, BallsAreRoundWithTransparentCornersAndAntialiasedEdges) {
  for (int m = 1; m <= 5; ++m) {
    Bitmap b = load_image(data_path("graphics/" + std::to_string(m) + "x/ball_red.png"));
    ASSERT_TRUE(b);
    const int size = 32 * m;
    float r, g, bl, a;
    al_unmap_rgba_f(al_get_pixel(b.get(), 0, 0), &r, &g, &bl, &a);
    EXPECT_EQ(a, 0.0f);
    int partial = 0;
    for (int x = 0; x < size; ++x) {
      al_unmap_rgba_f(al_get_pixel(b.get(), x, size / 4), &r, &g, &bl, &a);
      if (a > 0.05f && a < 0.95f) ++partial;
    }
    EXPECT_GE(partial, 2) << m << "x";
  }
}

TEST_F(DataTest, BackgroundIsATranslucentOverlay) {
  for (int m = 1; m <= 5; ++m) {
    Bitmap b = load_image(data_path("graphics/" + std::to_string(m) + "x/bg.png"));
    ASSERT_TRUE(b);
    float most = 0, least = 1;
    for (int y = 0; y < 440; y += 10)
      for (int x = 0; x < 540; x += 10) {
        float r, g, bl, a;
        al_unmap_rgba_f(al_get_pixel(b.get(), x, y), &r, &g, &bl, &a);
        most = std::max(most, a);
        least = std::min(least, a);
      }
    EXPECT_LT(most, 0.5f);
    EXPECT_LT(least, 0.05f);
  }
}

// The hands are drawn with their pivot at the fingertip.
TEST_F(DataTest, DemoHandsExistIn1xWithTheFingertipAt92By24) {
  for (const char *file : {"hand.png", "hand_down.png"}) {
    Bitmap b = load_image(data_path(std::string("graphics/1x/") + file));
    ASSERT_TRUE(b) << file;
    float r, g, bl, tip, above;
    al_unmap_rgba_f(al_get_pixel(b.get(), 92, 26), &r, &g, &bl, &tip);
    al_unmap_rgba_f(al_get_pixel(b.get(), 92, 20), &r, &g, &bl, &above);
    EXPECT_GT(tip, 0.9f) << file;
    EXPECT_LT(above, 0.1f) << file;
  }
}

// The icon is square in every size, round with transparent corners, and
// its middle is the purple of the marble at every size, the smallest too.
TEST_F(DataTest, TheIconIsARoundPurpleMarbleInEverySize) {
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string path = data_path("icons/marblo_" + std::to_string(size) + ".png");
    Bitmap b = load_image(path);
    ASSERT_TRUE(b) << path;
    EXPECT_EQ(al_get_bitmap_width(b.get()), size) << path;
    EXPECT_EQ(al_get_bitmap_height(b.get()), size) << path;
    float r, g, bl, a;
    al_unmap_rgba_f(al_get_pixel(b.get(), 0, 0), &r, &g, &bl, &a);
    EXPECT_EQ(a, 0.0f) << path;
    al_unmap_rgba_f(al_get_pixel(b.get(), size / 2, size * 5 / 8), &r, &g, &bl, &a);
    EXPECT_GT(a, 0.9f) << path;
    EXPECT_GT(bl, g) << path;
    EXPECT_GT(r, g) << path;
  }
}

// ---- fonts ---------------------------------------------------------------------

TEST_F(DataTest, EveryFontDefinitionNamesATrueTypeFontThatLoadsAtEverySize) {
  for (int m = 1; m <= 5; ++m) {
    const std::string ini = data_path("fonts/kongtext_" + std::to_string(m) + "x.ini");
    std::unique_ptr<ALLEGRO_CONFIG, ConfigDeleter> cfg(al_load_config_file(ini.c_str()));
    ASSERT_TRUE(cfg) << ini;
    const char *file = al_get_config_value(cfg.get(), nullptr, "filename");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fs::path(file).extension(), ".ttf");
    EXPECT_NE(al_get_config_value(cfg.get(), nullptr, "outline"), nullptr);
    EXPECT_NE(al_get_config_value(cfg.get(), nullptr, "outline_color"), nullptr);
    const char *multiplier = al_get_config_value(cfg.get(), nullptr, "size_multiplier");
    ASSERT_NE(multiplier, nullptr);
    EXPECT_EQ(std::atof(multiplier), double(m));
    const std::string ttf = data_path(std::string("fonts/") + file);
    for (int size : {8, 14, 16, 32}) {
      std::unique_ptr<ALLEGRO_FONT, FontDeleter> font(al_load_ttf_font(ttf.c_str(), size * m, 0));
      ASSERT_TRUE(font) << ttf << " at " << size * m;
      EXPECT_GE(al_get_font_line_height(font.get()), size * m * 7 / 8);
      EXPECT_GT(al_get_text_width(font.get(), "Score 0123456789"), 0);
    }
  }
}

TEST_F(DataTest, FontLicenceAndDataCreditsLieBesideTheData) {
  EXPECT_TRUE(fs::is_regular_file(data_path("fonts/Px_IBM_CGA-LICENSE.txt")));
  EXPECT_TRUE(fs::is_regular_file(data_path("CREDITS.md")));
  EXPECT_TRUE(fs::is_regular_file(data_path("q7f.dat")));
}

// ---- sounds and music --------------------------------------------------------

class AudioDataTest : public DataTest {
 protected:
  static void SetUpTestSuite() {
    DataTest::SetUpTestSuite();
    ASSERT_TRUE(al_install_audio());
    ASSERT_TRUE(al_init_acodec_addon());
    ASSERT_TRUE(al_reserve_samples(4));
  }
  static void TearDownTestSuite() { al_uninstall_audio(); }
};

const char *const sounds[] = {"sfx0005.wav", "sfx0000.wav", "sfx0001.wav", "sfx0004.wav", "score_up.wav", "sfx0008.wav"};

// Loudness as the generator measures it: the RMS of the loudest 400 ms, the
// span over which a short sound is heard.
float loudness(const int16_t *data, unsigned n, unsigned rate, float *peak) {
  *peak = 0;
  for (unsigned i = 0; i < n; ++i) *peak = std::max(*peak, std::fabs(data[i] / 32768.0f));
  const unsigned window = rate * 2 / 5;
  double sum = 0, loudest = 0;
  for (unsigned i = 0; i < n; ++i) {
    sum += double(data[i]) * data[i];
    if (i >= window) sum -= double(data[i - window]) * data[i - window];
    loudest = std::max(loudest, sum);
  }
  return float(std::sqrt(std::max(loudest, 0.0) / window) / 32768.0);
}

TEST_F(AudioDataTest, TheSixSoundsLoadAsShortUnclippedSamplesOfEvenLoudness) {
  std::vector<float> levels;
  for (const char *file : sounds) {
    std::unique_ptr<ALLEGRO_SAMPLE, SampleDeleter> s(al_load_sample(data_path(std::string("sounds/") + file).c_str()));
    ASSERT_TRUE(s) << file;
    ASSERT_EQ(al_get_sample_depth(s.get()), ALLEGRO_AUDIO_DEPTH_INT16) << file;
    ASSERT_EQ(al_get_sample_channels(s.get()), ALLEGRO_CHANNEL_CONF_1) << file;
    const unsigned n = al_get_sample_length(s.get());
    const float seconds = float(n) / float(al_get_sample_frequency(s.get()));
    EXPECT_GT(seconds, 0.05f) << file;
    EXPECT_LT(seconds, 1.5f) << file;
    float peak = 0;
    levels.push_back(loudness(static_cast<const int16_t *>(al_get_sample_data(s.get())), n, al_get_sample_frequency(s.get()), &peak));
    EXPECT_LT(peak, 0.95f) << file;
    EXPECT_GT(peak, 0.3f) << file;
  }
  const auto [quietest, loudest] = std::minmax_element(levels.begin(), levels.end());
  EXPECT_LT(20 * std::log10(*loudest / *quietest), 3.0f);
}

struct MusicCase {
  const char *file;
};
constexpr MusicCase music[] = {{"verge_of_happiness_remix.xm"}, {"going_for_it.xm"}};

// Played in loop mode from just before its end, a module comes round to its
// start instead of stopping.
TEST_F(AudioDataTest, BothModulesLoadAsStreamsOfFortyFiveToNinetySecondsAndLoop) {
  for (const MusicCase &c : music) {
    std::unique_ptr<ALLEGRO_AUDIO_STREAM, StreamDeleter> s(al_load_audio_stream(data_path(std::string("music/") + c.file).c_str(), 4, 4096));
    ASSERT_TRUE(s) << c.file;
    const double length = al_get_audio_stream_length_secs(s.get());
    EXPECT_GE(length, 45.0) << c.file;
    EXPECT_LE(length, 90.0) << c.file;
    al_set_audio_stream_playmode(s.get(), ALLEGRO_PLAYMODE_LOOP);  // 5.2.8 reports false even when it succeeds
    ASSERT_NE(al_get_audio_stream_playmode(s.get()), ALLEGRO_PLAYMODE_ONCE);
    ASSERT_TRUE(al_seek_audio_stream_secs(s.get(), length - 0.25));
    ASSERT_TRUE(al_attach_audio_stream_to_mixer(s.get(), al_get_default_mixer()));
    bool wrapped = false;
    for (int i = 0; i < 200 && !wrapped; ++i) {
      al_rest(0.05);
      wrapped = al_get_audio_stream_position_secs(s.get()) < length / 2;
    }
    EXPECT_TRUE(wrapped) << c.file;
    EXPECT_TRUE(al_get_audio_stream_playing(s.get())) << c.file;
  }
}

// ---- determinism ---------------------------------------------------------------

int run(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string contents(const fs::path &p) { return q7f_test::read_file(p.string()); }

struct GeneratorCase {
  const char *tool;
  std::vector<std::string> extra;  // arguments after the output folder
  const char *folder;              // what it writes, below the output folder
};

// Each generator runs twice into fresh folders; both runs and the build's own
// data must hold the same bytes. The art generator draws only the 1x set here.
TEST_F(DataTest, GeneratorsWriteTheSameBytesOnEveryRun) {
  const GeneratorCase cases[] = {
      {"marblo_art", {"1"}, "graphics/1x"},
      {"marblo_sounds", {}, "sounds"},
      {"marblo_music", {}, "music"},
  };
  for (const GeneratorCase &c : cases) {
    q7f_test::TempDir first, second;
    const std::string tool = binary_dir() + "/tools/" + c.tool;
    for (const q7f_test::TempDir *dir : {&first, &second}) {
      std::vector<std::string> args{tool, dir->path()};
      args.insert(args.end(), c.extra.begin(), c.extra.end());
      ASSERT_EQ(run(args), 0) << c.tool;
    }
    int files = 0;
    for (const auto &entry : fs::directory_iterator(fs::path(first.path()) / c.folder)) {
      const fs::path name = entry.path().filename();
      const std::string bytes = contents(entry.path());
      EXPECT_FALSE(bytes.empty()) << name;
      EXPECT_EQ(bytes, contents(fs::path(second.path()) / c.folder / name)) << name;
      EXPECT_EQ(bytes, contents(fs::path(data_path(c.folder)) / name)) << name;
      ++files;
    }
    EXPECT_GT(files, 0) << c.tool;
  }
}

}  // namespace
