// Sound effects.
#pragma once

void _q7f_clean_up_sound_data();
