// The server's HTTP face: the four leaderboard scripts, the public web page,
// the health check, the method and rate checks every request passes first,
// and the request log.
#pragma once

#include "server/board_cache.h"
#include "server/http_server.h"
#include "server/limits.h"
#include "server/store.h"

inline constexpr const char *GET_USER_KEY_PATH = "/scripts/leaderboards/get_user_key.php";
inline constexpr const char *SET_USER_NAME_PATH = "/scripts/leaderboards/set_user_name.php";
inline constexpr const char *SUBMIT_PATH = "/scripts/leaderboards/update.php";
inline constexpr const char *RETRIEVE_PATH = "/scripts/leaderboards/query.php";

// Answers one request: the method and rate checks first, then the route.
// Boards are read through `cache`, and writes forget what they change.
HttpResponse answer_request(const HttpRequest &request, Store &store, RateLimiter &limiter, BoardCache &cache);
// One line on standard error: address, method, path, status. Query
// strings, where keys travel, are never written.
void log_request(const HttpRequest &request, const HttpResponse &response);
