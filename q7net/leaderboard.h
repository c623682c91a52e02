// The leaderboard client: the four requests of the leaderboard protocol
// (a new user key, a user's display name, submitting a score, retrieving the
// best scores), each a GET to its own script address.
#pragma once

// One row of a downloaded board; score is -1 until the reply sets it. The
// stored value is 32 bits unsigned: one past INT_MAX is kept bit for bit
// (so it reads negative here); cast it back with static_cast<unsigned>.
struct Q7NET_LEADERBOARD_ENTRY {
  char *name;
  int score;
  char *extra;
};

// A downloaded board: entry_slots rows allocated (the requested limit),
// entries of them filled in the server's order.
struct Q7NET_LEADERBOARD {
  Q7NET_LEADERBOARD_ENTRY **entry;
  int entry_slots;
  int entries;
};

inline constexpr int Q7NET_MAX_LEADERBOARD_LIMIT = 1000;
// Keys are 1 to 127 printable ASCII characters without spaces.
inline constexpr int Q7NET_MAX_USER_KEY_LENGTH = 127;

// A new user key from the server (freed with free()), or null.
char *q7net_get_new_leaderboard_user_key(const char *url, const char *user_name);
// True when the server took the name.
bool q7net_update_leaderboard_user_name(const char *url, const char *user_key, const char *user_name);
// True when the server took the score. Null version, mode, mode option or
// extra leave that argument out; an empty one fails the request.
bool q7net_upload_score(const char *url, const char *game, const char *version, const char *mode,
                        const char *mode_option, const char *user_key, unsigned score, const char *extra);
// What became of a submitted score: the caller of an upload that failed
// needs to know whether its key is still good.
enum Q7NET_UPLOAD_RESULT {
  Q7NET_UPLOAD_TAKEN,
  Q7NET_UPLOAD_REFUSED,      // an "Error" reply other than the one below
  Q7NET_UPLOAD_UNKNOWN_KEY,  // "Error: unknown user key": the server has no such user
  Q7NET_UPLOAD_FAILED,       // not sent, or no reply that parses
};
inline constexpr const char *Q7NET_UNKNOWN_USER_KEY_ERROR = "unknown user key";
// q7net_upload_score with the reason of a failure.
Q7NET_UPLOAD_RESULT q7net_submit_score(const char *url, const char *game, const char *version, const char *mode,
                                       const char *mode_option, const char *user_key, unsigned score,
                                       const char *extra);
// The best `limit` (1 to 1000) scores, or null.
Q7NET_LEADERBOARD *q7net_get_leaderboard(const char *url, const char *game, const char *version, const char *mode,
                                         const char *mode_option, int limit, bool ascend);
void q7net_destroy_leaderboard(Q7NET_LEADERBOARD *board);
