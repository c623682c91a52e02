// The music generator: composes the title theme (relaxed) and the in-game
// theme (upbeat) as FastTracker 2 modules in data/music/. Both loop by the
// module's own restart position. Depends on xm and instruments.
//   marblo_music OUTPUT_FOLDER
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "instruments.h"
#include "xm.h"

namespace {

constexpr int ROWS = 64, BAR = 16, CHANNELS = 10;
// Channels: melody, its echo, arpeggio, bass, three pad voices, kick, snare, hats.
enum Channel { MELODY, ECHO, ARP, BASS, PAD0, PAD1, PAD2, KICK, SNARE, HATS };
enum Instrument { PAD = 1, LEAD_VOICE, BASS_VOICE, PLUCK, KICK_DRUM, SNARE_DRUM, HAT_DRUM };

struct Chord {
  int root;                 // bass note
  std::vector<int> voicing; // three pad notes
};

const std::map<std::string, Chord> &chords() {
  static const std::map<std::string, Chord> c{
      {"Cmaj7", {36, {64, 67, 71}}}, {"Am7", {45, {64, 67, 72}}}, {"Fmaj7", {41, {64, 69, 72}}}, {"G", {43, {62, 67, 71}}},
      {"Dm7", {38, {62, 65, 69}}},   {"G7", {43, {62, 65, 71}}},  {"Em7", {40, {62, 67, 71}}},   {"Am", {45, {64, 69, 72}}},
      {"F", {41, {65, 69, 72}}},     {"C", {36, {64, 67, 72}}},   {"Em", {40, {64, 67, 71}}},    {"Dm", {38, {62, 65, 69}}},
  };
  return c;
}

// "C5", "F#4", "Bb3" to a MIDI note; -1 when the text is no note.
int parse_note(const std::string &t) {
  static const std::map<char, int> names{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
  if (t.size() < 2 || !names.count(t[0])) return -1;
  int pc = names.at(t[0]);
  size_t i = 1;
  if (t[i] == '#') ++pc, ++i;
  else if (t[i] == 'b') --pc, ++i;
  if (i >= t.size()) return -1;
  return 12 * (t[i] - '0' + 1) + pc;
}

// Where each channel sits in the stereo field (0 left, 128 centre, 255
// right): bass and kick in the middle, the rest spread so that the tune is
// wide on speakers and still whole summed to mono. The echo answers the
// melody from the other side.
constexpr uint8_t PAN[CHANNELS] = {0x60, 0xb8, 0x50, 0x80, 0x38, 0x80, 0xc8, 0x80, 0x70, 0xa8};

// A sample's own panning comes back with every note it starts, so each note
// carries its channel's place.
void note(xm::Pattern &p, int row, int channel, int midi, int instrument, int volume, int pan = -1) {
  if (row < 0 || row >= p.rows || volume <= 0) return;
  xm::Cell &c = p.at(row, channel);
  c.note = xm::from_midi(midi);
  c.instrument = uint8_t(instrument);
  c.volume = uint8_t(0x10 + std::min(volume, 64));
  c.effect = 0x08;
  c.param = uint8_t(pan >= 0 ? pan : PAN[channel]);
}

// Writes a line of tokens, one per row: a note, "." to hold or rest, "-" to release.
void line(xm::Pattern &p, int channel, int start_row, const std::string &tokens, int instrument, int volume) {
  std::istringstream in(tokens);
  std::string t;
  int row = start_row;
  while (in >> t) {
    if (row >= p.rows) break;
    if (t == "-") {
      p.at(row, channel).note = xm::KEY_OFF;
    } else if (t != ".") {
      const int midi = parse_note(t);
      if (midi >= 0) note(p, row, channel, midi, instrument, volume);
    }
    ++row;
  }
}

// What plays in one section and how loud: a volume of 0 leaves a part out.
// `level` scales every part, so that sections rise and fall as a whole.
struct Style {
  int melody_volume, echo_volume, arp_volume, bass_volume, pad_volume;
  int kick_volume, snare_volume, hat_volume;  // hats: the offbeat; the others are quieter
  bool kick_four, arp_sixteenths, busy_bass;
  double level = 1.0;
};

int scaled(int volume, double level) { return int(volume * level + 0.5); }

// One pattern: four bars of chords with the accompaniment of the style, and
// a melody of four bars (empty for none) with a quieter echo three rows later.
xm::Pattern compose(const std::vector<std::string> &bars, const std::string &melody, const Style &s) {
  xm::Pattern p(ROWS, CHANNELS);
  const double l = s.level;
  for (int b = 0; b < 4; ++b) {
    const Chord &ch = chords().at(bars[size_t(b)]);
    const int r0 = b * BAR;
    for (int v = 0; v < 3; ++v) note(p, r0, PAD0 + v, ch.voicing[size_t(v)], PAD, scaled(s.pad_volume, l));
    if (s.busy_bass) {
      const int steps[] = {0, 0, 12, 0, 0, 12, 7, 12};
      for (int i = 0; i < 8; ++i) note(p, r0 + 2 * i, BASS, ch.root + steps[i], BASS_VOICE, scaled(i % 2 ? s.bass_volume - 12 : s.bass_volume, l));
    } else {
      note(p, r0, BASS, ch.root, BASS_VOICE, scaled(s.bass_volume, l));
      note(p, r0 + 10, BASS, ch.root + 7, BASS_VOICE, scaled(s.bass_volume - 14, l));
      note(p, r0 + 12, BASS, ch.root + 12, BASS_VOICE, scaled(s.bass_volume - 10, l));
    }
    if (s.arp_volume > 0) {
      // The arpeggio steps from side to side around its place.
      const int tones[] = {ch.voicing[0], ch.voicing[1], ch.voicing[2], ch.voicing[0] + 12, ch.voicing[2], ch.voicing[1]};
      const int step = s.arp_sixteenths ? 1 : 2;
      for (int i = 0, r = r0; r < r0 + BAR; r += step, ++i)
        note(p, r, ARP, tones[i % 6] + 12, PLUCK, scaled(s.arp_volume - (i % 2 ? 6 : 0), l), i % 2 ? 0xc0 : 0x40);
    }
    for (int r : s.kick_four ? std::vector<int>{0, 4, 8, 12} : std::vector<int>{0, 10}) note(p, r0 + r, KICK, 60, KICK_DRUM, scaled(s.kick_volume, l));
    for (int r : {4, 12}) note(p, r0 + r, SNARE, 60, SNARE_DRUM, scaled(s.snare_volume, l));
    if (s.hat_volume > 0)
      for (int r = 0; r < BAR; r += s.kick_four ? 1 : 2) {
        const bool offbeat = r % 4 == 2;
        note(p, r0 + r, HATS, 60, HAT_DRUM, scaled(offbeat ? s.hat_volume : s.hat_volume * 3 / 5, l));
      }
  }
  if (!melody.empty()) {
    line(p, MELODY, 0, melody, LEAD_VOICE, scaled(s.melody_volume, l));
    line(p, ECHO, 3, melody, LEAD_VOICE, scaled(s.echo_volume, l));
  }
  return p;
}

// A snare run over the last bar that lifts a quiet pattern into the next one.
void snare_roll(xm::Pattern &p, int loudest) {
  for (int r = 48; r < 64; r += r < 56 ? 2 : 1) note(p, r, SNARE, 60, SNARE_DRUM, loudest / 3 + (r - 48) * loudest * 2 / 45);
}

xm::Module title_theme() {
  xm::Module m;
  m.name = "Verge of Happiness";
  m.channels = CHANNELS;
  m.speed = 6;
  m.bpm = 84;
  m.instruments = {instruments::pad(28), instruments::electric_piano(), instruments::bass(false), instruments::pluck(),
                   instruments::kick(),  instruments::snare(),          instruments::hat()};
  const std::vector<std::string> a{"Cmaj7", "Am7", "Fmaj7", "G"}, b1{"Dm7", "G7", "Em7", "Am7"}, b2{"Fmaj7", "G", "Cmaj7", "Cmaj7"};
  // Pads and bass alone; the melody arrives over hats; the drums join;
  // a breakdown without them; and back to the whole band before the loop.
  //                      melody echo arp bass pad kick snare hat  four   16ths  busy   level
  constexpr double MIX = 0.89;  // the whole tune's level in the game's mixer
  const Style intro{0, 0, 0, 40, 30, 0, 0, 0, false, false, false, 0.72 * MIX};
  const Style build{42, 20, 18, 44, 24, 0, 0, 50, false, false, false, 0.85 * MIX};
  const Style full{46, 22, 22, 48, 24, 56, 30, 56, false, false, false, MIX};
  const Style breakdown{42, 24, 0, 30, 34, 0, 0, 40, false, false, false, 0.8 * MIX};
  const std::string a1 =
      "E5 . . . . . G5 . . . B5 . . . . .  A5 . . . . . G5 . E5 . . . . . . .  "
      "F5 . . . . . E5 . . . C5 . . . . .  D5 . . . . . . . . . . . - . . .";
  const std::string a2 =
      "E5 . . . . . G5 . . . C6 . . . B5 .  A5 . . . . . G5 . . . E5 . . . . .  "
      "F5 . . . A5 . . . G5 . . . E5 . . .  D5 . . . . . C5 . . . . . . . - .";
  const std::string m1 =
      "F5 . . . E5 . D5 . . . . . A4 . . .  B4 . . . . . D5 . . . F5 . . . . .  "
      "E5 . . . . . G5 . . . B5 . . . . .  C6 . . . . . B5 . A5 . . . . . . .";
  const std::string m2 =
      "A5 . . . G5 . F5 . . . . . E5 . . .  D5 . . . . . . . G5 . . . . . . .  "
      "E5 . . . . . . . . . . . . . . .  - . . . . . . . . . . . . . . .";
  m.patterns = {compose(a, "", intro), compose(a, a1, build), compose(a, a2, full), compose(b1, m1, full), compose(b2, m2, breakdown)};
  m.order = {0, 1, 2, 3, 4, 2};
  return m;
}

xm::Module game_theme() {
  xm::Module m;
  m.name = "Going for It";
  m.channels = CHANNELS;
  m.speed = 6;
  m.bpm = 140;
  m.instruments = {instruments::pad(6), instruments::lead(),  instruments::bass(true), instruments::pluck(),
                   instruments::kick(), instruments::snare(), instruments::hat()};
  const std::vector<std::string> a{"Am", "F", "C", "G"}, b{"F", "G", "Em", "Am"}, c{"Dm", "Em", "F", "G"};
  // Kick, hats and bass; the arpeggio and pads build into the full band
  // for four patterns; a breakdown without drums rolls back into it.
  //                      melody echo arp bass pad kick snare hat  four  16ths busy  level
  constexpr double MIX = 0.9;  // the whole tune's level in the game's mixer
  const Style intro{0, 0, 0, 42, 0, 50, 0, 28, true, true, true, 0.78 * MIX};
  const Style build{0, 0, 18, 44, 14, 54, 26, 30, true, true, true, 0.88 * MIX};
  const Style drive{40, 18, 18, 46, 16, 56, 44, 34, true, true, true, MIX};
  const Style breakdown{36, 18, 22, 28, 26, 0, 0, 0, false, true, false, 0.8 * MIX};
  const std::string a1 =
      "A4 . C5 . E5 . A5 . G5 . E5 . C5 . E5 .  F5 . . . E5 . C5 . A4 . C5 . . . . .  "
      "G5 . . . E5 . G5 . C6 . B5 . G5 . E5 .  D5 . . . . . B4 . D5 . G5 . . . - .";
  const std::string a2 =
      "E5 . E5 . A5 . . . C6 . B5 . A5 . G5 .  A5 . . . F5 . . . C5 . F5 . A5 . . .  "
      "G5 . . . E5 . C5 . E5 . G5 . C6 . . .  B5 . . . A5 . G5 . D5 . . . B4 . . .";
  const std::string b1 =
      "C6 . . . . . A5 . F5 . . . A5 . C6 .  D6 . . . . . B5 . G5 . . . B5 . D6 .  "
      "E6 . . . D6 . B5 . G5 . . . E5 . G5 .  A5 . . . . . . . . . . . - . . .";
  const std::string c1 =
      "D5 . F5 . A5 . D6 . C6 . A5 . F5 . A5 .  E5 . G5 . B5 . E6 . D6 . B5 . G5 . B5 .  "
      "C6 . . . A5 . F5 . C6 . . . F6 . . .  E6 . . . D6 . . . B5 . . . G5 . - .";
  xm::Pattern rising = compose(a, "", build), quiet = compose(a, a2, breakdown), lifting = compose(b, b1, breakdown);
  snare_roll(rising, 40);
  snare_roll(lifting, 36);
  m.patterns = {compose(a, "", intro), rising,  compose(a, a1, drive), compose(a, a2, drive), compose(b, b1, drive),
                compose(c, c1, drive), quiet, lifting};
  m.order = {0, 1, 2, 3, 4, 5, 6, 7, 2, 5};
  return m;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "music";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::pair<const char *, xm::Module> songs[] = {{"verge_of_happiness_remix.xm", title_theme()}, {"going_for_it.xm", game_theme()}};
  for (const auto &[file, module] : songs) {
    const std::string path = (folder / file).string();
    if (!xm::write(path, module)) {
      std::fprintf(stderr, "could not write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
