/*
 * Each frame the scene is flattened into one list of camera-relative surfaces, and a second list
 * then points at those inside the view, nearest first. collect must run before cull, and cull's
 * pointers last only until the next collect, which empties and refills the list they point into.
 * Mesh pointers live longer: the store keeps its meshes in a std::map, whose entries stay put as
 * others are added, and erases none before its destructor. That lets the per-renderer and
 * per-wheel caches hold plain pointers between frames.
 */
#include "engine/render/surfaces.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/car_mesh.h"
#include "engine/render/gl.h"
#include "engine/render/ground_shadow.h"

namespace pk::engine {

namespace {

// The map is sorted, so equal parameters give equal keys, such as
// wheel|radius=0.350000|width=0.227500. std::to_string writes six decimals: values that differ
// only beyond those share one mesh.
std::string meshKey(const std::string& name, const std::map<std::string, float>& params) {
  std::string k = name;
  for (auto& [n, v] : params) k += "|" + n + "=" + std::to_string(v);
  return k;
}

// A point p is on the inner side where dot(n, p) + d >= 0.
struct Plane {
  Vec3 n;
  float d;
};

// The six planes of a clip-space box (perspective or ortho), normals inward.
std::array<Plane, 6> frustumPlanes(const Mat4& m) {
  // A clip-space point is inside where -w <= x <= w, and likewise for y and z. Each bound is the
  // matrix's last row plus or minus one other row, so i = 0 gives w + x >= 0 in slot 0 and w - x
  // >= 0 in slot 1.
  std::array<Plane, 6> out;
  auto row = [&](int r) { return std::array<float, 4>{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)}; };
  auto w = row(3);
  for (int i = 0; i < 3; ++i) {
    auto r = row(i);
    for (int sgn = 0; sgn < 2; ++sgn) {
      float k = sgn ? -1.0f : 1.0f;
      Vec3 n{w[0] + k * r[0], w[1] + k * r[1], w[2] + k * r[2]};
      float d = w[3] + k * r[3];
      float len = n.length();
      // Unit normals make dot(n, c) + d a true distance, which sphereInside compares with a
      // radius.
      if (len > 0) {
        n = n / len;
        d /= len;
      }
      out[size_t(i * 2 + sgn)] = {n, d};
    }
  }
  return out;
}

// Errs towards keeping: a sphere just outside a corner can pass all six tests, which costs a
// needless draw but loses nothing visible.
bool sphereInside(const std::array<Plane, 6>& planes, Vec3 c, float r) {
  for (const Plane& p : planes)
    if (dot(p.n, c) + p.d < -r) return false;
  return true;
}

}  // namespace

