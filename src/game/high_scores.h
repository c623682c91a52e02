// The player's best scores as kept in the user data: each mode's genuine best
// (encoded, with its level and its upload mark) and its best under custom
// rules (plain, never uploaded). Every reader of a stored best goes through
// here, so that start-up, the end of a game, the upload and the leaderboard
// screen agree on which stored values count. The keys live only here.
#pragma once

struct APP_INSTANCE;

// The one rule for a stored encoded best: the whole text is a decimal number
// within 32 bits that the score encoding can have produced. False for
// anything else ("9150", "46157junk", "-1", ""), which counts as no best.
bool mrb_parse_stored_high_score(const char *text, unsigned *encoded);
// The genuine stored best of a mode, encoded; false when absent or not one
// the rule above accepts. The level is its text as stored (null if absent).
bool mrb_read_encoded_high_score(int mode, unsigned *encoded, const char **level = nullptr);
// The genuine stored best of a mode as a score; 0 when there is none.
unsigned mrb_read_high_score(int mode);
// True when the mode's stored best is waiting for its upload.
bool mrb_high_score_upload_pending(int mode);
// The mode's stored best was sent, or can never be: it is not tried again.
void mrb_high_score_upload_done(int mode);
// Keeps the finished game's score as the best of its mode when it beats the
// stored one. True when an upload of the genuine best is due. A game of a
// demo leaves every best alone; a game under custom rules only its own. After
// either, the session's best (what the title shows) is the stored genuine one.
bool mrb_keep_high_score(APP_INSTANCE *app);
