#pragma once
// What a drawn frame would show, boiled down to one number: a window whose next frame has the
// signature of the one on screen, with nothing animating, need not draw it.
#include <cstdint>
#include <vector>

#include "engine/core/scene.h"
#include "engine/ui/draw_list.h"

namespace pk::engine {

class FrameSignature {
 public:
  // Everything of the scene the 3D view draws from: live objects' activity, transforms and
  // renderers, cameras, lights and the sky. Sets *animating when the picture has changed with
  // the game time since the last drawn frame alone (a wheel turned by a visible angle), which no
  // signature shows.
  void addScene(const Scene& scene, float gameSeconds, bool* animating);
  static constexpr float kVisibleTurn = 1;  // degrees
  // Transforms count in steps of half a millimetre and of a ten-thousandth of a rotation's
  // quaternion (about a hundredth of a degree), under a pixel from a metre away.
  static constexpr float kStep = 0.0005f, kTurnStep = 0.0001f;
  // The UI as it is about to be painted.
  void addUi(const UiDrawList& list);
  void add(const void* bytes, size_t n);
  template <class T> void add(const T& v) { add(&v, sizeof v); }
  uint64_t value() const { return h_; }
  // Starts afresh, keeping the scratch storage (a window's frame allocates nothing).
  void reset() { h_ = kSeed; }

 private:
  void addRounded(float v, float step);
  static constexpr uint64_t kSeed = 0x243f6a8885a308d3ull;
  uint64_t h_ = kSeed;
  std::vector<uint32_t> active_, stack_;
};

}  // namespace pk::engine
