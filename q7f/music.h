// Music player.
#pragma once

void q7f_pause_music();
void q7f_resume_music();
void q7f_stop_music();
