#pragma once
// What the browser build asks of its page; the desktop has none of it.
#ifdef __EMSCRIPTEN__

namespace pk::engine {

// True while the page rests the game: its tab is hidden, or it asks to turn the phone sideways.
bool browserResting();
// True when the browser draws WebGL in software. A browser names its WebGL, not the GPU, so a
// scratch canvas's unmasked renderer is asked, before the game's canvas holds a context.
bool browserDrawsInSoftware();
// The page calls the game's frame again after `seconds` on a timer, or at the next animation
// frame once input comes: a frame that draws nothing asks the browser for no frame of its own.
void browserCallAgainIn(double seconds);
// Back to one call per animation frame, once a frame is drawn again.
void browserCallAgainEachFrame();

}  // namespace pk::engine

#endif
