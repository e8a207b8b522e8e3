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
};

}  // namespace pk::engine::level