// The GL context must still be current when the store is destroyed.
MeshStore::~MeshStore() {
  for (auto& [_, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
}

const GpuMesh& MeshStore::get(const std::string& name, const std::map<std::string, float>& params) {
  std::string key = meshKey(name, params);
  auto it = meshes_.find(key);
  if (it != meshes_.end()) return it->second;
  std::optional<MeshData> data = buildMesh(name, params);
  if (!data) {
    if (warned_.insert("mesh:" + name).second)
      Log::write("mesh \"" + name + "\" is not one the renderer builds; drawing a box");
    // The box is stored under the requested key, so later calls with that key find it without
    // trying to build again.
    data = buildMesh("box", {});
  }
  GpuMesh g;
  if (!data->vertices.empty()) {
    float radius = (data->boundsMax - data->boundsMin).length() / 2;
    // Pieces grow with the mesh once its radius passes four times kChunkMetres, which keeps very
    // large meshes from splitting into ever more draws.
    if (radius > 1.5f * kChunkMetres) g.chunks = chunkMesh(*data, std::max(kChunkMetres, radius / 4));
  }
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ebo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data->vertices.size() * sizeof(MeshVertex)), data->vertices.data(), GL_STATIC_DRAW);
  // The vertex array records the index buffer bound while it is current, so this bind must come
  // between binding g.vao and unbinding it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data->indices.size() * 4), data->indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, position));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, normal));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, uv));
  glBindVertexArray(0);
  g.parts = data->parts;
  g.triangles = int(data->indices.size() / 3);
  g.name = name;
  g.traits = meshTraits(name);
  if (g.traits.lamps) g.lamps = carLamps(*data, kCarHeadLight, kCarTailLight);
  if (!data->vertices.empty()) {
    Vec3 lo = data->vertices[0].position, hi = lo;
    for (const MeshVertex& v : data->vertices) {
      lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
      hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    g.center = (lo + hi) * 0.5f;
    g.radius = (hi - lo).length() * 0.5f;
    g.lo = lo;
    g.hi = hi;
    std::vector<Vec3> at;
    at.reserve(data->vertices.size());
    for (const MeshVertex& v : data->vertices) at.push_back(v.position);
    g.points = outlinePoints(at);
  }
  // The map gets a copy of g. GpuMesh has no destructor, so the local going away does not delete
  // the GL objects the copy names.
  return meshes_.emplace(key, g).first->second;
}

uint8_t surfaceFlags(const MeshTraits& t, bool casts, bool moving, const Mat4& n) {
  // Subtracting the transformed origin leaves a pure direction. A sheet may tilt about 26 degrees
  // (cosine 0.9) and still count as facing up; other shapes pass at any tilt.
  bool facesUp = !t.sheet || (n.transformPoint({0, 1, 0}) - n.transformPoint({})).normalized().y >= 0.9f;
  return uint8_t((casts ? kCaster : 0) | (moving ? kMoving : 0) | (t.flat && !moving && facesUp ? kMaybeGround : 0) |
                 (t.convex ? 0 : kSelfShadowing) | (casts && t.outline ? kCastsOutline : 0));
}

void FrontEnd::collect(const Scene& scene, Vec3 cam, float dt) {
  draws_.clear();
  if (&scene != cachedScene_ || scene.size() != cachedSize_) {
    // Entries are keyed by renderer address. Dropping them also forgets which scenery had moved,
    // so everything counts as first seen again and staticGeneration_ rises. Wheel spin is keyed by
    // scene and object, and survives a change of size.
    meshCache_.clear();
    if (&scene != cachedScene_) wheelSpin_.clear();
    cachedScene_ = &scene;
    cachedSize_ = scene.size();
  }
  static const std::string kWheel = "wheel";
  auto normalOf = [](Quat q, Vec3 s) {
    // Inverse scale keeps normals perpendicular under uneven scaling: 2 along x becomes 0.5. A
    // zero axis uses 1 to avoid dividing by zero.
    Mat4 n = Mat4::trs({}, q, {1 / (s.x == 0 ? 1 : s.x), 1 / (s.y == 0 ? 1 : s.y), 1 / (s.z == 0 ? 1 : s.z)});
    return n;
  };
  auto bound = [&](Surface& dr, float scale) {
    dr.center = dr.model.transformPoint(dr.mesh->center);
    dr.radius = dr.mesh->radius * scale;
    dr.order = int(draws_.size());
  };
  const auto& order = scene.hierarchyOrder();
  // Subtrees that hold a wheel model: a car with its own wheels gets no stand-ins.
  std::vector<char>& wheelModel = wheelModel_;
  wheelModel.assign(scene.size(), 0);
  // Walking backwards reaches children before their parents, so one pass carries a mark from a
  // wheel up to its root.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const ObjectData& d = scene.data(*it);
    if (d.renderer && d.renderer->mesh == "wheel") wheelModel[*it] = 1;
    if (wheelModel[*it] && d.parent != kNoObject) wheelModel[d.parent] = 1;
  }
  // Whatever hangs under a physics body (or is one) moves; the rest is scenery until game code
  // moves it or what it hangs under (their transforms' stamps).
  std::vector<char>& body = bodyAbove_;
  body.assign(scene.size(), 0);
  stamps_.assign(scene.size(), 0);
  for (uint32_t i : order) {
    const ObjectData& d = scene.data(i);
    // This pass needs parents first, as it reads the parent's finished entry. A static rigid body
    // does not count as moving.
    body[i] = char((d.rigidBody && !d.rigidBody->isStatic) || d.wheelCollider ||
                   (d.parent != kNoObject && body[d.parent]));
    // The sum shows a change anywhere above: 3 under a parent's 5 gives 8, then 9 when the
    // parent's becomes 6.
    stamps_[i] = d.transformStamp + (d.parent != kNoObject ? stamps_[d.parent] : 0);
  }
  auto hasVisual = [&](uint32_t i) {
    const ObjectData& d = scene.data(i);
    return wheelModel[i] || (d.parent != kNoObject && wheelModel[d.parent]) || d.renderer;
  };
  for (uint32_t i : order) {
    const ObjectData& d = scene.data(i);
    if (!d.renderer && !d.wheelCollider) continue;
    if (!scene.activeInHierarchy(i)) continue;
    Vec3 pos = scene.worldPosition(i) - cam;
    Quat rot = scene.worldRotation(i);
    Vec3 scale = scene.worldScale(i);
    if (d.renderer && d.renderer->enabled) {
      // Most renderers keep their mesh for the scene's life: skip building its key each frame.
      MeshCache& mc = meshCache_[&*d.renderer];
      if (!mc.mesh || mc.name != d.renderer->mesh || mc.params != d.renderer->params) {
        mc.name = d.renderer->mesh;
        mc.params = d.renderer->params;
        mc.mesh = &meshes_.get(d.renderer->mesh, d.renderer->params);
        // The new mesh may have no plainer versions, and the old ones must not be drawn in its
        // place.
        mc.farMesh = mc.midMesh = nullptr;
        if (meshTraits(mc.name).farVersion) {
          std::map<std::string, float> far = mc.params;
          far["lod"] = 1;
          mc.farMesh = &meshes_.get(mc.name, far);
          far["lod"] = 0.5f;
          mc.midMesh = &meshes_.get(mc.name, far);
        }
      }
      if (!mc.seen) {
        mc.seen = true;
        mc.moving = body[i];
        mc.stamp = stamps_[i];
        ++staticGeneration_;
      } else if (!mc.moving && mc.stamp != stamps_[i]) {
        // One-way while the entry lives: scenery that moves once stays out of the bake even after
        // it stops, so the generation rises once, not on every step.
        mc.moving = true;
        ++staticGeneration_;
      }
      // A parked car goes plainer nearer than one that drives: the player's own car stays whole.
      float away = pos.length();
      // At 12 m a parked car takes the middle mesh and a moving one the full mesh; at 20 m both
      // take the far one.
      const GpuMesh& g = *(mc.farMesh && away > kFarMetres              ? mc.farMesh
                           : mc.midMesh && !mc.moving && away > kMidMetres ? mc.midMesh
                                                                           : mc.mesh);
      // The largest axis makes the bounding sphere cover the mesh under uneven scale.
      float s = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
      Mat4 normal = normalOf(rot, scale);
      uint8_t flags = surfaceFlags(g.traits, d.renderer->castShadows, mc.moving, normal);
      if (!g.chunks.empty()) flags |= kPieces;
      draws_.push_back({&g, &g.parts, g.lo, g.hi, Mat4::trs(pos, rot, scale), normal, &d.renderer->materials, flags, i});
      bound(draws_.back(), s);
      // The same outline mesh is used at every distance, so the cast outline does not change when
      // the drawn mesh does.
      draws_.back().outline = mc.farMesh ? mc.farMesh : mc.mesh;
      // A large mesh is drawn piece by piece: each is culled, ordered and shadowed on its own.
      // The whole stays first, for the shadow maps, which draw it in one go.
      for (const MeshChunk& ch : g.chunks) {
        // From the second chunk on this copies the previous piece, not the whole, so every field
        // that differs between pieces must be set below.
        draws_.push_back(draws_.back());
        Surface& piece = draws_.back();
        piece.parts = &ch.parts;
        piece.lo = ch.lo;
        piece.hi = ch.hi;
        // Without kPieces cull accepts the piece; without the caster flags it does not cast a
        // second time alongside the whole.
        piece.flags &= uint8_t(~(kCaster | kCastsOutline | kPieces));
        piece.center = piece.model.transformPoint(ch.center);
        piece.radius = ch.radius * s;
        piece.order = int(draws_.size());
      }
    } else if (d.wheelCollider && !hasVisual(i)) {
      // A physics wheel with no visual of its own gets a tyre that steers and spins.
      const WheelColliderData& w = *d.wheelCollider;
      WheelStandIn& st = wheelSpin_[{&scene, i}];
      // One turn a minute is 6 degrees a second: 600 rpm over 0.01 s adds 36. The wrap keeps the
      // angle small enough for a float to stay precise.
      st.spin = std::fmod(st.spin + w.rpm * 6.0f * dt, 360.0f);
      // Applied right to left: spin about the axle, then steer, then the object's own rotation.
      // Swapping the first two would tilt the axle as the wheel turns.
      Quat q = rot * Quat::angleAxis(w.steerAngle, Vec3::up()) * Quat::angleAxis(st.spin, Vec3::right());
      if (!st.mesh || st.radius != w.radius) {
        st.radius = w.radius;
        st.mesh = &meshes_.get(kWheel, {{"radius", w.radius}, {"width", w.radius * 0.65f}});
        st.farMesh = &meshes_.get(kWheel, {{"radius", w.radius}, {"width", w.radius * 0.65f}, {"lod", 1}});
      }
      const GpuMesh& g = *(pos.length() > kFarMetres ? st.farMesh : st.mesh);
      Vec3 at = pos + rot.rotate(w.center);
      Mat4 normal = normalOf(q, {1, 1, 1});
      draws_.push_back({&g, &g.parts, g.lo, g.hi, Mat4::trs(at, q, {1, 1, 1}), normal, nullptr,
                        surfaceFlags(g.traits, true, true, normal), i});
      bound(draws_.back(), 1);
      draws_.back().outline = st.farMesh;
    }
  }
}

// viewProj must be camera-relative, like the surfaces' centres. Depth is set on every surface,
// including those culled.
void FrontEnd::cull(const Mat4& viewProj, Vec3 fwd) {
  visible_.clear();
  auto frustum = frustumPlanes(viewProj);
  for (Surface& d : draws_) {
    d.depth = dot(d.center, fwd);
    if (!d.is(kPieces) && sphereInside(frustum, d.center, d.radius)) visible_.push_back(&d);
  }
  std::sort(visible_.begin(), visible_.end(), [](const Surface* a, const Surface* b) {
    // std::sort does not keep ties in place; the unique order field stops surfaces of equal depth
    // from swapping between frames.
    return a->depth != b->depth ? a->depth < b->depth : a->order < b->order;
  });
}

}  // namespace pk::engine
