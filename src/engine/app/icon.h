#pragma once
// The game's icon, drawn in code at any size: a parking sign's white P on blue above a
// yellow bay line. The window shows it and the install puts it in several sizes.
#include <cstdint>
#include <vector>

namespace pk::engine {

// size x size RGBA pixels, rows top to bottom, edges smoothed.
std::vector<uint8_t> drawIcon(int size);

}  // namespace pk::engine
