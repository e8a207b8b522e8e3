#pragma once
// Whether to draw the sky this frame. Software GL pays a full-screen depth test for the sky
// even where none of it shows (a basement), so a sky seen drawing nothing is skipped, looked
// for again every few frames, and drawn at once when the camera jumps.

#include "platform/math.h"

namespace pk::engine {

class SkyProbe {
 public:
  static constexpr int kEvery = 8;            // frames between looks while hidden
  static constexpr float kJumpMetres = 2.0f;  // a camera cut, not a chase camera's drift
  static constexpr float kJumpCos = 0.985f;   // about 10 degrees in one frame

  // Draw the sky this frame (and count what it shows)? Called once a frame with the camera.
  bool wanted(Vec3 pos, Vec3 forward) {
    bool jumped = (pos - pos_).length() > kJumpMetres || dot(forward, forward_) < kJumpCos;
    pos_ = pos;
    forward_ = forward;
    if (seen_ || jumped) return true;
    return ++hidden_ % kEvery == 0;
  }
  // What a drawn sky showed: any pixel, or none.
  void result(bool anyPixel) {
    seen_ = anyPixel;
    hidden_ = 0;
  }

 private:
  bool seen_ = true;
  int hidden_ = 0;
  Vec3 pos_, forward_;
};

}  // namespace pk::engine
