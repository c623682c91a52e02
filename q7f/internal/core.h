// What start-up and tear-down share with the modules they bring up.
#pragma once

#include <cstddef>

// Copies text into a fixed buffer; false (and an empty buffer) when it does
// not fit.
bool _q7f_copy_text(char *buffer, std::size_t size, const char *text);

// Names "settings.ini" and "user_data.ini" in the per-user folders, removes
// what killed saves left behind, reads both files (a missing or unreadable
// one reads as empty) and the option table from the first. False only when
// no configuration object can be made.
bool _q7f_open_config_files();
// Saves both files and lets go of them.
void _q7f_close_config_files();

// Looks for the data folder's marker and changes into the folder holding it.
// Returns true when the marker was found.
bool _q7f_find_data_folder();
