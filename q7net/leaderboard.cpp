// The leaderboard client's four requests. Arguments go out in a fixed order;
// a reply that parses is success unless the server refused with "Error".
#include "q7net/leaderboard.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "q7net/q7net.h"

namespace {

// The three deleters let each early return below free the argument list, the reply record or a
// half-built board without explicit cleanup.
struct ArgumentsDeleter {
  void operator()(Q7NET_ARGUMENTS *args) const { q7net_destroy_arguments(args); }
};
struct DataDeleter {
  void operator()(Q7NET_DATA *data) const { q7net_destroy_data(data); }
};
struct BoardDeleter {
  void operator()(Q7NET_LEADERBOARD *board) const { q7net_destroy_leaderboard(board); }
};
using Arguments = std::unique_ptr<Q7NET_ARGUMENTS, ArgumentsDeleter>;
using Data = std::unique_ptr<Q7NET_DATA, DataDeleter>;
using Board = std::unique_ptr<Q7NET_LEADERBOARD, BoardDeleter>;

// Room for the decimal text of a 32-bit unsigned score, whose largest value 4294967295 takes 10
// digits plus the terminator, and of a limit of at most 1000.
constexpr int NUMBER_TEXT_SIZE = 16;

// Null and empty both count as absent, for arguments that are left out rather than failing the
// request.
bool has_text(const char *text) { return text && *text; }

// An optional argument: left out when null, a failure when empty.
bool add_optional(Q7NET_ARGUMENTS *args, const char *name, const char *value) {
  // An empty value still reaches q7net_add_argument, which refuses it, so the whole request fails.
  return !value || q7net_add_argument(args, name, value);
}

// A key is stored in the user data and sent back in every request, so it
// must be a plain token.
bool is_acceptable_key(const char *key) {
  // Bytes at or below space (control characters and the space itself) and above '~' are refused,
  // whether char is signed or not, so "ab c" fails at its third character.
  if (!key) return false;
  std::size_t length = std::strlen(key);
  if (length < 1 || length > Q7NET_MAX_USER_KEY_LENGTH) return false;
  for (const char *c = key; *c; c++) {
    if (*c <= ' ' || *c > '~') return false;
  }
  return true;
}

// The request made and its reply accepted: parsed and not a refusal.
bool request_succeeds(const char *url, Q7NET_ARGUMENTS *args) {
  // The reply record is destroyed on return; only whether it parsed and was not an "Error" reply
  // is kept.
  Data reply(q7net_get_data(url, args));
  return reply && !q7net_is_error_reply(reply.get());
}

// Encoded scores are whole numbers in 0 .. UINT32_MAX, kept bit for bit;
// anything else stays -1.
int parse_score(const char *text) {
  // Requiring a leading digit stops strtoul from accepting leading spaces or a sign, under which
  // "-1" would wrap to a huge value.
  if (!text || *text < '0' || *text > '9') return -1;
  errno = 0;
  char *end = nullptr;
  unsigned long value = std::strtoul(text, &end, 10);
  // errno catches overflow of unsigned long, *end rejects trailing text such as "12a", and the
  // UINT32_MAX test matters where unsigned long is 64 bits; "2147483648" is kept and reads
  // negative as an int.
  if (errno != 0 || *end != '\0' || value > UINT32_MAX) return -1;
  return static_cast<int>(static_cast<std::uint32_t>(value));
}

// A missing field stays null and is not a failure; only a failed copy of a present one is.
char *copy_text(const char *text) { return text ? strdup(text) : nullptr; }

Q7NET_LEADERBOARD *empty_board(int limit) {
  Board board(static_cast<Q7NET_LEADERBOARD *>(std::calloc(1, sizeof(Q7NET_LEADERBOARD))));
  if (!board) return nullptr;
  board->entry = static_cast<Q7NET_LEADERBOARD_ENTRY **>(std::calloc(limit, sizeof(Q7NET_LEADERBOARD_ENTRY *)));
  // entry_slots is set only once the slot array exists, and calloc leaves unmade slots null, so
  // the destroy call behind each early return frees exactly what was allocated.
  if (!board->entry) return nullptr;
  board->entry_slots = limit;
  for (int i = 0; i < limit; i++) {
    board->entry[i] = static_cast<Q7NET_LEADERBOARD_ENTRY *>(std::calloc(1, sizeof(Q7NET_LEADERBOARD_ENTRY)));
    if (!board->entry[i]) return nullptr;
    board->entry[i]->score = -1;
  }
  return board.release();
}

bool fill_row(Q7NET_LEADERBOARD_ENTRY *row, Q7NET_DATA *reply, int index) {
  const char *name = q7net_get_data_entry_field(reply, index, "name");
  const char *extra = q7net_get_data_entry_field(reply, index, "extra");
  row->name = copy_text(name);
  row->extra = copy_text(extra);
  if ((name && !row->name) || (extra && !row->extra)) return false;
  // A row whose reply has no score keeps the -1 set by empty_board; one that does not parse also
  // gets -1.
  if (const char *score = q7net_get_data_entry_field(reply, index, "score")) row->score = parse_score(score);
  return true;
}

}  // namespace

