// User keys: new keys from the system's random source, and the digest under
// which a key is stored and looked up, so that neither the database nor the
// log ever holds a key in the clear.
#pragma once

#include <string>

// 128 random bits as 32 lower-case hexadecimal digits; empty when the
// system's random source fails.
std::string new_user_key();
// The key's SHA-256 digest in hexadecimal.
std::string user_key_digest(const std::string &key);
