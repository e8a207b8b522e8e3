#pragma once
// What one level is, as its builder read it: the area, the bay, the obstacles, the traffic's
// routes, the raised decks and the look, in the level's own frame (the start at the origin, facing +z; x, z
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
  // A raised deck (a half floor of the car park) reached by a ramp that rises to the middle
  // of its back edge (-z in its frame); walls close its other edges and the ramp's sides.
  struct Deck {
    float x = 0, z = 0, heading = 0;  // the middle of its top
    float width = 12, length = 12, height = 1.2f;
    float rampAt = 0;                   // the ramp's middle along the back edge, in the deck's x
    float rampWidth = 4, rampLength = 8;  // the ramp rises over its length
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
  std::vector<Deck> decks;
  std::string look;  // the look file (assets/looks/<look>.json): the sky material's name
  bool ownSun = false;  // the look's sun is built into the level; else the scene's shines
};

}  // namespace pk::engine::level
