// Screenshots: where they go and how they are numbered. They are kept in the
// player's pictures folder under "Marblo", never in the data folder, which is
// build output or a read-only system folder.
#pragma once

#include <string>

// The folder for screenshots: "Marblo" in the XDG pictures folder named in
// user-dirs.dirs, else in ~/Pictures. Empty when there is no home folder.
std::string mrb_screenshot_folder();
// The pictures folder named by the text of a user-dirs.dirs file, with
// "$HOME" replaced by `home`; empty when the file names none.
std::string mrb_pictures_folder_from_user_dirs(const std::string &text, const std::string &home);
// One more than the highest N of the "screen_N.png" files in the folder, 0
// when there is none.
int mrb_next_screenshot_number(const std::string &folder);
