#pragma once
// One input event of a tick: whatever the window, the on-screen controls or a script did.
// Events are plain values so a run's stream can be recorded and played back exactly.
#include <cstdint>
#include <string>

#include "engine/core/engine.h"

namespace pk::engine {

// Keys the game listens to, whatever the keyboard layout or device they came from. The last
// four are the window's function keys (F3, F4, F9, F11): recorded like the rest, never driving.
enum class Key : int32_t { Up, Down, Left, Right, Handbrake, Back, Enter, Pause, Tab, FrameTimes, Helpers, BugReport, Fullscreen };

// Gamepad axes and buttons, as read from any pad.
enum class PadAxis : int32_t { LeftX, LeftY, LeftTrigger, RightTrigger };
enum class PadButton : int32_t { A, B, Back, Start, DpadUp, DpadDown, DpadLeft, DpadRight };

// The pointer id of a script's taps, apart from the mouse (-1) and fingers (0 and up).
inline constexpr int64_t kScriptPointer = -2;

struct InputEvent {
  enum class Kind : uint8_t {
    Screen,       // at = drawable size in pixels
    PointerDown,  // id: -1 the mouse, -2 a script, >= 0 a finger; at = drawable pixels
    PointerMove,
    PointerUp,
    KeyDown,      // code = Key
    KeyUp,
    PadAxis,      // device, code = PadAxis, value -1..1 (triggers 0..1)
    PadButtonDown,// device, code = PadButton
    PadButtonUp,
    PadRemoved,   // device
    Drive,        // a script holds the driving controls: drive; all zero lets go
    Store,        // a script writes text = key, code = value
    Teleport,     // a script puts object text at at3, heading value
    Away,         // the window went to the background (minimised, a hidden tab): play pauses
  };
  Kind kind = Kind::Screen;
  int64_t id = 0;
  int32_t code = 0;
  int32_t device = 0;
  float value = 0;
  Vec2 at{};
  Vec3 at3{};
  DriveInput drive;
  std::string text;
};

}  // namespace pk::engine
