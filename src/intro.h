// The title screen.
#pragma once

struct APP_INSTANCE;

void mrb_intro_logic(APP_INSTANCE *app);
void mrb_intro_render(APP_INSTANCE *app);
