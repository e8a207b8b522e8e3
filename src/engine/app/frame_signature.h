#pragma once
// What a drawn frame would show, boiled down to one number: a window whose next frame has the
// signature of the one on screen, with nothing animating, need not draw it.
#include <cstdint>

#include "engine/core/scene.h"
#include "engine/ui/draw_list.h"

namespace pk::engine {

class FrameSignature {
 public:
  // Everything of the scene the 3D view draws from: live objects' activity, transforms and
  // renderers, cameras, lights and the sky. Sets *animating when the picture changes with time
  // alone (a turning wheel), which no signature shows.
  void addScene(const Scene& scene, float gameSeconds, bool* animating);
  // The UI as it is about to be painted.
  void addUi(const UiDrawList& list);
  void add(const void* bytes, size_t n);
  template <class T> void add(const T& v) { add(&v, sizeof v); }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;  // FNV-1a
};

}  // namespace pk::engine
