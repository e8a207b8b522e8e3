#pragma once
// Meshes built in code: the shapes scene renderers name, with their parameters.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"

namespace pk::engine {

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};

// A run of indices drawn with one material of the renderer (materials[material]).
struct SubMesh {
  uint32_t first = 0;
  uint32_t count = 0;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles
  std::vector<SubMesh> parts;     // one per material slot
  Vec3 boundsMin, boundsMax;

  void computeBounds();
};

// Builds a named mesh ("box", "plane", "carBody", ...) with its parameters; nullopt for
// an unknown name.
std::optional<MeshData> buildMesh(const std::string& name, const std::map<std::string, float>& params);
// The names buildMesh knows.
const std::vector<std::string>& meshNames();

}  // namespace pk::engine
