// The protocol's reply text.
#include "server/reply.h"

namespace {

// CR LF ends every header, field and blank line alike.
constexpr std::string_view LINE_END = "\r\n";
// Readers skip one character before each field name.
constexpr std::string_view FIELD_LEAD = " ";
constexpr std::string_view FIELD_SEPARATOR = ": ";

}  // namespace

std::string reply_ack() { return "ack"; }

std::string reply_error(std::string_view message) {
  std::string text = "Error: ";
  text += message;
  return text;
}

// Two line ends after the header give the header line and then an empty line, and one more after
// each entry's fields closes that entry with an empty line. Example: header "h" with one entry
// holding a=1 gives "h\r\n\r\n a: 1\r\n\r\n", and no entries give just "h\r\n\r\n".
std::string reply_entries(std::string_view header, const std::vector<ReplyEntry> &entries) {
  std::string text;
  text += header;
  text += LINE_END;
  text += LINE_END;
  for (const ReplyEntry &entry : entries) {
    for (const auto &[name, value] : entry) {
      text += FIELD_LEAD;
      text += name;
      text += FIELD_SEPARATOR;
      text += value;
      text += LINE_END;
    }
    text += LINE_END;
  }
  return text;
}
