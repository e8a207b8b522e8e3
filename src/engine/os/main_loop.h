#pragma once
// The windowed game's loop: the desktop spins it, a browser calls it once per animation frame.
#include <functional>

namespace pk::engine {

// Calls frame once per displayed frame until it returns false. In the browser it never
// returns: the page keeps the game alive, so whatever follows the call does not run there.
void runMainLoop(std::function<bool()> frame);

}  // namespace pk::engine
