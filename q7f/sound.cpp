// Sound effects.
#include "q7f/sound.h"

void _q7f_clean_up_sound_data() {}
