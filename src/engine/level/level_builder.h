#pragma once
// A level file (assets/levels/<mode>/<n>.json, format in assets/README.md) built into the
// scene object tree of that level, in the level's own frame: the start at the origin, facing +z.
// Where the level lies and how it looks are not in the file: the game's placement table puts
// it, and its look file (assets/looks/) gives its sky and sun.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/level/level.h"
#include "engine/level/level_error.h"

namespace pk::engine::level {

class LevelBuilder {
 public:
  // Where the game starts the level: the car's world position and heading (degrees).
  struct Placement {
    float x = 0, y = 0, z = 0, heading = 0;
    int number = 0;
  };
  // How the level looks: the materials its parts name (assets/looks/materials.json) and its
  // look file (assets/looks/<name>.json), the sky material under the look's name and its sun.
  struct Look {
    const nlohmann::json& materials;
    const std::string& name;
    const nlohmann::json& file;
    const std::string& path;
  };
  struct Built {
    nlohmann::json object;  // position, euler, children and materials
    Level level;
  };

  // The level in `doc`, read from `file`; throws LevelError naming the file (the level's or
  // its look's), the JSON pointer and the reason.
  static Built build(const nlohmann::json& doc, const std::string& file, const Placement& at, const Look& look);

  // Bounds on a level file, each checked before the work it bounds.
  static constexpr float kMaxNumber = 100000;         // any number in it: metres, degrees, sizes
  static constexpr float kMaxAreaSide = 400;          // the area's width and length (the surroundings' size)
  static constexpr float kMaxBuildingHeight = 300;    // a window band a floor
  static constexpr size_t kMaxObjects = 20000;        // objects one level builds (a scene's limit)
};

}  // namespace pk::engine::level
