// The two configuration files, "settings.ini" and "user_data.ini", and the
// integer option table kept in the first.
#pragma once

// Stores an option and records it in section "Options" of "settings.ini".
void q7f_set_option(int index, int value);
// True when "settings.ini" holds a value for the option, whatever it is.
bool q7f_option_is_set(int index);

// Writes "settings.ini" or "user_data.ini" safely: the old file stays intact
// when the write fails. False when there is nothing to write or it failed.
bool q7f_save_config();
bool q7f_save_user_data();
// While set, both saves write nothing and answer true: a replayed session
// must leave the player's files as they were.
extern bool q7f_saves_held;
