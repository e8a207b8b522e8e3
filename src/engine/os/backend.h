#pragma once
// The operating system under the game window: the window and its GL context, OS events turned
// into the game's input, real time and the display's pace. One implementation on SDL serves the
// desktop and the browser (sdl_backend.cpp, the page's own parts in browser.cpp); the engine's
// presenter draws above it, and a headless run has none.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/input_event.h"

namespace pk::engine {

struct PixelSize {
  int w = 0, h = 0;
};

class Backend {
 public:
  // Opens the game window (titled `title`, with a 64x64 RGBA icon) and its GL context, made
  // current; nullptr and a one-line reason when there is no display.
  static std::unique_ptr<Backend> open(const std::string& title, const std::vector<uint8_t>& icon64,
                                       std::string* error);
  virtual ~Backend() = default;

  // Appends pending OS events to `events` as the game's input, in order (pointers in drawable
  // pixels; a new drawable size as a Screen event). False once the window is closed.
  virtual bool pump(std::vector<InputEvent>& events) = 0;
  // True once after the window shows again: what was on screen may be gone, so draw anew.
  virtual bool exposed() = 0;
  // True while minimised, hidden, or (in the browser) while the page rests the game.
  virtual bool minimized() const = 0;
  // Steady real seconds.
  virtual double now() const = 0;
  // The drawing buffer's size in pixels.
  virtual PixelSize drawable() const = 0;
  // Starts Dear ImGui's frame on its platform side (its drawing side is the presenter's).
  virtual void newUiFrame() = 0;
  // Shows the frame drawn; when paced, never sooner than the display's next refresh.
  virtual void present() = 0;
  // Paced (the default) or as fast as the machine goes (benchmarks).
  virtual void setPaced(bool paced) = 0;
  // Sleeps until an OS event comes or `seconds` pass (a frame at rest); the browser returns at once
  // and its page calls again after `seconds`, on a timer rather than at an animation frame.
  virtual void waitEvents(double seconds) = 0;
  // Nothing is drawn (minimised): waits about one display frame where nothing else would.
  virtual void idle() = 0;
  // The display's refresh rate in Hz (60 when it does not say).
  virtual double refreshRate() const = 0;
  // Into fullscreen or back, with or without a window manager.
  virtual void toggleFullscreen() = 0;
};

}  // namespace pk::engine
