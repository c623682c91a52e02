// The server's HTTP face: the four leaderboard scripts, the public web page,
// the health check, the method and rate checks every request passes first,
// and the request log.
#pragma once

#include <httplib.h>

#include "server/limits.h"
#include "server/store.h"

inline constexpr const char *GET_USER_KEY_PATH = "/scripts/leaderboards/get_user_key.php";
inline constexpr const char *SET_USER_NAME_PATH = "/scripts/leaderboards/set_user_name.php";
inline constexpr const char *SUBMIT_PATH = "/scripts/leaderboards/update.php";
inline constexpr const char *RETRIEVE_PATH = "/scripts/leaderboards/query.php";

// The store and the limiter must outlive the server.
void install_routes(httplib::Server &server, Store &store, RateLimiter &limiter);
// One line per request on standard error: address, method, path, status.
// Query strings, where keys travel, are never written.
void install_request_log(httplib::Server &server);
