// User keys: random generation and the stored digest.
#include "server/keys.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <array>
#include <cerrno>

namespace {

// Makes user keys by reading KEY_BYTES bytes from getrandom and writing them as hex, and turns a
// key into the hex of its SHA-256 digest through EVP_Digest; both use the hex helper, and both
// return an empty string on failure.
constexpr std::size_t KEY_BYTES = 16;
constexpr char HEX_DIGITS[] = "0123456789abcdef";

std::string hex(const unsigned char *bytes, std::size_t count) {
  std::string text;
  text.reserve(count * 2);
  for (std::size_t i = 0; i < count; i++) {
    // The high nibble comes first, so the byte 0xA7 becomes "a7".
    text += HEX_DIGITS[bytes[i] >> 4];
    text += HEX_DIGITS[bytes[i] & 15];
  }
  return text;
}

}  // namespace

std::string new_user_key() {
  std::array<unsigned char, KEY_BYTES> bytes;
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    // An interrupted call is retried; any other error, or a read of zero bytes, gives an empty
    // key.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    got += static_cast<std::size_t>(n);
  }
  return hex(bytes.data(), bytes.size());
}

std::string user_key_digest(const std::string &key) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
  unsigned int length = 0;
  if (!EVP_Digest(key.data(), key.size(), digest.data(), &length, EVP_sha256(), nullptr)) return {};
  return hex(digest.data(), length);
}
