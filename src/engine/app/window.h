#pragma once
// The game window: events in, frames out. Built on SDL2 and OpenGL.
#include <memory>
#include <string>

#include "engine/core/engine.h"

namespace pk::engine {

class Window {
 public:
  // Opens the game window; nullptr and a one-line reason when there is no display.
  static std::unique_ptr<Window> open(Engine& engine, std::string* error);
  virtual ~Window() = default;

  // Handles pending events (input state, taps, resize, minimise, close); false once closed.
  virtual bool pump() = 0;
  // True while minimised: the game does not advance, as a phone app in the background.
  virtual bool minimized() const = 0;
  // The frame's real delta in seconds, measured by the last pump().
  virtual float frameDelta() = 0;
  // Draws the current scene, its UI and overlays, and presents the frame.
  virtual void render() = 0;
  // F11: into fullscreen or back, with or without a window manager.
  virtual void toggleFullscreen() = 0;
  // Writes the last drawn frame as PNG.
  virtual bool screenshot(const std::string& path, std::string* error) = 0;
};

}  // namespace pk::engine
