// Names of the game's image, sound and font slots in APP_INSTANCE. The values
// are the slot numbers the stored data and older code use, so they never
// change.
#pragma once

// Image slots, APP_INSTANCE::bitmap.
inline constexpr int MRB_IMAGE_BALL_RED = 0;
inline constexpr int MRB_IMAGE_BALL_GREEN = 1;
inline constexpr int MRB_IMAGE_BALL_BLUE = 2;
inline constexpr int MRB_IMAGE_BALL_PURPLE = 3;
inline constexpr int MRB_IMAGE_BALL_YELLOW = 4;
inline constexpr int MRB_IMAGE_BALL_ORANGE = 5;
inline constexpr int MRB_IMAGE_BALL_BLACK = 6;
inline constexpr int MRB_IMAGE_BALL_EYES = 8;
inline constexpr int MRB_IMAGE_COMBO = 9;
inline constexpr int MRB_IMAGE_PARTICLE = 10;
inline constexpr int MRB_IMAGE_LOGO = 16;
inline constexpr int MRB_IMAGE_EMO_BG = 17;
inline constexpr int MRB_IMAGE_EMO_FG = 18;
inline constexpr int MRB_IMAGE_EMO_NORMAL = 19;
inline constexpr int MRB_IMAGE_EMO_BLINK = 20;
inline constexpr int MRB_IMAGE_EMO_WOAH = 21;
inline constexpr int MRB_IMAGE_EMO_DEAD = 22;
inline constexpr int MRB_IMAGE_TARGET = 23;
inline constexpr int MRB_IMAGE_CURSOR = 24;
inline constexpr int MRB_IMAGE_BACKGROUND = 25;
inline constexpr int MRB_IMAGE_HAND = 26;
inline constexpr int MRB_IMAGE_HAND_DOWN = 27;
inline constexpr int MRB_IMAGE_SCRATCH = 28;
// Slots below this one share the atlas; the rest stay separate bitmaps.
inline constexpr int MRB_ATLAS_IMAGES = 24;

// Sound slots, APP_INSTANCE::sample.
inline constexpr int MRB_SOUND_LEVEL_START = 0;
inline constexpr int MRB_SOUND_COLLECT = 1;
inline constexpr int MRB_SOUND_LOSE_LIFE = 2;
inline constexpr int MRB_SOUND_PLAY = 3;
inline constexpr int MRB_SOUND_SCORE_UP = 4;
inline constexpr int MRB_SOUND_EXTRA_LIFE = 5;
inline constexpr int MRB_SOUND_MENU_MOVE = 6;     // the selection moved
inline constexpr int MRB_SOUND_MENU_CONFIRM = 7;  // an item was chosen
inline constexpr int MRB_SOUND_MENU_BACK = 8;     // a page was left
inline constexpr int MRB_SOUNDS = 9;

// Font slots, APP_INSTANCE::font.
inline constexpr int MRB_FONT_NORMAL = 0;  // 16 pixels
inline constexpr int MRB_FONT_LARGE = 1;   // 32 pixels
inline constexpr int MRB_FONT_SMALL = 2;   // 8 pixels
inline constexpr int MRB_FONT_MEDIUM = 3;  // 14 pixels
