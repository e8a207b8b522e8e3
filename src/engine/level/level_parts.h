#pragma once
// The pieces a level is made of, as scene-file objects in the level's frame (y up, the
// ground's top at kGround): obstacles on layer 8 carry their renderer and collider on one object.
#include <cmath>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace pk::engine::level {

inline constexpr float kGround = -0.05f;  // just below the start, so the car settles onto it

struct P2 {
  float x = 0, z = 0;
};

class LevelParts {
 public:
  nlohmann::json children = nlohmann::json::array();

  // A name not used before in this level: base1, base2, ...
  std::string name(const std::string& base);
  // A box centred at (x, y, z); solid ones are static obstacles on `layer`.
  nlohmann::json& box(const std::string& name, P2 at, float y, float sx, float sy, float sz,
                      const std::string& material, float yaw = 0, int layer = 8, bool solid = true);
  // A mesh standing on the ground with a box collider of `size` from the ground up.
  nlohmann::json& standing(const std::string& name, P2 at, const std::string& mesh,
                           const nlohmann::json& params, float sx, float sy, float sz,
                           const std::string& material, float yaw = 0);
  // Looks only: a flat plane lying `lift` above the ground.
  nlohmann::json& plane(const std::string& name, P2 at, float lift, float width, float length,
                        const std::string& material, float yaw = 0);

  void cone(P2 at);
  void bollard(P2 at);
  void pillar(P2 at, float height);
  void barrier(P2 at, float yaw, float length);
  void jersey(P2 at, float yaw, float length);
  void wall(P2 at, float yaw, float length, float height, float thickness, const std::string& material);
  void parkedCar(P2 at, float yaw, const std::string& paint);
  void tree(P2 at, float size);
  void lamp(P2 at, float yaw);
  void building(P2 at, float width, float depth, float height, const std::string& material, float yaw);
  void spinner(P2 at);
  void ramp(P2 at, float yaw, float width, float length, float height);
  void ceilingLamp(P2 at, float height);
  // An arrow painted on the road, 5 m from tail to tip, pointing along `yaw`.
  void arrow(P2 at, float yaw);
  // A raised block of paving edged with kerbs, `width` across and `length` along `yaw`: a lay-by's
  // ends, the corners of a side street. Solid as high as a kerb's collider.
  void pavement(P2 at, float yaw, float width, float length);

  static nlohmann::json r3(float x, float y, float z);
  static float round3(float v) { return std::round(v * 1000.0f) / 1000.0f; }  // to the millimetre, as sizes are written

 private:
  std::map<std::string, int, std::less<>> named_;  // names given so far, by base
};

}  // namespace pk::engine::level
