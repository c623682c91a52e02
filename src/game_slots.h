// The image and sound slots the game screen uses, by what they show or play.
#pragma once

inline constexpr int MRB_IMAGE_BALL_EYES = 8;
inline constexpr int MRB_IMAGE_COMBO = 9;
inline constexpr int MRB_IMAGE_EMO_BG = 17;
inline constexpr int MRB_IMAGE_EMO_FG = 18;
inline constexpr int MRB_IMAGE_EMO_FIRST_FACE = 19;  // then blink, woah, dead
inline constexpr int MRB_IMAGE_TARGET = 23;

inline constexpr int MRB_SOUND_LEVEL = 0;
inline constexpr int MRB_SOUND_COLLECT = 1;
inline constexpr int MRB_SOUND_DEATH = 2;
inline constexpr int MRB_SOUND_START = 3;
inline constexpr int MRB_SOUND_SCORE_UP = 4;
inline constexpr int MRB_SOUND_EXTRA_LIFE = 5;
