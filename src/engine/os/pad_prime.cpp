/*
 * Turns SDL's axis numbers into the game's, dropping those without a match, and uses that one
 * mapping to queue a pad's current readings as ordinary axis events.
 */
#include "engine/os/pad_prime.h"

#include <algorithm>

namespace pk::engine {

std::optional<PadAxis> padAxisOf(Uint8 a) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX: return PadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY: return PadAxis::LeftY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return PadAxis::LeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return PadAxis::RightTrigger;
    default: return std::nullopt;
  }
}

void primePad(SDL_GameController* pad, SDL_JoystickID id, std::vector<InputEvent>& out) {
  for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
    auto axis = padAxisOf(Uint8(a));
    if (!axis) continue;
    InputEvent e;
    e.kind = InputEvent::Kind::PadAxis;
    e.device = id;
    e.code = int32_t(*axis);
    // SDL readings run from -32768 to 32767, so the lowest gives about -1.00003; the clamp makes
    // it -1.
    e.value = std::clamp(float(SDL_GameControllerGetAxis(pad, SDL_GameControllerAxis(a))) / 32767.0f, -1.0f, 1.0f);
    out.push_back(e);
  }
}

}  // namespace pk::engine
