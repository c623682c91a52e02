// The game's assets and stored choices: images in the size set that suits
// the window (with a fallback to smaller sets), the atlas, fonts, sounds,
// the load screen and the text shapes for score particles. The stored
// choices are read by src/app/settings.h.
#pragma once

#include <allegro5/allegro.h>

#include "q7f/text/font.h"
#include "src/app/settings.h"

struct APP_INSTANCE;

inline constexpr int MRB_MIN_GRAPHICS_SIZE = 1;
inline constexpr int MRB_MAX_GRAPHICS_SIZE = 5;
inline constexpr const char *MRB_IMAGE_PATTERN = "data/graphics/%dx/%s";
inline constexpr const char *MRB_FONT_PATTERN = "data/fonts/kongtext_%dx.ini";

// The multiplier: the setting when there is one, else what the display
// holds of the virtual display, clamped to 1..5.
int mrb_graphics_multiplier(const char *setting, int display_width, int display_height, int virtual_width,
                            int virtual_height);

bool app_load_data(APP_INSTANCE *app);
bool load_graphics(APP_INSTANCE *app);
void free_graphics(APP_INSTANCE *app);
// Loads one image slot from the multiplier's set, else from a smaller one.
bool mrb_load_bitmap(APP_INSTANCE *app, int index, const char *file, int multiplier, int flags);
// The load screen: the colour over the whole display, dimmed when there is
// a font, and the text centred; drawn, then shown.
void _mrb_draw_load_screen(Q7F_FONT *font, ALLEGRO_COLOR color, const char *text);
void _mrb_show_load_screen(Q7F_FONT *font, ALLEGRO_COLOR color, const char *text);
bool create_particle_lists(APP_INSTANCE *app);
// The effects scratch bitmap: redrawn every frame, so it is not kept over a
// loss of the display.
bool mrb_create_scratch_bitmap(APP_INSTANCE *app);
// Destroys the loaded sounds.
void free_sounds(APP_INSTANCE *app);
