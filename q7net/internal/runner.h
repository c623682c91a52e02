// The default URL runner and the reply log's masking, shared inside q7net.
#pragma once

#include <cstddef>
#include <string>

// Longest reply a runner accepts; anything longer is no reply.
inline constexpr std::size_t Q7NET_MAX_REPLY_BYTES = 1 << 20;

// The longest a request may take, connecting included. Tests shorten it.
extern int _q7net_time_limit_seconds;

// Runs the HTTP client on the URL, its body written to a private temporary
// file in q7net_temp_dir that is read back and deleted.
char *_q7net_default_url_runner(const char *url);

// The reply as it goes into the log, with the value of every "user_key"
// line replaced, so that the log never holds a key in the clear.
std::string _q7net_masked_reply(const char *reply);
