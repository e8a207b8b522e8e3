/*
 * Turns a shape's name and parameters into triangles, tells how a named shape is to be treated,
 * and regroups a mesh's triangles by place. buildMesh() picks a branch by name and fills a
 * MeshBuilder, except for the car body and the wheel, which come whole from their own functions.
 * The table behind meshNames() and meshTraits() is separate from those branches, so a new shape
 * needs an entry in both. chunkMesh() needs a finished mesh, as it walks the counted index runs of
 * the parts, and it rewrites their order in place.
 */
#include "engine/render/mesh.h"

#include "engine/render/car_mesh.h"
#include "engine/render/mesh_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace pk::engine {

namespace {

// A tyre with a rim on either side; the axle runs along X.
MeshData wheel(const std::map<std::string, float>& p) {
  float r = param(p, "radius", 0.35f), w = param(p, "width", 0.25f);
  const int seg = param(p, "lod", 0) != 0 ? 12 : 28;  // "lod": the version drawn far off
  MeshBuilder b;
  b.part();  // tyre: tread and side walls
  float hw = w / 2, ri = r * 0.64f;
  uint32_t base = uint32_t(b.m.vertices.size());
  // Profile around the tyre's cross-section, (x, radius): rounded shoulders.
  const std::vector<std::pair<Vec2, Vec2>> prof = {
      {{-hw, ri}, {-1, 0}},          {{-hw, r * 0.9f}, {-0.9f, 0.3f}},
      {{-hw * 0.8f, r}, {-0.3f, 1}}, {{hw * 0.8f, r}, {0.3f, 1}},
      {{hw, r * 0.9f}, {0.9f, 0.3f}}, {{hw, ri}, {1, 0}}};
  // The ring at angle 0 is laid twice, as i = 0 and i = seg, so the texture runs on to 1 at the
  // seam instead of sweeping back to 0 across the last segment.
  for (int i = 0; i <= seg; ++i) {
    float a = 2 * kPi * float(i) / seg, ca = std::cos(a), sa = std::sin(a);
    for (auto& [pt, nn] : prof)
      b.vertex({pt.x, ca * pt.y, sa * pt.y}, {nn.x, ca * nn.y, sa * nn.y}, {float(i) / seg, pt.x / w + 0.5f});
  }
  uint32_t row = uint32_t(prof.size());
  for (int i = 0; i < seg; ++i)
    for (uint32_t k = 0; k + 1 < row; ++k) {
      uint32_t a = base + i * row + k;
      // Both triangles wind counter-clockwise about the outward normal, as back-face culling
      // expects.
      b.tri(a, a + row + 1, a + 1);
      b.tri(a, a + row, a + row + 1);
    }
  b.part();  // rims: a dished disc with spokes' hub on each side
  for (int side = 0; side < 2; ++side) {
    // The disc sits at 85% of the half width and shares the tyre's inner radius, so it closes the
    // opening the profile leaves; its centre stands 2 cm further out.
    float s = side ? 1.0f : -1.0f, x = s * hw * 0.85f;
    Vec3 n{s, 0, 0};
    uint32_t center = b.vertex({x + s * 0.02f, 0, 0}, n, {0.5f, 0.5f});
    for (int i = 0; i <= seg; ++i) {
      float a = 2 * kPi * float(i) / seg;
      b.vertex({x, std::cos(a) * ri, std::sin(a) * ri}, n, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int i = 0; i < seg; ++i)
      side ? b.tri(center, center + 1 + i, center + 2 + i) : b.tri(center, center + 2 + i, center + 1 + i);
  }
  b.finish();
  return b.m;
}

}  // namespace

void MeshData::computeBounds() {
  if (vertices.empty()) {
    boundsMin = boundsMax = {};
    return;
  }
  // Starts from a real vertex, not from zero, so a mesh lying away from the origin doesn't get a
  // box stretched to reach it.
  boundsMin = boundsMax = vertices[0].position;
  for (auto& v : vertices) {
    boundsMin = {std::min(boundsMin.x, v.position.x), std::min(boundsMin.y, v.position.y),
                 std::min(boundsMin.z, v.position.z)};
    boundsMax = {std::max(boundsMax.x, v.position.x), std::max(boundsMax.y, v.position.y),
                 std::max(boundsMax.z, v.position.z)};
  }
}

// Only indices move; vertices stay put and may be shared between chunks. The cell size must be
// above zero, as centres are divided by it. Chunks come out in key order: x, then y, then z.
std::vector<MeshChunk> chunkMesh(MeshData& mesh, float cell) {
  struct Tri {
    std::array<int, 3> key;
    uint32_t i;  // first index
  };
  std::map<std::array<int, 3>, MeshChunk> cells;
  std::vector<uint32_t> out;
  out.reserve(mesh.indices.size());
  for (size_t p = 0; p < mesh.parts.size(); ++p) {
    SubMesh& part = mesh.parts[p];
    std::vector<Tri> tris;
    for (uint32_t i = part.first; i + 3 <= part.first + part.count; i += 3) {
      Vec3 c = (mesh.vertices[mesh.indices[i]].position + mesh.vertices[mesh.indices[i + 1]].position +
                mesh.vertices[mesh.indices[i + 2]].position) / 3.0f;
      // Floor, not a plain cast, keeps cells equal across zero: with 12 m cells a centre at x = -3
      // falls in cell -1 and one at 3 in cell 0, where a cast would put both in 0.
      tris.push_back({{int(std::floor(c.x / cell)), int(std::floor(c.y / cell)), int(std::floor(c.z / cell))}, i});
    }
    // Sorting puts a cell's triangles side by side, so one first and count can describe them;
    // being stable, it keeps their built order within the cell.
    std::stable_sort(tris.begin(), tris.end(), [](const Tri& a, const Tri& b) { return a.key < b.key; });
    uint32_t first = uint32_t(out.size());
    for (size_t t = 0; t < tris.size(); ++t) {
      MeshChunk& ch = cells[tris[t].key];
      // Every chunk gets a slot for each part, so a part's number indexes both lists; a part
      // absent from the cell keeps a count of 0.
      ch.parts.resize(mesh.parts.size());
      SubMesh& run = ch.parts[p];
      if (!run.count) run.first = uint32_t(out.size());
      run.count += 3;
      for (int k = 0; k < 3; ++k) out.push_back(mesh.indices[tris[t].i + uint32_t(k)]);
    }
    part = {first, uint32_t(out.size()) - first};
  }
  mesh.indices = std::move(out);
  std::vector<MeshChunk> chunks;
  for (auto& [key, ch] : cells) {
    // Measured from the vertices, not the cell, since triangles are placed by centre and can reach
    // past the cell's sides.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const SubMesh& run : ch.parts)
      for (uint32_t i = run.first; i < run.first + run.count; ++i) {
        Vec3 v = mesh.vertices[mesh.indices[i]].position;
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
      }
    ch.lo = lo;
    ch.hi = hi;
    ch.center = (lo + hi) * 0.5f;
    ch.radius = (hi - lo).length() * 0.5f;
    chunks.push_back(std::move(ch));
  }
  return chunks;
}

namespace {

struct MeshKind {
  const char* name;
  MeshTraits traits;
};
// The box must stay first: meshTraits() falls back on entry 0.
const MeshKind kMeshKinds[] = {
    {"box", {.flat = true}},
    {"plane", {.flat = true, .sheet = true}},
    {"cylinder", {}},
    {"sphere", {}},
    {"cone", {}},
    {"pillar", {}},
    {"ramp", {}},
    {"barrier", {}},
    {"carBody", {.convex = false, .farVersion = true, .lamps = true}},
    {"wheel", {.convex = false, .farVersion = true, .outline = false}},
};

}  // namespace

const std::vector<std::string>& meshNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const MeshKind& k : kMeshKinds) v.push_back(k.name);
    return v;
  }();
  return names;
}

