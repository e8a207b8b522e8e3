#pragma once
// A gamepad's sticks and triggers as they stand when it connects. SDL reports an axis only once
// it moves from its first reading, and a browser shows a pad only once it is used, mid-push:
// without these the first push of each axis would be lost.
#include <SDL.h>

#include <optional>
#include <vector>

#include "engine/core/input_event.h"

namespace pk::engine {

// The game's name for an SDL controller axis, if the game uses it.
std::optional<PadAxis> padAxisOf(Uint8 sdlAxis);

// Appends one PadAxis event for each axis the game uses, at its current value.
void primePad(SDL_GameController* pad, SDL_JoystickID id, std::vector<InputEvent>& out);

}  // namespace pk::engine
