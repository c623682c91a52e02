// q7net: the network library's core. Requests are plain HTTP GETs with their
// arguments in the query string, fetched by a URL runner (by default the curl
// program) that returns the reply body as text; replies are short documents
// of name/value lines parsed into Q7NET_DATA records. Every call blocks its
// caller until the reply is in. Depends on nothing but the C library.
#pragma once

#include <cstdio>

inline constexpr int Q7NET_MAX_ARGUMENTS = 256;
inline constexpr int Q7NET_TEMP_DIR_SIZE = 1024;

// Fetches a URL and returns the reply body as a new text (freed with free())
// or null when there is no reply.
using Q7NET_URL_RUNNER = char *(*)(const char *url);

// Escaped argument names and values in the order they were added.
struct Q7NET_ARGUMENTS {
  char *key[Q7NET_MAX_ARGUMENTS];
  char *val[Q7NET_MAX_ARGUMENTS];
  int count;
};

// One "name: value" line of a reply entry; both null in an unused slot.
struct Q7NET_DATA_FIELD {
  char *name;
  char *value;
};

// An entry has one slot for each of its field lines.
struct Q7NET_DATA_ENTRY {
  Q7NET_DATA_FIELD **field;
  int fields;
};

// A parsed reply: its first line (the whole text for an "Error" or "ack"
// reply) and its entries.
struct Q7NET_DATA {
  char *header;
  Q7NET_DATA_ENTRY **entry;
  int entries;
};

extern char q7net_temp_dir[Q7NET_TEMP_DIR_SIZE];

// Installs the runner (the curl runner when null) and the folder for the
// runner's temporary files (with its trailing separator). A folder name that
// does not fit is refused; the runner is installed all the same.
bool q7net_setup(Q7NET_URL_RUNNER runner, const char *temp_dir);
// The HTTP client program, looked up on PATH.
const char *q7net_get_curl_command();

Q7NET_ARGUMENTS *q7net_create_arguments();
void q7net_destroy_arguments(Q7NET_ARGUMENTS *args);
// Appends an escaped pair; false when the list is full or the name or value
// is null or empty.
bool q7net_add_argument(Q7NET_ARGUMENTS *args, const char *name, const char *value);
// Percent-encodes every byte but A-Z a-z 0-9 - . _ ~; null for an empty text.
char *q7net_escape(const char *text);

// The request URL ("url?key=val&...") run through the runner; the reply or null.
char *q7net_get_raw_data(const char *url, Q7NET_ARGUMENTS *args);
// The request run and its reply parsed; null when there is no reply or it
// does not parse.
Q7NET_DATA *q7net_get_data(const char *url, Q7NET_ARGUMENTS *args);
Q7NET_DATA *q7net_get_data_from_string(const char *text);
void q7net_destroy_data(Q7NET_DATA *data);
void q7net_destroy_data_entry(Q7NET_DATA_ENTRY *entry);
// The value of the first field called `name` in entry `index`, owned by the
// record, or null.
const char *q7net_get_data_entry_field(Q7NET_DATA *data, int index, const char *name);
// The message of an "Error: message" reply, owned by the record, or null.
const char *q7net_get_error(Q7NET_DATA *data);
// True for an "Error" reply: the server refused the request.
bool q7net_is_error_reply(const Q7NET_DATA *data);

// The CR LF ended line at *pos of a text of `size` bytes, as a new text, with
// *pos moved past its CR LF; null when no complete line starts there.
char *q7net_get_line(const char *text, int size, unsigned *pos);
// Copies from src at *pos into dst (of `size` bytes) up to a CR or until dst
// is full, never reading at or past `len`. True when it stopped at a CR LF,
// which it steps over.
bool q7net_read_line(const char *src, char *dst, int len, int size, unsigned *pos);
// The whole file as a new text, and the file deleted; null (the file left
// alone) when it cannot be read.
char *q7net_load_file(const char *path);
// Copies at most size - 1 characters and always terminates dst.
void q7net_strcpy(char *dst, const char *src, int size);

// The reply log: every reply, one after another; user keys are masked.
bool q7net_open_log_file(const char *path);
void q7net_close_log_file();
