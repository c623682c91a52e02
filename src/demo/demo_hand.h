// The hand drawn at the pointer while a demo is recorded, played or
// captured, so that viewers of a video see where the player points.
#pragma once

#include "src/demo/demo_file.h"

struct APP_INSTANCE;

// Loads the hand and the pressed hand from the smallest image set into
// their slots; false, with a line naming the image, when one does not load.
bool mrb_load_demo_hand(APP_INSTANCE *app);
// Draws the hand at the tick's pointer in the current view, pressed while
// slot 0 is down; only in the wide layout and over the field.
void mrb_draw_demo_hand(const APP_INSTANCE *app, const MRB_DEMO_TICK &tick);
