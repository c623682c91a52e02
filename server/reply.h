// The protocol's reply text: a header line, then entries of " name: value"
// lines, each entry opened and closed by an empty line (CR LF line ends);
// or a one-word reply, "ack" or "Error: message".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using ReplyField = std::pair<std::string_view, std::string_view>;
using ReplyEntry = std::vector<ReplyField>;

std::string reply_ack();
std::string reply_error(std::string_view message);
// Values must hold no CR or LF; the routes only store texts that do not.
std::string reply_entries(std::string_view header, const std::vector<ReplyEntry> &entries);
