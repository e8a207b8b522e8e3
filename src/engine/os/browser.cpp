/*
 * Asks the page whether to rest and how WebGL is drawn, and sets the pace of Emscripten's main
 * loop by swapping its scheduler. The first timed call saves the original scheduler, which the
 * per-frame call later puts back.
 */
#include "engine/os/browser.h"

#include <emscripten.h>

#include <algorithm>

namespace pk::engine {

namespace {
// Emscripten's main loop asks its scheduler for the next call after each one: at rest that is a
// timer, which the player's input (or the page turning back) cuts short at once.
EM_JS(void, pkCallAgainIn, (int ms), {
  var loop = Browser.mainLoop;
  if (!loop.parkingEachFrame) {
    // Done once, so a timer scheduler is never saved as the original and the listeners aren't
    // added twice.
    loop.parkingEachFrame = loop.scheduler;
    loop.parkingWake = function() {
      // With no timer pending a frame is already on its way, and a second request would run the
      // loop twice.
      if (!loop.parkingTimer) return;
      clearTimeout(loop.parkingTimer);
      loop.parkingTimer = 0;
      Browser.requestAnimationFrame(loop.runner);
    };
    ["pointerdown", "pointermove", "pointerup", "pointercancel", "touchstart", "touchmove", "touchend", "touchcancel",
     "mousedown", "mouseup", "keydown", "keyup", "wheel", "resize", "orientationchange", "visibilitychange",
     "gamepadconnected", "gamepaddisconnected", "focus"].forEach(function(type) {
      window.addEventListener(type, loop.parkingWake, {capture: true, passive: true});
    });
  }
  loop.scheduler = function() {
    // Each call installs a new function holding its own delay.
    loop.parkingTimer = setTimeout(function() {
      loop.parkingTimer = 0;
      loop.runner();
    }, ms);
  };
});

// Does nothing until a timed call has saved a scheduler.
EM_JS(void, pkCallAgainEachFrame, (), {
  var loop = Browser.mainLoop;
  if (loop.parkingEachFrame) loop.scheduler = loop.parkingEachFrame;
});
}  // namespace

bool browserResting() {
  return EM_ASM_INT({ return Module.parkingResting && Module.parkingResting() ? 1 : 0; }) != 0;
}

bool browserDrawsInSoftware() {
  return EM_ASM_INT({
           var g = document.createElement("canvas").getContext("webgl2");
           var e = g && g.getExtension("WEBGL_debug_renderer_info");
           return e && /SwiftShader|llvmpipe|softpipe/.test(g.getParameter(e.UNMASKED_RENDERER_WEBGL)) ? 1 : 0;
         }) != 0;
}

// Rounds to whole milliseconds: 0.0166 becomes 17, and negative times become 0.
void browserCallAgainIn(double seconds) { pkCallAgainIn(std::max(0, int(seconds * 1000 + 0.5))); }

void browserCallAgainEachFrame() { pkCallAgainEachFrame(); }

}  // namespace pk::engine
