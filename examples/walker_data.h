// What the walker example and its data generator agree on: the files in
// the example's data folder, the tile size and the map's layers.
#pragma once

namespace walker_map {

// The data folder beside the example's executable and the files in it.
inline constexpr const char *DATA_FOLDER = "walker_data";
inline constexpr const char *TILESET_FILE = "walker.tileset";
inline constexpr const char *TILEMAP_FILE = "walker.tilemap";
inline constexpr const char *COLLISION_FILE = "walker.collision";
inline constexpr const char *CHARACTER_FILE = "walker.animation";
inline constexpr const char *FONT_FILE = "walker.vfont";

inline constexpr int TILE = 16;
inline constexpr int MAP_WIDTH = 48;
inline constexpr int MAP_HEIGHT = 15;
// The hills behind move at half the camera's speed.
inline constexpr int BACK_LAYER = 0;
inline constexpr int FRONT_LAYER = 1;
inline constexpr float BACK_SPEED = 0.5f;

// The walker's body inside its 16 x 16 picture, and the spacing of its
// collision test points.
inline constexpr float BODY_LEFT = 2, BODY_WIDTH = 12;
inline constexpr int POINT_SPACING = 4;

}  // namespace walker_map
