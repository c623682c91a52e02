// Platform shims: calls whose work lies with the platform (window icon from
// resources, shell address opening, soft keyboard). On desktop systems most
// of them do nothing.
#pragma once

// Converts Latin-1 text to UTF-8; always terminated; returns the buffer.
char *q7f_windows_text_to_utf8(const char *text, char *buffer, int size);
// Opens an address with the desktop's default handler; false when that
// could not be started.
bool q7f_open_url(const char *url);
int q7f_run_url();
void q7f_android_support_helper();
void q7f_open_edit_box();
void q7f_show_soft_keyboard();
void _q7f_reset_android_bg_color();
bool q7f_enable_internal_png_handler();
