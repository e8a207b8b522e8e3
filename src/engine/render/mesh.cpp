#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace pk::engine {

namespace {

constexpr float kUvMetres = 4;  // world texture coordinates: one copy every 4 m

float param(const std::map<std::string, float>& p, const char* key, float fallback) {
  auto it = p.find(key);
  return it == p.end() ? fallback : it->second;
}

struct Builder {
  MeshData m;
  void part() {
    if (!m.parts.empty()) m.parts.back().count = uint32_t(m.indices.size()) - m.parts.back().first;
    m.parts.push_back({uint32_t(m.indices.size()), 0});
  }
  void finish() {
    if (m.parts.empty()) part();
    m.parts.back().count = uint32_t(m.indices.size()) - m.parts.back().first;
    m.computeBounds();
  }
  uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
    m.vertices.push_back({p, n.normalized(), uv});
    return uint32_t(m.vertices.size() - 1);
  }
  void tri(uint32_t a, uint32_t b, uint32_t c) { m.indices.insert(m.indices.end(), {a, b, c}); }
  // A flat quad a-b-c-d (counter-clockwise seen from where n points).
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n, Vec2 ua, Vec2 ub, Vec2 uc, Vec2 ud) {
    uint32_t i = vertex(a, n, ua), j = vertex(b, n, ub), k = vertex(c, n, uc), l = vertex(d, n, ud);
    tri(i, j, k);
    tri(i, k, l);
  }

  // An axis-aligned box with world-scaled texture coordinates.
  void box(Vec3 c, Vec3 h) {
    struct Face { Vec3 n, u, v; };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    auto mul = [](Vec3 a, Vec3 b) { return Vec3{a.x * b.x, a.y * b.y, a.z * b.z}; };
    for (const Face& f : faces) {
      Vec3 center = c + mul(f.n, h), du = mul(f.u, h), dv = mul(f.v, h);
      float su = std::abs(dot(f.u, h)) * 2 / kUvMetres, sv = std::abs(dot(f.v, h)) * 2 / kUvMetres;
      quad(center - du - dv, center + du - dv, center + du + dv, center - du + dv, f.n, {0, 0},
           {su, 0}, {su, sv}, {0, sv});
    }
  }

  // A box with rounded edges of radius r, optionally bent by `deform` (a smooth map of the
  // box's own coordinates, centred on it); normals follow the bend.
  void roundedBox(Vec3 c, Vec3 h, float r, const std::function<Vec3(Vec3)>& deform = {}, int seg = 3) {
    r = std::min({r, h.x, h.y, h.z});
    auto axis = [&](float half) {
      std::vector<float> s;
      for (int k = seg; k >= 1; --k) s.push_back(-(half - r) - r * std::tan(float(k) / seg * kPi / 4));
      s.push_back(-(half - r));
      s.push_back(half - r);
      for (int k = 1; k <= seg; ++k) s.push_back((half - r) + r * std::tan(float(k) / seg * kPi / 4));
      return s;
    };
    auto place = [&](Vec3 v, Vec3& p, Vec3& n) {
      Vec3 inner{std::clamp(v.x, -(h.x - r), h.x - r), std::clamp(v.y, -(h.y - r), h.y - r),
                 std::clamp(v.z, -(h.z - r), h.z - r)};
      Vec3 d = (v - inner).normalized();
      Vec3 q = inner + d * r;
      if (!deform) {
        p = q + c;
        n = d;
        return;
      }
      p = deform(q) + c;
      // Normals go through the inverse transpose of the bend's Jacobian (its cofactors).
      const float e = 1e-3f;
      Vec3 jx = (deform(q + Vec3{e, 0, 0}) - deform(q - Vec3{e, 0, 0})) / (2 * e);
      Vec3 jy = (deform(q + Vec3{0, e, 0}) - deform(q - Vec3{0, e, 0})) / (2 * e);
      Vec3 jz = (deform(q + Vec3{0, 0, e}) - deform(q - Vec3{0, 0, e})) / (2 * e);
      // Columns jx, jy, jz; cofactor matrix columns are the cross products of the others.
      Vec3 cx = cross(jy, jz), cy = cross(jz, jx), cz = cross(jx, jy);
      n = (cx * d.x + cy * d.y + cz * d.z).normalized();
      if (dot(cross(jx, jy), jz) < 0) n = -n;
    };
    struct Face { int a, b, c; float sign; };  // face normal axis c, grid axes a, b
    const Face faces[6] = {{1, 2, 0, 1}, {2, 1, 0, -1}, {2, 0, 1, 1},
                           {0, 2, 1, -1}, {0, 1, 2, 1}, {1, 0, 2, -1}};
    float hv[3] = {h.x, h.y, h.z};
    for (const Face& f : faces) {
      auto sa = axis(hv[f.a]), sb = axis(hv[f.b]);
      uint32_t base = uint32_t(m.vertices.size());
      for (float b : sb)
        for (float a : sa) {
          float v[3];
          v[f.a] = a;
          v[f.b] = b;
          v[f.c] = f.sign * hv[f.c];
          Vec3 p, n;
          place({v[0], v[1], v[2]}, p, n);
          vertex(p, n, {(a + hv[f.a]) / kUvMetres, (b + hv[f.b]) / kUvMetres});
        }
      uint32_t na = uint32_t(sa.size());
      for (uint32_t j = 0; j + 1 < sb.size(); ++j)
        for (uint32_t i = 0; i + 1 < na; ++i) {
          uint32_t p0 = base + j * na + i, p1 = p0 + 1, p2 = p0 + na + 1, p3 = p0 + na;
          tri(p0, p1, p2);
          tri(p0, p2, p3);
        }
    }
  }

  // A cylinder (or cone when r1 != r0) along Y from y0 to y1, with caps.
  void cylinder(Vec3 c, float r0, float r1, float y0, float y1, int seg, bool caps = true) {
    float slope = (r0 - r1) / (y1 - y0);
    uint32_t base = uint32_t(m.vertices.size());
    for (int i = 0; i <= seg; ++i) {
      float a = 2 * kPi * float(i) / seg, cx = std::cos(a), sz = std::sin(a);
      Vec3 n{cx, slope, sz};
      vertex(c + Vec3{cx * r0, y0, sz * r0}, n, {float(i) / seg, 0});
      vertex(c + Vec3{cx * r1, y1, sz * r1}, n, {float(i) / seg, 1});
    }
    for (int i = 0; i < seg; ++i) {
      uint32_t a = base + 2 * i;
      tri(a, a + 1, a + 3);
      tri(a, a + 3, a + 2);
    }
    if (!caps) return;
    for (int side = 0; side < 2; ++side) {
      float y = side ? y1 : y0, r = side ? r1 : r0;
      if (r <= 0) continue;
      Vec3 n{0, side ? 1.0f : -1.0f, 0};
      uint32_t center = vertex(c + Vec3{0, y, 0}, n, {0.5f, 0.5f});
      for (int i = 0; i <= seg; ++i) {
        float a = 2 * kPi * float(i) / seg;
        vertex(c + Vec3{std::cos(a) * r, y, std::sin(a) * r}, n,
               {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
      }
      for (int i = 0; i < seg; ++i)
        side ? tri(center, center + 2 + i, center + 1 + i) : tri(center, center + 1 + i, center + 2 + i);
    }
  }

  void sphere(Vec3 c, float r, int seg) {
    int rings = std::max(4, seg / 2);
    uint32_t base = uint32_t(m.vertices.size());
    for (int j = 0; j <= rings; ++j) {
      float v = float(j) / rings, phi = v * kPi;
      for (int i = 0; i <= seg; ++i) {
        float u = float(i) / seg, th = u * 2 * kPi;
        Vec3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
        vertex(c + n * r, n, {u, v});
      }
    }
    uint32_t row = uint32_t(seg + 1);
    for (int j = 0; j < rings; ++j)
      for (int i = 0; i < seg; ++i) {
        uint32_t a = base + j * row + i;
        tri(a, a + row + 1, a + 1);
        tri(a, a + row, a + row + 1);
      }
  }

  // Extrudes a closed profile in the (z, y) plane along x from -hx to hx, with flat ends.
  void extrudeX(const std::vector<Vec2>& profile, float hx) {
    size_t n = profile.size();
    for (size_t i = 0; i < n; ++i) {
      Vec2 a = profile[i], b = profile[(i + 1) % n];
      Vec3 edge{0, b.y - a.y, b.x - a.x};
      Vec3 nrm = Vec3{0, -edge.z, edge.y}.normalized();  // outward for a counter-clockwise profile
      float len = std::hypot(b.x - a.x, b.y - a.y) / kUvMetres, w = 2 * hx / kUvMetres;
      quad({-hx, a.y, a.x}, {hx, a.y, a.x}, {hx, b.y, b.x}, {-hx, b.y, b.x}, nrm, {0, 0}, {w, 0},
           {w, len}, {0, len});
    }
    for (int side = 0; side < 2; ++side) {
      float x = side ? hx : -hx;
      Vec3 nrm{side ? 1.0f : -1.0f, 0, 0};
      uint32_t first = uint32_t(m.vertices.size());
      for (Vec2 p : profile) vertex({x, p.y, p.x}, nrm, {p.x / kUvMetres, p.y / kUvMetres});
      for (size_t i = 1; i + 1 < n; ++i)  // the profiles we extrude are convex
        tri(first, first + uint32_t(i), first + uint32_t(i + 1));
    }
  }
};

MeshData carBody(const std::map<std::string, float>& p) {
  float L = param(p, "length", 4.2f), W = param(p, "width", 1.8f), H = param(p, "height", 1.4f);
  float c = param(p, "clearance", 0.3f);
  float total = std::max(0.2f, H - c), hl = total * 0.52f, hc = total - hl + 0.02f;  // cabin stops under the roof
  Builder b;
  b.part();  // paint: lower body and roof
  // The bonnet and boot slope down towards the ends.
  auto slopes = [=](Vec3 q) {
    float up = std::clamp((q.y + hl / 2) / hl, 0.0f, 1.0f);
    float front = std::clamp((q.z - 0.12f * L) / (0.38f * L), 0.0f, 1.0f);
    float rear = std::clamp((-q.z - 0.25f * L) / (0.25f * L), 0.0f, 1.0f);
    return Vec3{q.x, q.y - up * (hl * 0.22f * front * front + hl * 0.1f * rear * rear), q.z};
  };
  b.roundedBox({0, c + hl / 2, 0}, {W / 2, hl / 2, L / 2}, std::min(0.22f, hl * 0.45f), slopes, 4);
  float cabinL = L * 0.52f, cabinW = W * 0.9f, taper = 0.24f, shift = -L * 0.06f, cz = -L * 0.06f;
  float roofHalfZ = cabinL / 2 * (1 - taper) * 0.97f, roofHalfX = cabinW / 2 * (1 - taper) * 0.97f;
  b.roundedBox({0, H - 0.035f, cz + shift}, {roofHalfX, 0.035f, roofHalfZ}, 0.03f);
  b.part();  // glass: the cabin
  // The cabin narrows to the roof and leans back, so the windscreen rakes.
  auto cabin = [=](Vec3 q) {
    float t = std::clamp((q.y + hc / 2) / hc, 0.0f, 1.0f), k = 1 - taper * t;
    return Vec3{q.x * k, q.y, q.z * k + shift * t};
  };
  b.roundedBox({0, c + hl - 0.04f + hc / 2, cz}, {cabinW / 2, hc / 2, cabinL / 2}, 0.14f, cabin, 4);
  b.part();  // trim: bumpers and sills
  float by = c + 0.14f;
  b.roundedBox({0, by, L / 2 - 0.1f}, {W / 2 * 0.97f, 0.11f, 0.1f}, 0.06f);
  b.roundedBox({0, by, -L / 2 + 0.1f}, {W / 2 * 0.97f, 0.11f, 0.1f}, 0.06f);
  b.roundedBox({W / 2 - 0.01f, c + 0.06f, 0}, {0.03f, 0.06f, L * 0.3f}, 0.02f);
  b.roundedBox({-W / 2 + 0.01f, c + 0.06f, 0}, {0.03f, 0.06f, L * 0.3f}, 0.02f);
  b.part();  // head lights
  float ly = c + hl * 0.72f, fy = c + hl * 0.58f;  // the bonnet slopes: head lights sit lower
  for (float s : {-1.0f, 1.0f}) b.roundedBox({s * W * 0.33f, fy, L / 2 - 0.03f}, {W * 0.1f, 0.06f, 0.04f}, 0.03f);
  b.part();  // tail lights
  for (float s : {-1.0f, 1.0f}) b.roundedBox({s * W * 0.34f, ly, -L / 2 + 0.02f}, {W * 0.1f, 0.06f, 0.04f}, 0.03f);
  b.finish();
  return b.m;
}

// A tyre with a rim on either side; the axle runs along X.
MeshData wheel(const std::map<std::string, float>& p) {
  float r = param(p, "radius", 0.35f), w = param(p, "width", 0.25f);
  const int seg = 28;
  Builder b;
  b.part();  // tyre: tread and side walls
  float hw = w / 2, ri = r * 0.64f;
  uint32_t base = uint32_t(b.m.vertices.size());
  // Profile around the tyre's cross-section, (x, radius): rounded shoulders.
  const std::vector<std::pair<Vec2, Vec2>> prof = {
      {{-hw, ri}, {-1, 0}},          {{-hw, r * 0.9f}, {-0.9f, 0.3f}},
      {{-hw * 0.8f, r}, {-0.3f, 1}}, {{hw * 0.8f, r}, {0.3f, 1}},
      {{hw, r * 0.9f}, {0.9f, 0.3f}}, {{hw, ri}, {1, 0}}};
  for (int i = 0; i <= seg; ++i) {
    float a = 2 * kPi * float(i) / seg, ca = std::cos(a), sa = std::sin(a);
    for (auto& [pt, nn] : prof)
      b.vertex({pt.x, ca * pt.y, sa * pt.y}, {nn.x, ca * nn.y, sa * nn.y}, {float(i) / seg, pt.x / w + 0.5f});
  }
  uint32_t row = uint32_t(prof.size());
  for (int i = 0; i < seg; ++i)
    for (uint32_t k = 0; k + 1 < row; ++k) {
      uint32_t a = base + i * row + k;
      b.tri(a, a + 1, a + row + 1);
      b.tri(a, a + row + 1, a + row);
    }
  b.part();  // rims: a dished disc with spokes' hub on each side
  for (int side = 0; side < 2; ++side) {
    float s = side ? 1.0f : -1.0f, x = s * hw * 0.85f;
    Vec3 n{s, 0, 0};
    uint32_t center = b.vertex({x + s * 0.02f, 0, 0}, n, {0.5f, 0.5f});
    for (int i = 0; i <= seg; ++i) {
      float a = 2 * kPi * float(i) / seg;
      b.vertex({x, std::cos(a) * ri, std::sin(a) * ri}, n, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int i = 0; i < seg; ++i) b.tri(center, center + 1 + i, center + 2 + i);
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
  boundsMin = boundsMax = vertices[0].position;
  for (auto& v : vertices) {
    boundsMin = {std::min(boundsMin.x, v.position.x), std::min(boundsMin.y, v.position.y),
                 std::min(boundsMin.z, v.position.z)};
    boundsMax = {std::max(boundsMax.x, v.position.x), std::max(boundsMax.y, v.position.y),
                 std::max(boundsMax.z, v.position.z)};
  }
}

const std::vector<std::string>& meshNames() {
  static const std::vector<std::string> names = {"box",  "plane", "cylinder", "sphere",  "cone",
                                                 "pillar", "ramp", "barrier", "carBody", "wheel"};
  return names;
}

std::optional<MeshData> buildMesh(const std::string& name, const std::map<std::string, float>& p) {
  Builder b;
  b.part();
  if (name == "box") {
    b.box({}, Vec3{param(p, "x", 1), param(p, "y", 1), param(p, "z", 1)} * 0.5f);
  } else if (name == "plane") {
    float hw = param(p, "width", 10) / 2, hl = param(p, "length", 10) / 2;
    // "fit": the texture once across the plane (a bay's markings); else one copy per 4 m.
    bool fit = param(p, "fit", 0) != 0;
    float su = fit ? 1 : 2 * hw / kUvMetres, sv = fit ? 1 : 2 * hl / kUvMetres;
    b.quad({-hw, 0, hl}, {hw, 0, hl}, {hw, 0, -hl}, {-hw, 0, -hl}, {0, 1, 0}, {0, 0}, {su, 0}, {su, sv}, {0, sv});
  } else if (name == "cylinder") {
    float r = param(p, "radius", 0.5f), h = param(p, "height", 1);
    b.cylinder({}, r, r, -h / 2, h / 2, std::max(3, int(param(p, "segments", 24))));
  } else if (name == "sphere") {
    b.sphere({}, param(p, "radius", 0.5f), std::max(6, int(param(p, "segments", 24))));
  } else if (name == "cone") {
    float r = param(p, "radius", 0.3f), h = param(p, "height", 0.75f);
    b.box({0, 0.02f, 0}, {r * 1.25f, 0.02f, r * 1.25f});
    b.cylinder({}, r, r * 0.12f, 0.04f, h, 20);
  } else if (name == "pillar") {
    float w = param(p, "width", 0.6f), h = param(p, "height", 3);
    b.box({0, h / 2, 0}, {w / 2, h / 2, w / 2});
  } else if (name == "ramp") {
    float hw = param(p, "width", 4) / 2, l = param(p, "length", 8), h = param(p, "height", 1);
    b.extrudeX({{-l / 2, 0}, {l / 2, 0}, {l / 2, h}}, hw);
  } else if (name == "barrier") {
    float hl = param(p, "length", 2) / 2, h = param(p, "height", 0.8f), t = param(p, "thickness", 0.4f) / 2;
    // A concrete road barrier: wide foot, slanted face, narrow top.
    b.extrudeX({{-t, 0}, {t, 0}, {t, h * 0.12f}, {t * 0.45f, h * 0.35f}, {t * 0.35f, h},
                {-t * 0.35f, h}, {-t * 0.45f, h * 0.35f}, {-t, h * 0.12f}}, hl);
  } else if (name == "carBody") {
    return carBody(p);
  } else if (name == "wheel") {
    return wheel(p);
  } else {
    return std::nullopt;
  }
  b.finish();
  return b.m;
}

}  // namespace pk::engine
