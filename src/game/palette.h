// The game's named colours: the sky blue of the load screen and of level 0,
// the level colours, and the tints of text and its shadows.
#pragma once

#include <allegro5/allegro.h>

inline constexpr int MRB_LEVEL_COLORS = 10;

// A colour from 8-bit channels, as the art was painted.
constexpr ALLEGRO_COLOR mrb_rgb(int r, int g, int b, float a = 1.0f) {
  return ALLEGRO_COLOR{r / 255.0f, g / 255.0f, b / 255.0f, a};
}

inline constexpr ALLEGRO_COLOR MRB_COLOR_SKY = mrb_rgb(47, 151, 218);
inline constexpr ALLEGRO_COLOR MRB_COLOR_WHITE = {1, 1, 1, 1};
inline constexpr ALLEGRO_COLOR MRB_COLOR_YELLOW = {1, 1, 0, 1};
inline constexpr ALLEGRO_COLOR MRB_COLOR_SELECTED = mrb_rgb(255, 150, 40);  // the menu item keys or the pointer are on
inline constexpr ALLEGRO_COLOR MRB_COLOR_SHADOW = {0, 0, 0, 0.5f};       // text shadows, dimming
inline constexpr ALLEGRO_COLOR MRB_COLOR_DEEP_SHADOW = {0, 0, 0, 0.75f};  // messages over the picture

// One colour per level, repeating; level 0 is the sky.
inline constexpr ALLEGRO_COLOR MRB_LEVEL_COLOR[MRB_LEVEL_COLORS] = {
    mrb_rgb(47, 151, 218), mrb_rgb(48, 196, 218), mrb_rgb(48, 218, 192), mrb_rgb(48, 218, 134),
    mrb_rgb(147, 186, 33), mrb_rgb(186, 178, 33), mrb_rgb(218, 175, 48), mrb_rgb(218, 123, 48),
    mrb_rgb(218, 48, 48),  mrb_rgb(204, 48, 218),
};
