// The per-user folders and the game's data folder.
#pragma once

// Creates the folder and every missing parent of it.
void q7f_setup_directories(const char *path);
