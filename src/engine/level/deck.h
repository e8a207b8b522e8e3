#pragma once
// Where a level's floor lies higher than the ground: on its decks and up their ramps.
#include <vector>

#include "engine/level/level.h"

namespace pk::engine::level {

inline constexpr float kMaxDeckHeight = 2.0f;   // leaves a car's headroom under the basement's ceiling
inline constexpr float kDeckWallHeight = 0.7f;  // the walls round a deck, above its top

// Metres above the ground of the floor a car stands on at (x, z) of the level's frame: a
// deck's top, up its ramp the slope between, elsewhere 0.
float floorAt(const std::vector<Level::Deck>& decks, float x, float z);

}  // namespace pk::engine::level
