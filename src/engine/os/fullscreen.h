#pragma once
// F11 for one window. With a window manager SDL's desktop fullscreen does it; on a bare X
// server nobody acts on that request (SDL would report the display's size while the window
// keeps its own), so the window is made to cover the display itself.
struct SDL_Window;

namespace pk::engine {

class Fullscreen {
 public:
  explicit Fullscreen(SDL_Window* window) : win_(window) {}
  // Into fullscreen, or back to the window as it was.
  void toggle();
  bool on() const;
  // True when an X window manager (or any non-X display) is there to do fullscreen.
  static bool windowManagerPresent(SDL_Window* window);

 private:
  SDL_Window* win_;
  bool covering_ = false;  // our own fullscreen, without a window manager
  int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
};

}  // namespace pk::engine
