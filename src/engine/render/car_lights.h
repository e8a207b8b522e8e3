#pragma once
// Cars' head and tail lights after dark: a pool of light on the ground ahead of each car (and a
// faint red one behind), drawn as one flat quad that brightens what the scene already drew there,
// and a glow over each lamp that faces the camera. A handful of quads a frame, no per-pixel
// light in the scene's own shaders.
#include <vector>

#include "engine/render/mat4.h"
#include "engine/render/shaders.h"
#include "engine/render/mesh.h"

namespace pk::engine {

// A lamp of a car body, in mesh space: where it sits and whether it is a head light.
struct CarLamp {
  Vec3 at;
  bool head = true;
};

// The lamps of a `carBody` mesh: the centres of its head- and tail-light parts, a left and a
// right one each; none for another mesh.
std::vector<CarLamp> carLamps(const MeshData& mesh, int headPart, int tailPart);

class CarLights {
 public:
  CarLights() = default;
  ~CarLights();
  CarLights(const CarLights&) = delete;
  CarLights& operator=(const CarLights&) = delete;

  bool init(ShaderLibrary& shaders, std::string* error = nullptr);
  // Starts a frame's lights at `strength` (0: none), over ground lit `groundLight` (0..1) by the
  // sky and sun, seen along the camera's axes.
  void begin(float strength, float groundLight, Vec3 right, Vec3 up, Vec3 forward);
  // A car whose body mesh spans lo..hi (its ground at mesh y = 0), placed by the camera-relative model.
  void add(const Mat4& model, Vec3 lo, Vec3 hi, const std::vector<CarLamp>& lamps);
  // One quad of each kind, out of sight, so the driver builds both programs in the loading wait.
  void addWarmUp();
  bool empty() const { return pools_.empty(); }
  // Brightens the ground under the pools, in the car pools pass's state over the scene's depth.
  void drawPools(const Mat4& viewProj);
  // Adds the lamps' glows, in the glows pass's state after the transparent pass.
  void drawGlows(const Mat4& viewProj);
  int quads() const { return int((pools_.size() + glows_.size()) / kQuadFloats); }

 private:
  static constexpr int kFloats = 12;              // position 3, local 2, shape 4, colour 3
  static constexpr int kQuadFloats = kFloats * 6;  // two triangles
  void quad(std::vector<float>& out, const Vec3 corner[4], const float local[4][2], const float shape[4],
            const float color[3]);
  void draw(unsigned program, int viewProjLoc, const std::vector<float>& verts, const Mat4& viewProj, int passes);
  unsigned poolProgram_ = 0, glowProgram_ = 0, vao_ = 0, vbo_ = 0;
  int poolViewProj_ = -1, glowViewProj_ = -1;
  float strength_ = 0, gain_ = 1;
  Vec3 right_, up_, forward_;
  std::vector<float> pools_, glows_;  // kept between frames
};

}  // namespace pk::engine
