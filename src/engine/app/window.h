#pragma once
// The game window as the loop sees it: input events in, frames out. Window::open gives the
// engine's presenter (presenter.cpp) drawing over the OS backend (engine/os/backend.h);
// NullWindow stands in for both in headless runs.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/input_event.h"

namespace pk::engine {

// What a drawn frame shows beyond the scene itself.
struct FrameView {
  std::optional<uint32_t> wheel;  // the steering-wheel image and its drawn angle in degrees
  float wheelAngle = 0;
  float gameSeconds = 0;  // scaled game time the frame's ticks advanced (spinning wheels)
  bool replayingCrash = false;   // the scene shows the crash again, slowed down
  std::optional<Vec3> mark;      // a point to mark in the world: where the crash happened
  bool steerButtons = false;  // the wheel is drawn as left/right buttons (the player's choice)
  int steerHeld = 0;          // which of them is held: -1 left, 1 right
  bool helpers = false;       // the behaviours' helper lines over the scene (F4)
};

class Window {
 public:
  // Opens the game window; nullptr and a one-line reason when there is no display.
  static std::unique_ptr<Window> open(Engine& engine, std::string* error);
  virtual ~Window() = default;

  // Reads pending events: the game's input is appended to `events` in order (pointers in
  // drawable pixels). False once the window is closed.
  virtual bool pump(std::vector<InputEvent>& events) = 0;
  // True while minimised: the game does not advance, as a phone app in the background.
  virtual bool minimized() const = 0;
  // Steady real seconds; the game ticks by it.
  virtual double now() const = 0;
  // Draws the current scene, its UI and overlays, and presents the frame; never faster than the display.
  virtual void render(const FrameView& view) = 0;
  // Into fullscreen or back, with or without a window manager (nothing without a window).
  virtual void toggleFullscreen() {}
  // Writes the current frame as PNG; false and a reason when it cannot.
  virtual bool screenshot(const std::string& path, std::string* error) = 0;
  // Paced (the default): no more frames than the display shows; unpaced for benchmarks.
  virtual void setPaced(bool paced) = 0;
  // False for the headless stand-in.
  virtual bool shows() const = 0;
};

}  // namespace pk::engine
