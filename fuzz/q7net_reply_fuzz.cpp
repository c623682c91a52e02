// Replies of the leaderboard server as q7net parses them: the reply record
// and its fields, the error message, the line readers, and the replies of
// the leaderboard requests, which come from a runner that answers every
// request with the fuzzer's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "q7net/leaderboard.h"
#include "q7net/q7net.h"

namespace {

std::string reply;

char *answer(const char *) {
  char *text = static_cast<char *>(std::malloc(reply.size() + 1));
  if (text) std::memcpy(text, reply.c_str(), reply.size() + 1);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  marblo_fuzz::start();
  static bool set_up = q7net_setup(answer, marblo_fuzz::scratch().c_str());
  (void)set_up;
  reply.assign(reinterpret_cast<const char *>(data), size);
  const char *text = reply.c_str();

  if (Q7NET_DATA *parsed = q7net_get_data_from_string(text)) {
    q7net_get_error(parsed);
    q7net_is_error_reply(parsed);
    for (int i = -1; i <= parsed->entries; i++) {
      for (const char *name : {"Name", "Score", "Extra", "User Key", ""}) q7net_get_data_entry_field(parsed, i, name);
    }
    q7net_destroy_data(parsed);
  }

  // The line readers walk the same text as the parser does.
  unsigned pos = 0;
  while (char *line = q7net_get_line(text, static_cast<int>(reply.size()), &pos)) std::free(line);
  char buffer[64];
  pos = 0;
  for (int lines = 0; pos < reply.size() && lines < 1000; lines++) {
    unsigned before = pos;
    q7net_read_line(text, buffer, static_cast<int>(reply.size()), sizeof buffer, &pos);
    if (pos == before) break;
  }

  if (char *key = q7net_get_new_leaderboard_user_key("http://127.0.0.1/key", "Player")) std::free(key);
  q7net_update_leaderboard_user_name("http://127.0.0.1/name", "key", "Player");
  q7net_upload_score("http://127.0.0.1/submit", "marblo", "1", "0", nullptr, "key", 100, nullptr);
  if (Q7NET_LEADERBOARD *board =
          q7net_get_leaderboard("http://127.0.0.1/query", "marblo", "1", "0", nullptr, 10, false)) {
    for (int i = 0; i < board->entries; i++) {
      if (board->entry[i]->name) (void)std::strlen(board->entry[i]->name);
    }
    q7net_destroy_leaderboard(board);
  }
  return 0;
}
