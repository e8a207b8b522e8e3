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

constexpr float kChunkMetres = 12;  // the grid large flat meshes are built and drawn in

// A piece of a large mesh drawn on its own: its bounding sphere and its runs, one per part,
// so each piece is culled, ordered and shaded for what reaches it.
struct MeshChunk {
  Vec3 center, lo, hi;  // bounding sphere's centre and box
  float radius = 0;
  std::vector<SubMesh> parts;
};
// Reorders a mesh's triangles into cubic cells of `cell` metres (by their centres), returning
// the cells that hold any; each part's triangles stay within that part's run.
std::vector<MeshChunk> chunkMesh(MeshData& mesh, float cell);

// What a built-in mesh is, for how the renderer draws and shadows what shows it.
struct MeshTraits {
  bool flat = false;        // a slab or sheet that can be the ground the view stands on
  bool sheet = false;       // one-sided, facing mesh +y: ground only while it faces up
  bool convex = true;       // cannot shade itself: its faces turned from the sun are dark anyway
  bool farVersion = false;  // has a plainer version for far off (parameter "lod")
  bool outline = true;      // casts its own outline on the ground (a wheel's falls inside its car's)
  bool lamps = false;       // carries a car's head and tail lights
};
// A mesh's traits; an unknown name (drawn as a box) has a box's.
const MeshTraits& meshTraits(const std::string& name);

// Builds a named mesh ("box", "plane", "carBody", ...) with its parameters; nullopt for
// an unknown name.
std::optional<MeshData> buildMesh(const std::string& name, const std::map<std::string, float>& params);
// The names buildMesh knows.
const std::vector<std::string>& meshNames();

}  // namespace pk::engine
