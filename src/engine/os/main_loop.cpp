#include "engine/os/main_loop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdio>
#include <exception>
#endif

namespace pk::engine {

#ifdef __EMSCRIPTEN__
namespace {
std::function<bool()> gFrame;

void browserFrame() {
  bool more = false, failed = false;
  try {
    more = gFrame();
  } catch (const std::exception& e) {
    // No caller to return an error to: say it on the console and stop, as the desktop exits.
    std::fprintf(stderr, "parking: bad content: %s\n", e.what());
    failed = true;
  }
  if (more) return;
  emscripten_cancel_main_loop();
  // A tab is not the game's to close: the page says the game has ended, and how to start again.
  EM_ASM({ if (Module.onGameEnded) Module.onGameEnded($0 != 0); }, failed ? 1 : 0);
}
}  // namespace

void runMainLoop(std::function<bool()> frame) {
  gFrame = std::move(frame);
  // The caller's stack stays as it is, so the frame may keep referring to its locals.
  emscripten_set_main_loop(browserFrame, 0, 1);
}
#else
void runMainLoop(std::function<bool()> frame) {
  while (frame()) {
  }
}
#endif

}  // namespace pk::engine
