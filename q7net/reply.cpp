// Reply records: splitting a reply into CR LF lines, parsing its entries of
// "name: value" fields into a Q7NET_DATA, the "Error" and "ack" replies, and
// the small text and file helpers the parser and the runner share.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "q7net/q7net.h"

namespace {

constexpr std::string_view ERROR_WORD = "Error";
constexpr std::string_view ACK_WORD = "ack";
// "Error: " comes before the message.
constexpr std::size_t ERROR_PREFIX = 7;

char *duplicate(std::string_view text) {
  char *copy = static_cast<char *>(std::malloc(text.size() + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

bool is_word_reply(std::string_view text) {
  return (text.size() >= ERROR_WORD.size() && text.starts_with(ERROR_WORD)) ||
         (text.size() >= ACK_WORD.size() && text.starts_with(ACK_WORD));
}

// The complete (CR LF ended) lines from the start; a lone CR or an unended
// last line stops the split, as it stops q7net_get_line.
std::vector<std::string_view> complete_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t cr = text.find('\r', pos);
    if (cr == std::string_view::npos || cr + 1 >= text.size() || text[cr + 1] != '\n') break;
    lines.push_back(text.substr(pos, cr - pos));
    pos = cr + 2;
  }
  return lines;
}

// Field lines are "<lead>name<:><separator>value"; the lead and the
// separator are not part of the name or the value.
bool split_field(std::string_view line, std::string_view *name, std::string_view *value) {
  std::size_t colon = line.size() > 1 ? line.find(':', 1) : std::string_view::npos;
  if (colon == std::string_view::npos || colon + 1 >= line.size()) return false;
  *name = line.substr(1, colon - 1);
  *value = line.substr(colon + 2);
  return true;
}

Q7NET_DATA *word_reply(std::string_view text) {
  auto *data = static_cast<Q7NET_DATA *>(std::calloc(1, sizeof(Q7NET_DATA)));
  if (!data) return nullptr;
  data->header = duplicate(text);
  if (!data->header) {
    std::free(data);
    return nullptr;
  }
  return data;
}

// The field lines of each counted entry: an empty line opens the next
// entry, the one after the last counted entry ends the reply, and lines the
// field split refuses use no slot.
std::vector<std::vector<std::string_view>> entry_fields(const std::vector<std::string_view> &lines, int entries) {
  std::vector<std::vector<std::string_view>> fields(entries);
  int entry = -1;
  for (std::size_t i = 1; i < lines.size(); i++) {
    if (lines[i].empty()) {
      if (++entry >= entries) break;
      continue;
    }
    std::string_view name, value;
    if (entry >= 0 && split_field(lines[i], &name, &value)) fields[entry].push_back(lines[i]);
  }
  return fields;
}

// One entry with a slot for each of its field lines and no more, so that
// memory follows the length of the reply, not entries times the longest one.
Q7NET_DATA_ENTRY *make_entry(const std::vector<std::string_view> &lines) {
  auto *entry = static_cast<Q7NET_DATA_ENTRY *>(std::calloc(1, sizeof(Q7NET_DATA_ENTRY)));
  if (!entry || lines.empty()) return entry;
  entry->field = static_cast<Q7NET_DATA_FIELD **>(std::calloc(lines.size(), sizeof(Q7NET_DATA_FIELD *)));
  if (!entry->field) return q7net_destroy_data_entry(entry), nullptr;
  entry->fields = static_cast<int>(lines.size());
  for (std::size_t s = 0; s < lines.size(); s++) {
    std::string_view name, value;
    split_field(lines[s], &name, &value);
    auto *field = static_cast<Q7NET_DATA_FIELD *>(std::calloc(1, sizeof(Q7NET_DATA_FIELD)));
    entry->field[s] = field;
    if (!field) return q7net_destroy_data_entry(entry), nullptr;
    field->name = duplicate(name);
    field->value = duplicate(value);
    if (!field->name || !field->value) return q7net_destroy_data_entry(entry), nullptr;
  }
  return entry;
}

}  // namespace

Q7NET_DATA *q7net_get_data_from_string(const char *text) {
  if (!text) return nullptr;
  std::string_view reply = text;
  if (is_word_reply(reply)) return word_reply(reply);

  std::vector<std::string_view> lines = complete_lines(reply);
  // The first line is the header; each empty line after it closes a block,
  // and the block before the first one is the header's own.
  int empty_lines = static_cast<int>(std::count(lines.begin() + (lines.empty() ? 0 : 1), lines.end(), ""));
  if (empty_lines == 0) return nullptr;

  auto *data = static_cast<Q7NET_DATA *>(std::calloc(1, sizeof(Q7NET_DATA)));
  if (!data) return nullptr;
  std::vector<std::vector<std::string_view>> fields = entry_fields(lines, empty_lines - 1);
  data->header = duplicate(lines[0]);
  if (!fields.empty()) {
    data->entry = static_cast<Q7NET_DATA_ENTRY **>(std::calloc(fields.size(), sizeof(Q7NET_DATA_ENTRY *)));
  }
  if (!data->header || (!fields.empty() && !data->entry)) return q7net_destroy_data(data), nullptr;
  data->entries = static_cast<int>(fields.size());
  for (std::size_t i = 0; i < fields.size(); i++) {
    data->entry[i] = make_entry(fields[i]);
    if (!data->entry[i]) return q7net_destroy_data(data), nullptr;
  }
  return data;
}

void q7net_destroy_data_entry(Q7NET_DATA_ENTRY *entry) {
  if (!entry) return;
  for (int s = 0; s < entry->fields; s++) {
    if (!entry->field[s]) continue;
    std::free(entry->field[s]->name);
    std::free(entry->field[s]->value);
    std::free(entry->field[s]);
  }
  std::free(entry->field);
  std::free(entry);
}

void q7net_destroy_data(Q7NET_DATA *data) {
  if (!data) return;
  for (int i = 0; i < data->entries; i++) q7net_destroy_data_entry(data->entry[i]);
  std::free(data->entry);
  std::free(data->header);
  std::free(data);
}

const char *q7net_get_data_entry_field(Q7NET_DATA *data, int index, const char *name) {
  if (!data || !name || index < 0 || index >= data->entries) return nullptr;
  const Q7NET_DATA_ENTRY *entry = data->entry[index];
  for (int s = 0; s < entry->fields; s++) {
    const Q7NET_DATA_FIELD *field = entry->field[s];
    if (field->name && std::strcmp(field->name, name) == 0) return field->value;
  }
  return nullptr;
}

const char *q7net_get_error(Q7NET_DATA *data) {
  if (!data || !data->header) return nullptr;
  std::string_view header = data->header;
  if (header.size() < ERROR_PREFIX + 1 || !header.starts_with(ERROR_WORD)) return nullptr;
  return data->header + ERROR_PREFIX;
}

bool q7net_is_error_reply(const Q7NET_DATA *data) {
  return data && data->header && data->entries == 0 && std::string_view(data->header).starts_with(ERROR_WORD);
}

bool q7net_read_line(const char *src, char *dst, int len, int size, unsigned *pos) {
  if (!src || !dst || !pos || size <= 0) return false;
  int copied = 0;
  while (static_cast<int>(*pos) < len) {
    char c = src[*pos];
    if (c == '\r') {
      dst[copied] = '\0';
      if (static_cast<int>(*pos) + 1 >= len || src[*pos + 1] != '\n') return false;
      *pos += 2;
      return true;
    }
    if (copied >= size - 1) break;
    dst[copied++] = c;
    (*pos)++;
  }
  dst[copied] = '\0';
  return false;
}

char *q7net_get_line(const char *text, int size, unsigned *pos) {
  if (!text || !pos || size < 0 || static_cast<int>(*pos) >= size) return nullptr;
  const char *start = text + *pos;
  const void *cr = std::memchr(start, '\r', size - *pos);
  if (!cr) return nullptr;
  int length = static_cast<int>(static_cast<const char *>(cr) - start);
  char *line = static_cast<char *>(std::malloc(length + 1));
  if (!line) return nullptr;
  unsigned at = *pos;
  if (!q7net_read_line(text, line, size, length + 1, &at)) {
    std::free(line);
    return nullptr;
  }
  *pos = at;
  return line;
}

char *q7net_load_file(const char *path) {
  if (!path) return nullptr;
  FILE *file = std::fopen(path, "rb");
  if (!file) return nullptr;
  std::vector<char> bytes;
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  bool failed = std::ferror(file);
  std::fclose(file);
  if (failed) return nullptr;
  char *text = duplicate(std::string_view(bytes.data(), bytes.size()));
  if (text) std::remove(path);
  return text;
}

void q7net_strcpy(char *dst, const char *src, int size) {
  if (!dst || size <= 0) return;
  if (!src) src = "";
  std::size_t length = std::min(std::strlen(src), static_cast<std::size_t>(size - 1));
  std::memcpy(dst, src, length);
  dst[length] = '\0';
}
