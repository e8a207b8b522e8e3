#pragma once
// Which bands of the sky to draw this frame. Software GL pays a depth test for every pixel the
// sky covers even where none of it shows (under the ground, a basement's ceiling), so the sky is
// drawn in horizontal bands, each counted; a band seen drawing nothing is skipped while its
// neighbours are hidden too, one hidden band a frame is looked at again, and every band is drawn
// at once when the camera jumps or turns by more than half a band.
#include <cmath>
#include <cstdint>

#include "platform/math.h"

namespace pk::engine {

class SkyProbe {
 public:
  static constexpr int kBands = 8;            // bottom (0) to top of the screen
  static constexpr int kEvery = kBands;       // frames between looks at a hidden band
  static constexpr float kJumpMetres = 2.0f;  // a camera cut, not a chase camera's drift
  static constexpr uint32_t kAll = (1u << kBands) - 1;

  // The bands to draw this frame, bit i for band i; called once a frame with the camera and the
  // tangent of half its vertical field of view.
  uint32_t wanted(Vec3 pos, Vec3 forward, float tanY) {
    // A band's own angle at the centre of the screen, halved.
    float turnCos = std::cos(std::atan(2 * tanY / kBands) / 2);
    bool jumped = (pos - pos_).length() > kJumpMetres || dot(forward, forward_) < turnCos;
    pos_ = pos;
    forward_ = forward;
    if (jumped) return kAll;
    // A band shows where it or a neighbour showed: the camera turns less than a band a frame.
    uint32_t want = (seen_ | seen_ << 1 | seen_ >> 1) & kAll;
    return want | 1u << (frame_++ % kEvery);
  }
  // What a drawn band showed: any pixel, or none.
  void result(int band, bool anyPixel) {
    if (anyPixel)
      seen_ |= 1u << band;
    else
      seen_ &= ~(1u << band);
  }

 private:
  uint32_t seen_ = kAll;
  uint32_t frame_ = 0;
  Vec3 pos_, forward_;
};

}  // namespace pk::engine
