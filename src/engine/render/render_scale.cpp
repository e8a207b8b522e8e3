/*
 * Picks the 3D view's resolution scale from smoothed frame times unless a caller has fixed it.
 * Thirty slow frames in a row lower it a step and 180 quick ones raise it, so it falls sooner than
 * it climbs.
 */
#include "engine/render/render_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pk::engine {

void RenderScale::setFixed(float scale) {
  fixed_ = scale > 0;
  // Freeing keeps the scale in force, so adapting carries on from there.
  scale_ = fixed_ ? std::clamp(scale, kMin, 1.0f) : scale_;
  over_ = under_ = 0;
}

bool RenderScale::readEnvironment(const char* value) {
  if (!value || !*value) return false;
  char* end = nullptr;
  float v = std::strtof(value, &end);
  if (*end != '\0' || !(v > 0 && v <= 1)) return false;
  setFixed(v);
  return true;
}

float RenderScale::update(float ms) {
  if (fixed_ || !(ms > 0)) return scale_;
  // A smoothed time, so one slow frame (a load, a hiccup of the system) changes nothing.
  average_ = average_ == 0 ? ms : average_ + (ms - average_) * 0.1f;
  over_ = average_ > kBudgetMs * 1.05f ? over_ + 1 : 0;
  under_ = average_ < kBudgetMs * 0.6f ? under_ + 1 : 0;
  if (over_ >= 30 && scale_ > kMin) {
    scale_ = std::max(kMin, scale_ - kStep);
    over_ = 0;
    // Times at the old scale would mislead; the next frame's time starts the average afresh.
    average_ = 0;
  } else if (under_ >= 180 && scale_ < 1) {
    scale_ = std::min(1.0f, scale_ + kStep);
    under_ = 0;
    average_ = 0;
  }
  return scale_;
}

RenderScale& renderScale() {
  static RenderScale s;
  return s;
}

}  // namespace pk::engine
