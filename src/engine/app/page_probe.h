#pragma once
// The browser build's window for tests into the running game: the page asks by name what the
// script language's print says, and where a UI element is on the screen.
#include "engine/app/store.h"
#include "engine/core/engine.h"

namespace pk::engine {

class PageProbe {
 public:
  // The game the page's parking_probe() reads from; both outlive the page's calls.
  static void attach(Engine& engine, StoreHandle& store);
  // The window's last frame drew its 3D view at this share of the drawing buffer.
  static void drawn(float scale3d);
};

}  // namespace pk::engine

// "" -> {"scene", "frame", "store": {key: value}, "adCovers", "scale" (the 3D view's last
// share of the drawing buffer), "buttons": [[path, x, y, w, h], ...] (those a tap reaches, in
// drawing-buffer pixels)}; NAME -> {"name", "active",
// "rect": [x, y, w, h] in drawing-buffer pixels or null, "position", "euler", and "fill" or
// "text" where the object has them}; null when there is no such object. The text stays valid
// until the next call.
extern "C" const char* parking_probe(const char* name);
// Writes a 32-bit integer into the settings store, as a script's `store KEY VALUE` does; it is
// committed with the next frame. 0 before the game runs or for an empty key.
extern "C" int parking_store_set(const char* key, int value);
