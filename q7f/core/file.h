// File and path helpers for the framework's loaders, and the two small
// stream encodings of their formats: a float as a length byte and its "%f"
// text, a string as a signed 16-bit little-endian length and its bytes.
#pragma once

#include <allegro5/allegro.h>
#include <sys/types.h>

#include <functional>

using Q7F_SCAN_PROC = void (*)(const char *name, bool is_folder, void *data);

ALLEGRO_FILE *q7f_open_file(const char *path, const char *filename, const char *mode);
char *q7f_get_filename(const char *path, const char *filename, char *buffer, int size);
int q7f_checksum_file(const char *name);
bool q7f_copy_file(const char *from, const char *to);
// Saves a file that is never seen half-written, even after a crash or with
// the disk full: write fills a private temporary file in the same folder
// ("<path>.XXXXXX"), which is flushed to disk and renamed over path, and
// then the folder itself is flushed so that the rename lasts. False, with
// the old file untouched and the temporary file gone, when any step fails.
// A new file gets new_mode; a file that exists keeps its own.
bool q7f_save_file(const char *path, const std::function<bool(ALLEGRO_FILE *)> &write, mode_t new_mode = 0644);
int q7f_file_size(const char *name);
int q7f_get_file_mtime(const char *name);
// The part after the last separator; null when the path ends with one.
const char *q7f_get_path_filename(const char *path);
// The part from the last "." on; the whole path when it has none.
const char *q7f_get_path_extension(const char *path);

float q7f_fread_float(ALLEGRO_FILE *file);
bool q7f_fwrite_float(ALLEGRO_FILE *file, float value);
// A new text freed with free(), or null at the end of the file.
char *q7f_load_string_f(ALLEGRO_FILE *file);
bool q7f_save_string_f(ALLEGRO_FILE *file, const char *text);

bool q7f_scan_files(const char *path, Q7F_SCAN_PROC callback, bool recursing, void *data);
void q7f_remove_directory(const char *path);

float q7f_distance(float x1, float y1, float x2, float y2);
