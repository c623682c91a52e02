// Where captured videos go: the player's videos folder (the XDG videos
// folder, else ~/Videos), in a folder of the program's own, under a name
// that no earlier video has taken.
#pragma once

#include <string>

// The XDG videos folder named in user-dirs.dirs, else $HOME/Videos; empty
// when neither can be worked out.
std::string avc_videos_folder();

// Creates the file empty when no file of that name exists; false, with
// errno telling why, when one does or it cannot be created.
bool avc_reserve_file(const std::string &path);

// Makes <videos folder>/<program folder> when missing and creates an empty
// file there under the name, or under "name_1.ext", "name_2.ext" and so on
// when it is taken, so that no video is ever overwritten. Returns the file's
// path; empty when the folder cannot be made or no name is free.
std::string avc_reserve_video_file(const char *program_folder, const char *name);
