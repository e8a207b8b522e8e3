#pragma once
// The renderer's front end: a scene's renderers and physics wheels collected each frame as draw
// surfaces, camera-relative, each with its mesh on the GPU and what it is for the shadow and
// ground logic; then culled to the view and ordered near to far.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/car_lights.h"
#include "engine/render/mat4.h"
#include "engine/render/mesh.h"

namespace pk::engine {

inline constexpr float kFarMetres = 18;  // cars this far off are drawn with fewer triangles
inline constexpr float kMidMetres = 9;   // parked cars this far off, with some fewer

struct GpuMesh {
  unsigned vao = 0, vbo = 0, ebo = 0;
  std::vector<SubMesh> parts;
  std::vector<MeshChunk> chunks;  // a large mesh's pieces, each drawn as its own draw; else none
  int triangles = 0;
  Vec3 center;  // bounding sphere in mesh space
  float radius = 0;
  Vec3 lo, hi;  // bounding box in mesh space
  std::vector<Vec3> points;    // its distinct vertex positions, to cast its outline from
  std::vector<CarLamp> lamps;  // a car body's head and tail lights
  std::string name;            // what it was built as, for its parts' default materials
  MeshTraits traits;
};

// What a surface is, for the shadow and ground logic.
enum SurfaceFlags : uint8_t {
  kCaster = 1,          // casts sun shadows
  kMoving = 2,          // under a physics body or moved by game code: shadowed each frame, never baked
  kPieces = 4,          // drawn by its chunks' surfaces, not itself (it still casts whole)
  kMaybeGround = 8,     // flat scenery facing up, that can be the ground the view stands on
  kSelfShadowing = 16,  // not convex: can shade itself
  kCastsOutline = 32,   // casts its outline on the ground
  kGround = 64,         // part of this frame's ground, shadowed by cast outlines instead of lookups
};

struct Surface {
  const GpuMesh* mesh;
  const std::vector<SubMesh>* parts;  // the mesh's, or one chunk's
  Vec3 lo, hi;                        // its bounding box in mesh space
  Mat4 model;
  Mat4 normal;
  const std::vector<MaterialData>* materials;
  uint8_t flags = 0;  // SurfaceFlags
  uint32_t object = 0;
  Vec3 center{};  // bounding sphere, camera-relative
  float radius = 0;
  float depth = 0;  // along the view, for ordering
  int order = 0;
  uint8_t shadowBits = 0;  // which shadow maps can darken it (the lit variants' bits)
  const GpuMesh* outline = nullptr;  // what its outline is cast from (a car's far version)
  bool is(uint8_t f) const { return (flags & f) != 0; }
};
// The flags of a surface of mesh traits t, placed with normal matrix n.
uint8_t surfaceFlags(const MeshTraits& t, bool casts, bool moving, const Mat4& n);

// GPU meshes by name and parameters, built on first use.
class MeshStore {
 public:
  MeshStore() = default;
  ~MeshStore();
  MeshStore(const MeshStore&) = delete;
  MeshStore& operator=(const MeshStore&) = delete;
  const GpuMesh& get(const std::string& name, const std::map<std::string, float>& params);

 private:
  std::map<std::string, GpuMesh> meshes_;
  std::set<std::string> warned_;
};

class FrontEnd {
 public:
  // The scene's surfaces, camera-relative to cam; dt turns the stand-in wheels.
  void collect(const Scene& scene, Vec3 cam, float dt);
  // The surfaces in the view's frustum, near to far along fwd.
  void cull(const Mat4& viewProj, Vec3 fwd);
  std::vector<Surface>& surfaces() { return draws_; }
  const std::vector<Surface*>& visible() const { return visible_; }
  // The scene last collected.
  const Scene* scene() const { return cachedScene_; }
  // Bumped when scenery is first seen or starts to move.
  uint64_t staticGeneration() const { return staticGeneration_; }

 private:
  MeshStore meshes_;
  std::vector<Surface> draws_;
  std::vector<Surface*> visible_;
  std::vector<char> wheelModel_, bodyAbove_;
  std::vector<uint64_t> stamps_;  // each object's transform stamps summed up its hierarchy
  struct WheelStandIn {
    float spin = 0, radius = 0;
    const GpuMesh* mesh = nullptr;
    const GpuMesh* farMesh = nullptr;
  };
  std::map<std::pair<const Scene*, uint32_t>, WheelStandIn> wheelSpin_;
  struct MeshCache {
    std::string name;
    std::map<std::string, float> params;
    const GpuMesh* mesh = nullptr;
    const GpuMesh* farMesh = nullptr;  // drawn past kFarMetres, when the mesh has one
    const GpuMesh* midMesh = nullptr;  // drawn past kMidMetres while it stands still
    uint64_t stamp = 0;                // its stamps (stamps_) when first seen
    bool seen = false, moving = false;
  };
  std::unordered_map<const RendererData*, MeshCache> meshCache_;
  uint64_t staticGeneration_ = 0;
  const Scene* cachedScene_ = nullptr;
  size_t cachedSize_ = 0;
};

}  // namespace pk::engine
