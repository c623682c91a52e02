// The user's cache folder: files the framework can always make again (glyph
// sheets) kept between runs to save start-up time. A cache file that is
// missing, unreadable or damaged is never an error; its reader rebuilds it.
// Files are replaced atomically, so a reader never sees half of one, even
// with two copies of the program writing the same file at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The cache folder, made when missing: $XDG_CACHE_HOME (when it is an
// absolute path) or ~/.cache, then the package's name. Empty when it has no
// package name yet, no home or cannot be made. The first time a run asks
// for a folder, replacements left in it by killed writers ("<name>.XXXXXX",
// older than a minute, so that a writer still at work keeps its file) are
// removed.
std::string q7f_cache_folder();

// The whole file into bytes; false when it is missing, unreadable or larger
// than limit bytes.
bool q7f_read_file_bytes(const char *path, std::size_t limit, std::vector<unsigned char> *bytes);

// A cache file by its name inside the cache folder (no folders in the
// name); false when there is no such file or it is larger than limit.
bool q7f_read_cache_file(const char *name, std::size_t limit, std::vector<unsigned char> *bytes);
// Replaces a cache file by the bytes through a temporary file in the same
// folder; false, with the old file intact, when it cannot be written.
bool q7f_write_cache_file(const char *name, const std::vector<unsigned char> &bytes);

// A 64-bit hash of the bytes that goes on from seed, to tell contents apart
// and to find damage; not for anything an attacker chooses.
std::uint64_t q7f_hash_bytes(const void *data, std::size_t size, std::uint64_t seed = 0);
