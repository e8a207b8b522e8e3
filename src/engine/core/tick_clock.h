#pragma once
// Real time in, whole game ticks out: the game advances 60 ticks a second of real time
// however fast or slow frames are drawn.
#include <algorithm>

namespace pk::engine {

inline constexpr double kTickSeconds = 1.0 / 60.0;

class TickClock {
 public:
  // A frame that runs more ticks than this drops the rest: a slow machine slows the game
  // down instead of spiralling into ever longer catch-ups (and a stall is not fast-forwarded).
  static constexpr int kMaxTicksPerFrame = 4;

  // Adds the real seconds since the last frame; returns how many ticks to run now.
  int advance(double realSeconds) {
    // The one clamp on real time, for the reason above.
    owed_ = std::min(owed_ + std::max(realSeconds, 0.0), kMaxTicksPerFrame * kTickSeconds + kTickSeconds * 0.999);
    int n = int(owed_ / kTickSeconds + 1e-9);
    n = std::min(n, kMaxTicksPerFrame);
    owed_ = std::max(owed_ - n * kTickSeconds, 0.0);
    return n;
  }
  // Ticks handed out by advance() but not run yet are owed again.
  void giveBack(int ticks) { owed_ += ticks * kTickSeconds; }
  // How far real time has gone into the next tick, 0..1: drawn poses interpolate by it.
  double alpha() const { return std::clamp(owed_ / kTickSeconds, 0.0, 1.0); }
  // Forgets owed time (after a pause in the background).
  void reset() { owed_ = 0; }

 private:
  double owed_ = 0;
};

}  // namespace pk::engine
