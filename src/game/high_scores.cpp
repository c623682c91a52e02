// The player's best scores in the user data. Depends on the framework's user
// data and on the score encoding.
#include "src/game/high_scores.h"

#include <allegro5/allegro.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "q7f/q7f.h"
#include "src/main.h"
#include "common/score_encoding.h"

// ---------------------------------------------------------------- constants

namespace {

// The mark an earlier build put on a best made under custom rules, which it
// kept under the genuine best's key; such a best is not genuine.
constexpr const char *CUSTOM_RULES_MARK = "custom rules";
constexpr const char *UPLOAD_PENDING = "false";

// The user-data keys of each mode's best score, and of its best under custom
// rules. The latter have keys of their own, which no upload ever reads, so
// that a custom best never displaces a genuine one still waiting to be sent.
struct ScoreKeys {
  const char *score, *level, *uploaded;
  const char *custom_score, *custom_level;
};
constexpr ScoreKeys SCORE_KEYS[] = {
    {"High Score", "High Score Level", "Score Uploaded", "Custom Rules High Score", "Custom Rules High Score Level"},
    {"High Score Easy", "High Score Level Easy", "Easy Score Uploaded", "Custom Rules High Score Easy",
     "Custom Rules High Score Level Easy"},
};

}  // namespace

// ---------------------------------------------------------------- internal functions

namespace {

const ScoreKeys &keys_of(int mode) { return SCORE_KEYS[mode == MRB_MODE_EASY ? MRB_MODE_EASY : MRB_MODE_NORMAL]; }

const char *user_data(const char *key) {
  return q7f_user_data ? al_get_config_value(q7f_user_data, GAME_DATA, key) : nullptr;
}

// A whole decimal number within 32 bits: no sign, no space, nothing after.
bool parse_number(const char *text, unsigned *value) {
  if (!text || *text < '0' || *text > '9') return false;
  errno = 0;
  char *end = nullptr;
  unsigned long long number = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || number > UINT_MAX) return false;
  *value = static_cast<unsigned>(number);
  return true;
}

void set_number(const char *key, unsigned value) {
  char text[32];
  std::snprintf(text, sizeof text, "%u", value);
  al_set_config_value(q7f_user_data, GAME_DATA, key, text);
}

bool upload_marked(const ScoreKeys &keys, const char *mark) {
  const char *uploaded = user_data(keys.uploaded);
  return uploaded && std::strcmp(uploaded, mark) == 0;
}

}  // namespace

// ---------------------------------------------------------------- public functions

bool mrb_parse_stored_high_score(const char *text, unsigned *encoded) {
  unsigned value = 0;
  if (!parse_number(text, &value) || !mrb_verify_leaderboard_score(value)) return false;
  *encoded = value;
  return true;
}

bool mrb_read_encoded_high_score(int mode, unsigned *encoded, const char **level) {
  const ScoreKeys &keys = keys_of(mode);
  if (level) *level = user_data(keys.level);
  return mrb_parse_stored_high_score(user_data(keys.score), encoded);
}

unsigned mrb_read_high_score(int mode) {
  unsigned encoded = 0;
  if (!mrb_read_encoded_high_score(mode, &encoded)) return 0;
  return static_cast<unsigned>(mrb_leaderboard_unobfuscate_score(encoded));
}

bool mrb_high_score_upload_pending(int mode) { return upload_marked(keys_of(mode), UPLOAD_PENDING); }

void mrb_high_score_upload_done(int mode) {
  if (q7f_user_data) al_remove_config_key(q7f_user_data, GAME_DATA, keys_of(mode).uploaded);
}

bool mrb_keep_high_score(APP_INSTANCE *app) {
  MRB_GAME &game = app->game;
  if (!q7f_user_data) return false;
  int mode = game.play_mode == MRB_MODE_EASY ? MRB_MODE_EASY : MRB_MODE_NORMAL;
  const ScoreKeys &keys = keys_of(mode);
  unsigned score = static_cast<unsigned>(std::max(game.score, 0));
  unsigned stored = 0;
  bool genuine = !upload_marked(keys, CUSTOM_RULES_MARK) && mrb_read_encoded_high_score(mode, &stored);
  // The session's best, which the title shows, went up while the game was
  // played; after a demo's game or one under custom rules it is the genuine
  // stored best again.
  if (app->demo_file || game.custom_rules) {
    game.high_score[mode] = genuine ? static_cast<unsigned>(mrb_leaderboard_unobfuscate_score(stored)) : 0;
  }
  if (app->demo_file) return false;
  if (game.custom_rules) {
    // A best under custom rules is a plain number: it never leaves the machine.
    if (!parse_number(user_data(keys.custom_score), &stored) || stored < score) {
      set_number(keys.custom_score, score);
      set_number(keys.custom_level, static_cast<unsigned>(game.level + 1));
      q7f_save_user_data();
    }
    return false;
  }
  if (!genuine || static_cast<unsigned>(mrb_leaderboard_unobfuscate_score(stored)) < score) {
    set_number(keys.score, mrb_leaderboard_obfuscate_score(static_cast<int>(score)));
    set_number(keys.level, static_cast<unsigned>(game.level + 1));
    al_set_config_value(q7f_user_data, GAME_DATA, keys.uploaded, UPLOAD_PENDING);
  }
  // Saved in every case, so that a due upload is remembered.
  q7f_save_user_data();
  return upload_marked(keys, UPLOAD_PENDING);
}
