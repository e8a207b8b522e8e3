#pragma once
// Settings-store keys of the player's progress, and coin arithmetic that cannot wrap.
#include <cstdint>
#include <limits>
#include <string>

#include "game/state/parking_mode.h"

namespace pk {

inline constexpr const char* kTotalScoreKey = "TotalScore";

// "lv45" for level 45; the last level of each mode has no key (empty string).
inline std::string levelMarkKey(int32_t level) {
  bool marked = false;
  for (ParkingMode m : {ParkingMode::Practice, ParkingMode::Basement, ParkingMode::Road})
    marked = marked || (level >= firstLevel(m) && level < lastLevel(m));
  return marked ? "lv" + std::to_string(level) : std::string();
}

// "car2" for car index 1; car index 0 is owned by everyone and has no key.
inline std::string carOwnedKey(int32_t carIndex) {
  return carIndex >= 1 && carIndex <= 8 ? "car" + std::to_string(carIndex + 1) : std::string();
}

// A balance plus a reward, held at the 32-bit limit rather than wrapping negative.
constexpr int32_t addCoins(int32_t balance, int32_t reward) {
  int64_t sum = int64_t(balance) + int64_t(reward);
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return int32_t(sum);
}

}  // namespace pk
