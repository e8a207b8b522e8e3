#pragma once
// What one level is, as its builder read it: the area, the bay, the obstacles, the traffic's
// routes and the look, in the level's own frame (the start at the origin, facing +z; x, z
// on the ground). The scene objects are built from it; tools that need the level (the
// autopilot) read this, not the objects' names.
#include <string>
#include <utility>
#include <vector>

namespace pk::engine::level {

struct Level {
  struct Area {
    float left = -15, back = -8, right = 15, front = 40;
  };
  struct Bay {
    float x = 0, z = 0;          // the middle of the marked rectangle
    float heading = 0;           // degrees about y; the way in at the bay's -z
    float width = 2.8f, length = 5.6f;  // outer size of the painted lines
  };
  // What the author placed in the way (the theme's enclosure and the props are not listed).
  struct Obstacle {
    std::string kind;  // cone, bollard, pillar, barrier, jersey, wall, ramp, parked
    float x = 0, z = 0, heading = 0;
  };
  struct Route {
    std::vector<std::pair<float, float>> points;  // waypoints (x, z), driven in order, round
    float speed = 5;
  };

  int number = 0;        // the game's level number
  std::string theme;     // yard, basement, street
  float startX = 0, startY = 0, startZ = 0, heading = 0;  // the level's frame in its scene
  Area area;
  Bay bay;
  std::vector<Obstacle> obstacles;
  std::vector<Route> routes;
  std::string look;  // the look file (assets/looks/<look>.json): the sky material's name
  bool ownSun = false;  // the look's sun is built into the level; else the scene's shines
};

}  // namespace pk::engine::level
