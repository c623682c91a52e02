// The public leaderboard web page. Every stored text is escaped before it
// goes into the page, and the page is served with a policy that forbids
// scripts, so a hostile name shows as text.
#include "server/page.h"

#include <string_view>
#include <vector>

#include "common/score_encoding.h"

namespace {

// Builds the leaderboard page as one string: the fixed head, then one section per entry of MODES
// holding the top ROWS scores read from the store under the same game, version and option, then
// the tail.
constexpr const char *GAME = "marblo";
constexpr const char *VERSION = "1.0";
constexpr const char *MODE_OPTION = "none";
constexpr int ROWS = 10;

struct Mode {
  const char *id;
  const char *title;
};
constexpr Mode MODES[] = {{"normal", "Normal"}, {"easy", "Easy"}};

constexpr std::string_view PAGE_HEAD = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Marblo leaderboard</title>
<style>
body { font-family: sans-serif; background: #2f97da; color: #fff; margin: 2em; }
h1 { margin-top: 0; }
section { display: inline-block; vertical-align: top; margin-right: 3em; }
table { border-collapse: collapse; min-width: 20em; }
th, td { padding: 0.3em 0.8em; text-align: left; }
td.number { text-align: right; }
tr:nth-child(even) { background: rgba(0, 0, 0, 0.12); }
</style>
</head>
<body>
<h1>Marblo leaderboard</h1>
)html";

constexpr std::string_view PAGE_TAIL = "</body>\n</html>\n";

// Names and extra text come from the store and are escaped; the mode's id and title come from the
// constant table and go in as they are.
void append_board(std::string *page, const Mode &mode, const std::vector<ScoreRow> &rows) {
  *page += "<section id=\"";
  *page += mode.id;
  *page += "\">\n<h2>";
  *page += mode.title;
  *page += "</h2>\n<table>\n<tr><th>#</th><th>Name</th><th>Score</th><th>Level</th></tr>\n";
  // Places count from 1 in the order the store returns rows, so the third row shows 3.
  int place = 1;
  for (const ScoreRow &row : rows) {
    *page += "<tr><td class=\"number\">" + std::to_string(place++) + "</td><td>" + html_escape(row.name) +
             "</td><td class=\"number\">" + std::to_string(mrb_leaderboard_unobfuscate_score(row.score)) +
             "</td><td class=\"number\">" + html_escape(row.extra) + "</td></tr>\n";
  }
  // An empty board still gets one row, so the table never shows headings alone.
  if (rows.empty()) *page += "<tr><td colspan=\"4\">No scores yet.</td></tr>\n";
  *page += "</table>\n</section>\n";
}

}  // namespace

// Works byte by byte: the bytes of multi-byte UTF-8 are all 0x80 or above and pass through
// unchanged. For example, <b> becomes &lt;b&gt;.
std::string html_escape(const std::string &text) {
  std::string escaped;
  // The input size is only a lower bound, since each escape lengthens the text.
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string leaderboard_page(Store &store) {
  std::string page(PAGE_HEAD);
  for (const Mode &mode : MODES) {
    std::vector<ScoreRow> rows;
    // One failed read empties the whole page rather than serving it with a board missing.
    if (!store.top({GAME, VERSION, mode.id, MODE_OPTION}, ROWS, false, &rows)) return {};
    append_board(&page, mode, rows);
  }
  page += PAGE_TAIL;
  return page;
}
