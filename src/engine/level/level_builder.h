#pragma once
// A level file (assets/levels/<mode>/<n>.json, format in assets/README.md) built into the
// scene object tree of that level, in the level's own frame: the start at the origin, facing +z.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/level/level_error.h"

namespace pk::engine::level {

class LevelBuilder {
 public:
  // The level object (position, euler, children) for the level in `doc`, read from `file`;
  // throws LevelError naming the file, the JSON pointer and the reason.
  static nlohmann::json build(const nlohmann::json& doc, const std::string& file);
  // Every material the built objects name, as scene-file material entries.
  static const nlohmann::json& materials();

  // Bounds on a level file, each checked before the work it bounds.
  static constexpr float kMaxNumber = 100000;         // any number in it: metres, degrees, sizes
  static constexpr float kMaxAreaSide = 400;          // the area's width and length (the surroundings' size)
  static constexpr float kMaxBuildingHeight = 300;    // a window band a floor
  static constexpr size_t kMaxObjects = 20000;        // objects one level builds (a scene's limit)
};

}  // namespace pk::engine::level
