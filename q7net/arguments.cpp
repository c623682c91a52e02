// Request arguments: the list of escaped name/value pairs and the
// percent-encoding that makes any text safe in a query string.
#include <cstdlib>
#include <cstring>

#include "q7net/q7net.h"

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// The unreserved characters of RFC 3986; every other byte, UTF-8 bytes included, is
// percent-encoded.
bool stays_as_is(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

char *q7net_escape(const char *text) {
  // Null or empty text yields null, so q7net_add_argument refuses an argument with an empty name
  // or value.
  if (!text || !*text) return nullptr;
  std::size_t length = std::strlen(text);
  // Three characters per byte at most, and the terminator.
  char *escaped = static_cast<char *>(std::malloc(length * 3 + 1));
  if (!escaped) return nullptr;
  char *out = escaped;
  for (const unsigned char *in = reinterpret_cast<const unsigned char *>(text); *in; in++) {
    // Example: a space, byte 0x20, becomes '%', HEX_DIGITS[2] and HEX_DIGITS[0], giving "%20".
    if (stays_as_is(*in)) {
      *out++ = static_cast<char>(*in);
    } else {
      *out++ = '%';
      *out++ = HEX_DIGITS[*in >> 4];
      *out++ = HEX_DIGITS[*in & 15];
    }
  }
  *out = '\0';
  return escaped;
}

Q7NET_ARGUMENTS *q7net_create_arguments() {
  // Zeroed, so count starts at 0 and the list is empty.
  return static_cast<Q7NET_ARGUMENTS *>(std::calloc(1, sizeof(Q7NET_ARGUMENTS)));
}

void q7net_destroy_arguments(Q7NET_ARGUMENTS *args) {
  if (!args) return;
  // Only the first count slots were filled by q7net_add_argument, so only those are freed.
  for (int i = 0; i < args->count; i++) {
    std::free(args->key[i]);
    std::free(args->val[i]);
  }
  std::free(args);
}

bool q7net_add_argument(Q7NET_ARGUMENTS *args, const char *name, const char *value) {
  if (!args || args->count >= Q7NET_MAX_ARGUMENTS) return false;
  char *key = q7net_escape(name);
  char *val = q7net_escape(value);
  // Either escape can fail; freeing both releases the one that succeeded, since freeing null does
  // nothing, and the list is left unchanged.
  if (!key || !val) {
    std::free(key);
    std::free(val);
    return false;
  }
  args->key[args->count] = key;
  args->val[args->count] = val;
  args->count++;
  return true;
}
