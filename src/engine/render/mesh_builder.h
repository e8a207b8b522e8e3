#pragma once
// The geometry helpers every built-in mesh is made of: boxes, rounded boxes, cylinders,
// spheres and extrusions, each appended to one growing mesh.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/render/mesh.h"

namespace pk::engine {

constexpr float kUvMetres = 4;  // world texture coordinates: one copy every 4 m

inline float param(const std::map<std::string, float>& p, const char* key, float fallback) {
  auto it = p.find(key);
  return it == p.end() ? fallback : it->second;
}

// Appends shapes to one mesh; part() starts the next material slot.
struct MeshBuilder {
  MeshData m;
  float split = 0;  // quads longer than this (metres) become a grid; 0 keeps them whole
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
    int nu = split > 0 ? std::max(1, int(std::ceil((b - a).length() / split))) : 1;
    int nv = split > 0 ? std::max(1, int(std::ceil((d - a).length() / split))) : 1;
    if (nu == 1 && nv == 1) {
      uint32_t i = vertex(a, n, ua), j = vertex(b, n, ub), k = vertex(c, n, uc), l = vertex(d, n, ud);
      tri(i, j, k);
      tri(i, k, l);
      return;
    }
    // Bilinear over the four corners, so the grid keeps the quad's shape and texture.
    auto lerp2 = [](Vec2 p, Vec2 q, float t) { return Vec2{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t}; };
    uint32_t base = uint32_t(m.vertices.size());
    for (int y = 0; y <= nv; ++y)
      for (int x = 0; x <= nu; ++x) {
        float s = float(x) / float(nu), t = float(y) / float(nv);
        Vec3 p = (a * (1 - s) + b * s) * (1 - t) + (d * (1 - s) + c * s) * t;
        vertex(p, n, lerp2(lerp2(ua, ub, s), lerp2(ud, uc, s), t));
      }
    for (int y = 0; y < nv; ++y)
      for (int x = 0; x < nu; ++x) {
        uint32_t i = base + uint32_t(y * (nu + 1) + x), j = i + 1, l = i + uint32_t(nu + 1), k = l + 1;
        tri(i, j, k);
        tri(i, k, l);
      }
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
        tri(a, a + 1, a + row + 1);
        tri(a, a + row + 1, a + row);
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
      // A fan about the profile's centre: the barrier's waist is not convex, but every point of
      // it is seen from there.
      Vec2 mid{};
      for (Vec2 p : profile) mid = {mid.x + p.x / float(n), mid.y + p.y / float(n)};
      uint32_t centre = vertex({x, mid.y, mid.x}, nrm, {mid.x / kUvMetres, mid.y / kUvMetres});
      for (Vec2 p : profile) vertex({x, p.y, p.x}, nrm, {p.x / kUvMetres, p.y / kUvMetres});
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t a = centre + 1 + i, b = centre + 1 + uint32_t((i + 1) % n);
        side ? tri(centre, b, a) : tri(centre, a, b);
      }
    }
  }
};

}  // namespace pk::engine
