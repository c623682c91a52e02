// The request path of the network library: the runner table, building the
// request URL from its arguments, and the reply log.
#include "q7net/q7net.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "q7net/internal/runner.h"

// ---------------------------------------------------------------- module state

char q7net_temp_dir[Q7NET_TEMP_DIR_SIZE] = "";

namespace {

// Installed by q7net_setup; a null runner there restores this default.
Q7NET_URL_RUNNER url_runner = _q7net_default_url_runner;
FILE *log_file = nullptr;

// The colon is part of the match, so a field whose name merely starts with user_key is left
// unmasked.
constexpr const char *USER_KEY_FIELD = "user_key:";
constexpr const char *MASK = "<hidden>";

// ---------------------------------------------------------------- internal functions

std::string request_url(const char *url, const Q7NET_ARGUMENTS *args) {
  std::string request = url;
  // Arguments are already escaped when added, so they are appended as they stand: game=g and
  // limit=10 give "url?game=g&limit=10".
  if (!args || args->count == 0) return request;
  for (int i = 0; i < args->count; i++) {
    request += i == 0 ? '?' : '&';
    request += args->key[i];
    request += '=';
    request += args->val[i];
  }
  return request;
}

void log_reply(const char *reply) {
  if (!log_file) return;
  if (reply) {
    std::string masked = _q7net_masked_reply(reply);
    std::fwrite(masked.data(), 1, masked.size(), log_file);
    std::fputs("\n", log_file);
  } else {
    std::fputs("no text\n", log_file);
  }
  // Flushed after each reply so the log holds every reply even if the process ends abruptly.
  std::fflush(log_file);
}

}  // namespace

// ---------------------------------------------------------------- public functions

bool q7net_setup(Q7NET_URL_RUNNER runner, const char *temp_dir) {
  url_runner = runner ? runner : _q7net_default_url_runner;
  if (!temp_dir) return true;
  // A name that would not fit is refused rather than truncated, leaving the previous folder in
  // place.
  if (std::strlen(temp_dir) >= sizeof q7net_temp_dir) return false;
  q7net_strcpy(q7net_temp_dir, temp_dir, sizeof q7net_temp_dir);
  return true;
}

char *q7net_get_raw_data(const char *url, Q7NET_ARGUMENTS *args) {
  // A null or empty URL never reaches the runner and logs nothing.
  if (!url || !*url) return nullptr;
  std::string request = request_url(url, args);
  char *reply = url_runner(request.c_str());
  log_reply(reply);
  return reply;
}

Q7NET_DATA *q7net_get_data(const char *url, Q7NET_ARGUMENTS *args) {
  char *reply = q7net_get_raw_data(url, args);
  Q7NET_DATA *data = q7net_get_data_from_string(reply);
  // The parser keeps its own copies, so the raw text can be freed here.
  std::free(reply);
  return data;
}

bool q7net_open_log_file(const char *path) {
  // Opening closes any earlier log first; a null path leaves logging off.
  q7net_close_log_file();
  if (!path) return false;
  log_file = std::fopen(path, "w");
  return log_file != nullptr;
}

void q7net_close_log_file() {
  if (log_file) std::fclose(log_file);
  log_file = nullptr;
}

std::string _q7net_masked_reply(const char *reply) {
  // Field lines are "<lead>name: value"; a key's value starts after the
  // separator that follows the colon.
  std::string text = reply;
  const std::size_t name_length = std::strlen(USER_KEY_FIELD);
  std::size_t line = 0;
  while (line < text.size()) {
    std::size_t end = text.find("\r\n", line);
    if (end == std::string::npos) end = text.size();
    // Skips the lead character, "user_key:" and the separator: in " user_key: abc" the value
    // starts at offset 11, and "abc" becomes "<hidden>".
    std::size_t value = line + 1 + name_length + 1;
    if (value <= end && text.compare(line + 1, name_length, USER_KEY_FIELD) == 0) {
      text.replace(value, end - value, MASK);
      // The line's end moves with the replacement, so the next line is still found two bytes past
      // it.
      end = value + std::strlen(MASK);
    }
    line = end + 2;
  }
  return text;
}