const MeshTraits& meshTraits(const std::string& name) {
  for (const MeshKind& k : kMeshKinds)
    if (name == k.name) return k.traits;
  return kMeshKinds[0].traits;
}

std::optional<MeshData> buildMesh(const std::string& name, const std::map<std::string, float>& p) {
  MeshBuilder b;
  b.part();
  // Large boxes and planes (ground, walls) are gridded, so the renderer can draw them in pieces.
  auto gridFor = [](float extent) { return extent > 2 * kChunkMetres ? std::max(kChunkMetres, extent / 8) : 0.0f; };
  if (name == "box") {
    // Set before any quad is added, since quads read it as they are built. A 24 m side stays
    // whole, 60 m gives 12 m steps, and 200 m gives 25 m steps, so no side has more than 8.
    b.split = gridFor(std::max({param(p, "x", 1), param(p, "y", 1), param(p, "z", 1)}));
    b.box({}, Vec3{param(p, "x", 1), param(p, "y", 1), param(p, "z", 1)} * 0.5f);
  } else if (name == "plane") {
    float hw = param(p, "width", 10) / 2, hl = param(p, "length", 10) / 2;
    b.split = gridFor(2 * std::max(hw, hl));
    // "fit": the texture once across the plane (a bay's markings); else one copy per 4 m.
    bool fit = param(p, "fit", 0) != 0;
    float su = fit ? 1 : 2 * hw / kUvMetres, sv = fit ? 1 : 2 * hl / kUvMetres;
    // Texture coordinates come from the position on the whole plane, so strips around a hole
    // continue one pattern.
    auto rect = [&](float x0, float x1, float z0, float z1) {
      auto uv = [&](float x, float z) { return Vec2{(x + hw) / (2 * hw) * su, (hl - z) / (2 * hl) * sv}; };
      b.quad({x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}, {x0, 0, z0}, {0, 1, 0}, uv(x0, z1), uv(x1, z1), uv(x1, z0), uv(x0, z0));
    };
    // A centred hole leaves out what lies under a slab: software GL would still test every
    // hidden pixel of it.
    float ihw = std::min(param(p, "holeWidth", 0), 2 * hw) / 2, ihl = std::min(param(p, "holeLength", 0), 2 * hl) / 2;
    if (ihw <= 0 || ihl <= 0) {
      rect(-hw, hw, -hl, hl);
    } else {
      // End strips take the full width and side strips only the hole's length, so none overlap: a
      // 10 by 10 plane with a 4 by 6 hole gets two 10 by 2 and two 3 by 6. A hole as large as the
      // plane leaves no triangles.
      if (ihl < hl) rect(-hw, hw, ihl, hl), rect(-hw, hw, -hl, -ihl);
      if (ihw < hw) rect(-hw, -ihw, -ihl, ihl), rect(ihw, hw, -ihl, ihl);
    }
  } else if (name == "cylinder") {
    float r = param(p, "radius", 0.5f), h = param(p, "height", 1);
    b.cylinder({}, r, r, -h / 2, h / 2, std::max(3, int(param(p, "segments", 24))));
  } else if (name == "sphere") {
    b.sphere({}, param(p, "radius", 0.5f), std::max(6, int(param(p, "segments", 24))));
  } else if (name == "cone") {
    float r = param(p, "radius", 0.3f), h = param(p, "height", 0.75f);
    // The foot plate fills y = 0 to 0.04, where the cone begins, so the height counts from the
    // ground.
    b.box({0, 0.02f, 0}, {r * 1.25f, 0.02f, r * 1.25f});
    b.cylinder({}, r, r * 0.12f, 0.04f, h, 20);
  } else if (name == "pillar") {
    float w = param(p, "width", 0.6f), h = param(p, "height", 3);
    b.box({0, h / 2, 0}, {w / 2, h / 2, w / 2});
  } else if (name == "ramp") {
    float hw = param(p, "width", 4) / 2, l = param(p, "length", 8), h = param(p, "height", 1);
    // Profile points are (z, y) and must run counter-clockwise, or extrudeX() turns the normals
    // inward. The slope climbs towards +z and ends in an upright face.
    b.extrudeX({{-l / 2, 0}, {l / 2, 0}, {l / 2, h}}, hw);
  } else if (name == "barrier") {
    float hl = param(p, "length", 2) / 2, h = param(p, "height", 0.8f), t = param(p, "thickness", 0.4f) / 2;
    // A concrete road barrier: wide foot, slanted face, narrow top.
    b.extrudeX({{-t, 0}, {t, 0}, {t, h * 0.12f}, {t * 0.45f, h * 0.35f}, {t * 0.35f, h},
                {-t * 0.35f, h}, {-t * 0.45f, h * 0.35f}, {-t, h * 0.12f}}, hl);
  } else if (name == "carBody") {
    return buildCarBody(p);
  } else if (name == "wheel") {
    return wheel(p);
  } else {
    return std::nullopt;
  }
  // Fills in the last part's index count, which is 0 until now, and the bounds.
  b.finish();
  return b.m;
}

}  // namespace pk::engine