char *q7net_get_new_leaderboard_user_key(const char *url, const char *user_name) {
  Arguments args(q7net_create_arguments());
  if (!args) return nullptr;
  // An empty user name is left out rather than failing the request.
  if (has_text(user_name) && !q7net_add_argument(args.get(), "user_name", user_name)) return nullptr;
  Data reply(q7net_get_data(url, args.get()));
  if (!reply) return nullptr;
  // An "Error" reply has no entries, so the loop finds nothing. The first entry holding a user_key
  // decides: an unacceptable key gives null without looking further.
  for (int i = 0; i < reply->entries; i++) {
    const char *key = q7net_get_data_entry_field(reply.get(), i, "user_key");
    if (key) return is_acceptable_key(key) ? strdup(key) : nullptr;
  }
  return nullptr;
}

bool q7net_update_leaderboard_user_name(const char *url, const char *user_key, const char *user_name) {
  Arguments args(q7net_create_arguments());
  if (!args) return false;
  // Both arguments are added only when a name is given.
  if (user_name &&
      (!q7net_add_argument(args.get(), "user_key", user_key) || !q7net_add_argument(args.get(), "user_name", user_name))) {
    return false;
  }
  return request_succeeds(url, args.get());
}

bool q7net_upload_score(const char *url, const char *game, const char *version, const char *mode,
                        const char *mode_option, const char *user_key, unsigned score, const char *extra) {
  // Every outcome but TAKEN, including a refused key, becomes false.
  return q7net_submit_score(url, game, version, mode, mode_option, user_key, score, extra) == Q7NET_UPLOAD_TAKEN;
}

Q7NET_UPLOAD_RESULT q7net_submit_score(const char *url, const char *game, const char *version, const char *mode,
                                       const char *mode_option, const char *user_key, unsigned score,
                                       const char *extra) {
  Arguments args(q7net_create_arguments());
  if (!args) return Q7NET_UPLOAD_FAILED;
  char score_text[NUMBER_TEXT_SIZE];
  std::snprintf(score_text, sizeof score_text, "%u", score);
  Q7NET_ARGUMENTS *list = args.get();
  // The && chain stops at the first failure; game, user_key and score are required, so a null or
  // empty one fails the request.
  bool built = q7net_add_argument(list, "game", game) && add_optional(list, "version", version) &&
               add_optional(list, "mode", mode) && add_optional(list, "mode_option", mode_option) &&
               q7net_add_argument(list, "user_key", user_key) && q7net_add_argument(list, "score", score_text) &&
               add_optional(list, "extra", extra);
  if (!built) return Q7NET_UPLOAD_FAILED;
  Data reply(q7net_get_data(url, list));
  if (!reply) return Q7NET_UPLOAD_FAILED;
  if (!q7net_is_error_reply(reply.get())) return Q7NET_UPLOAD_TAKEN;
  const char *error = q7net_get_error(reply.get());
  // The message follows the "Error: " prefix, so "Error: unknown user key" gives UNKNOWN_KEY; a
  // bare "Error" has no message and counts as REFUSED.
  return error && std::strcmp(error, Q7NET_UNKNOWN_USER_KEY_ERROR) == 0 ? Q7NET_UPLOAD_UNKNOWN_KEY
                                                                        : Q7NET_UPLOAD_REFUSED;
}

Q7NET_LEADERBOARD *q7net_get_leaderboard(const char *url, const char *game, const char *version, const char *mode,
                                         const char *mode_option, int limit, bool ascend) {
  if (limit < 1 || limit > Q7NET_MAX_LEADERBOARD_LIMIT) return nullptr;
  // The board is allocated before the request, so a failed allocation costs no round trip.
  Board board(empty_board(limit));
  Arguments args(q7net_create_arguments());
  if (!board || !args) return nullptr;
  char limit_text[NUMBER_TEXT_SIZE];
  std::snprintf(limit_text, sizeof limit_text, "%d", limit);
  Q7NET_ARGUMENTS *list = args.get();
  // Unlike q7net_submit_score, empty version, mode and mode option are left out here, and "ascend"
  // is sent only when true.
  bool built = q7net_add_argument(list, "game", game) &&
               (!has_text(version) || q7net_add_argument(list, "version", version)) &&
               (!has_text(mode) || q7net_add_argument(list, "mode", mode)) &&
               (!has_text(mode_option) || q7net_add_argument(list, "mode_option", mode_option)) &&
               (!ascend || q7net_add_argument(list, "ascend", "true")) &&
               q7net_add_argument(list, "limit", limit_text);
  if (!built) return nullptr;
  Data reply(q7net_get_data(url, list));
  if (!reply || q7net_is_error_reply(reply.get())) return nullptr;
  // A reply longer than asked fills only the allocated slots: with limit 10 and 12 entries, 10
  // rows are filled.
  int rows = std::min(reply->entries, limit);
  for (int i = 0; i < rows; i++) {
    if (!fill_row(board->entry[i], reply.get(), i)) return nullptr;
    // entries counts only the rows filled; a failure discards the whole board.
    board->entries++;
  }
  return board.release();
}

void q7net_destroy_leaderboard(Q7NET_LEADERBOARD *board) {
  if (!board) return;
  // The null checks let this free a board left half-built by empty_board or by a failed row copy.
  for (int i = 0; i < board->entry_slots && board->entry; i++) {
    if (!board->entry[i]) continue;
    std::free(board->entry[i]->name);
    std::free(board->entry[i]->extra);
    std::free(board->entry[i]);
  }
  std::free(board->entry);
  std::free(board);
}
