// The window's icon where the platform takes it as images rather than from
// the program's resources: loaded once from image files, kept in memory and
// given to every display the framework makes, so that a mode change that
// re-creates the window keeps its icon.
#pragma once

// Loads the images (one file per size, any order) and gives them to the
// window. Files that do not load are left out; returns how many did.
int q7f_set_window_icons(const char *const *files, int count);

