#pragma once
// Stars for a finished level: one for parking, a second for parking without a near miss
// (never nearer than the level's near-miss gap to anything that fails the level), a third
// for that within the level's par time. Both figures come from the autopilot's runs of the
// level (level_par.h).
#include <cstdint>
#include <cstdio>
#include <string>

#include "game/state/level_par.h"
#include "platform/services.h"

namespace pk {

struct RunResult {
  double seconds = 0;   // from the start of the level to the full meter, clock running
  double closest = 0;   // metres: the nearest the car came to an obstacle or a traffic car
};

constexpr int32_t starsFor(int32_t level, RunResult run) {
  const LevelPar* par = levelPar(level);
  if (!par) return 1;
  if (run.closest < par->nearMiss) return 1;
  return run.seconds <= par->seconds ? 3 : 2;
}

// "0:23.4": minutes, seconds and tenths.
inline std::string clockText(double seconds) {
  if (!(seconds >= 0)) seconds = 0;
  auto tenths = int64_t(seconds * 10 + 1e-6);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld.%lld", static_cast<long long>(tenths / 600),
                static_cast<long long>(tenths / 10 % 60), static_cast<long long>(tenths % 10));
  return buf;
}

// Lit stars: the first n of three.
template <class Objects> void showStars(Objects& stars, int32_t n) {
  for (int32_t i = 0; i < int32_t(stars.size()); ++i) stars[size_t(i)].setActive(i < n);
}

}  // namespace pk
