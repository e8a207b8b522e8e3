#pragma once
// The game's scenes by name with their build indices; the boot scene is index 0.
#include <array>
#include <optional>
#include <string_view>

namespace pk::engine {

inline constexpr std::array<std::string_view, 10> kSceneCatalogue = {
    "Boot",                    // 0: shown at launch and after leaving a level by home
    "Menu",                    // 1
    "ModeSelection",           // 2
    "Shop",                    // 3
    "PraticeLevelSelection",   // 4
    "BasementLevelSelection",  // 5
    "RoadLevelSelection",      // 6
    "Practice",                // 7
    "Basement",                // 8
    "Road",                    // 9
};

inline std::optional<int> buildIndexOf(std::string_view name) {
  for (size_t i = 0; i < kSceneCatalogue.size(); ++i)
    if (kSceneCatalogue[i] == name) return int(i);
  return std::nullopt;
}

}  // namespace pk::engine
