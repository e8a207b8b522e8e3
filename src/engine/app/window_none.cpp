// Stands in until the SDL window lands: every run is windowless.
#include "engine/app/window.h"

namespace pk::engine {

std::unique_ptr<Window> Window::open(Engine&, std::string* error) {
  if (error) *error = "no display: the game window is not built in this version; use --headless";
  return nullptr;
}

}  // namespace pk::engine
