// The public leaderboard web page: the game's normal and easy boards.
#pragma once

#include <string>

#include "server/store.h"

// The page, or an empty text when the store cannot be read.
std::string leaderboard_page(Store &store);
// Text made safe to stand in HTML element content and attribute values.
std::string html_escape(const std::string &text);
