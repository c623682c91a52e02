// Text services every screen uses: shadowed text, the blocking one-line
// message shown before slow network calls, and the line editor for names.
#pragma once

#include <allegro5/allegro.h>

#include "q7f/text/font.h"

struct APP_INSTANCE;

inline constexpr int MRB_INITIAL_ENTRY_SIZE = 1024;

// Results of mrb_text_entry_logic.
inline constexpr int MRB_ENTRY_CANCELLED = -1;
inline constexpr int MRB_ENTRY_TYPING = 0;
inline constexpr int MRB_ENTRY_DONE = 1;

extern char *mrb_entry_text;
extern char mrb_initial_entry_text[MRB_INITIAL_ENTRY_SIZE];
extern int mrb_entry_text_max;
extern int mrb_entry_text_pos;

// Draws the text in the shadow colour at the offset, then in its colour.
void mrb_shadow_text(Q7F_FONT *font, ALLEGRO_COLOR color, ALLEGRO_COLOR shadow_color, float x, float y,
                     float shadow_x, float shadow_y, int flags, const char *text);
// Draws a message over the current picture and shows it at once.
void mrb_show_message(APP_INSTANCE *app, const char *text);

// Starts editing the text in buffer (at most size - 1 characters).
void mrb_enter_text(char *buffer, int size);
// One character of editing per tick: MRB_ENTRY_DONE on Enter,
// MRB_ENTRY_CANCELLED on Escape (the text is restored), else MRB_ENTRY_TYPING.
int mrb_text_entry_logic();
