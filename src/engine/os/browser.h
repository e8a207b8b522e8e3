#pragma once
// What the browser build asks of its page; the desktop has none of it.
#ifdef __EMSCRIPTEN__

namespace pk::engine {

// True while the page rests the game: its tab is hidden, or it asks to turn the phone sideways.
bool browserResting();
// True when the browser draws WebGL in software. A browser names its WebGL, not the GPU, so a
// scratch canvas's unmasked renderer is asked, before the game's canvas holds a context.
bool browserDrawsInSoftware();

}  // namespace pk::engine

#endif
