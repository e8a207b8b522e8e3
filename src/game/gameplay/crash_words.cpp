#include "game/gameplay/crash_words.h"

#include <string_view>

namespace pk {

namespace {

// The level's pieces are named for what they are, numbered in their level: "pillar3".
std::string_view stem(const std::string& name) {
  size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  return std::string_view(name).substr(0, end);
}

struct Words {
  std::string_view stem;
  const char* text;
};

constexpr Words kWords[] = {
    {"cone", "You touched a cone"},
    {"bollard", "You touched a bollard"},
    {"pillar", "You touched a pillar"},
    {"barrier", "You touched the barrier"},
    {"jerseyBarrier", "You touched the barrier"},
    {"roadBlock", "You touched the barrier"},
    {"kerb", "You touched the kerb"},
    {"pavement", "You touched the kerb"},  // a block of paving meets the car at its kerb
    {"parkedCar", "You touched a parked car"},
    {"tree", "You touched a tree"},
    {"lamp", "You touched a lamp post"},
    {"signPost", "You touched a sign post"},
    {"building", "You touched a building"},
    {"ramp", "You touched the ramp"},
};

}  // namespace

std::string crashWords(SceneObject car, SceneObject other) {
  if (other.compareTag("Traffic Car")) {
    // Whoever closed the gap faster did the hitting.
    Vec3 toThem = other.position() - car.position();
    toThem.y = 0;
    if (toThem.length() < 1e-3f) return "A car hit you";
    toThem = toThem.normalized();
    float ours = dot(car.rigidBody().velocity(), toThem);
    float theirs = -dot(other.rigidBody().velocity(), toThem);
    return theirs >= ours ? "A car hit you" : "You drove into a car";
  }
  std::string_view s = stem(other.name());
  if (s == "wall") {
    // The practice yard is closed by a fence, the basement and the street by walls.
    Renderer r = other.renderer();
    bool fence = r && r.materialCount() > 0 && r.mainTexture(0).name == "fence";
    return fence ? "You touched the fence" : "You touched the wall";
  }
  for (const Words& w : kWords)
    if (w.stem == s) return w.text;
  return "You touched an obstacle";
}

}  // namespace pk
