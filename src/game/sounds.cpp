// The game's sound effects behind the player's switch. Depends on the
// framework's samples and the instance's loaded sounds.
#include "src/game/sounds.h"

#include "q7f/audio/sound.h"
#include "src/main.h"

bool mrb_play_sound(const APP_INSTANCE *app, int slot, float gain, float pan) {
  if (!app || !app->sound_enabled || slot < 0 || slot >= MRB_MAX_SAMPLES || !app->sample[slot]) return false;
  return q7f_play_sample(app->sample[slot], gain, pan, 1.0f);
}
