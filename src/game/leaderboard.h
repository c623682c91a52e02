// The game's side of the online leaderboard: the player's user key, uploading
// the stored best scores, and finding the player's row on a downloaded
// board. Nothing of the player's goes to the server unless the player
// allowed uploads ("Upload Scores"). The score encoding it uses for stored
// and submitted scores lives in score_encoding.h.
#pragma once

#include "q7net/leaderboard.h"
#include "common/score_encoding.h"

struct APP_INSTANCE;

// The values every request names.
inline constexpr const char *MRB_LEADERBOARD_GAME = "marblo";
inline constexpr const char *MRB_LEADERBOARD_VERSION = "1.0";
inline constexpr const char *MRB_LEADERBOARD_MODE_OPTION = "none";

// True when app->user_key holds a key afterwards: the stored one, or a new
// one from the server (stored and saved) when uploads are allowed.
bool mrb_get_leaderboard_user_key(APP_INSTANCE *app);
// Uploads the stored best scores that are genuine and not yet uploaded;
// does nothing while uploads are not allowed. A stored key the server does
// not know is replaced by a new one. False when the server did not answer.
bool mrb_upload_current_high_score(APP_INSTANCE *app);
// The first filled row with exactly this name and encoded score, or -1.
int mrb_get_leaderboard_spot(Q7NET_LEADERBOARD *board, const char *name, int score);
