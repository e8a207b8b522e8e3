/*
 * Projects casters' points onto a horizontal plane along the sun, wraps them in convex hulls and
 * draws those as triangles. castOutline and pickGround are plain geometry without GL.
 * GroundShadows needs init once, then begin for each frame, add for each polygon and draw, which
 * uploads the gathered corners in one go.
 */
#include "engine/render/ground_shadow.h"

#include <algorithm>
#include <cmath>

#include "engine/render/gl.h"
#include "engine/render/gl_build.h"
#include "engine/render/shaders.h"

namespace pk::engine {

namespace {

// Twice the signed area of triangle o, a, b: zero when the three lie on one line, and its sign
// tells which way they turn.
float cross2(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

}  // namespace

void castOutline(const std::vector<Vec3>& points, const Mat4& model, Vec3 light, float h, std::vector<Vec2>& scratch,
                 std::vector<Vec2>& out) {
  if (light.y > -1e-3f || points.size() < 3) return;
  scratch.clear();
  for (Vec3 p : points) {
    Vec3 w = model.transformPoint(p);
    float up = std::max(w.y - h, 0.0f);
    // light.y is negative, so the point moves along the light's flat direction. A point 2 above
    // the plane under light (0.6, -0.8, 0) shifts by 0.6 * 2 / 0.8 = 1.5 in x.
    scratch.push_back({w.x - light.x * up / light.y, w.z - light.z * up / light.y});
  }
  // Andrew's monotone chain: lower hull then upper, each without its last point.
  std::sort(scratch.begin(), scratch.end(), [](Vec2 a, Vec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  // out may already hold other outlines, so the hull is built from start on and never pops below
  // it. Two passes push at most twice the point count.
  size_t start = out.size(), k = start;
  out.resize(start + 2 * scratch.size());
  for (size_t i = 0; i < scratch.size(); ++i) {
    while (k >= start + 2 && cross2(out[k - 2], out[k - 1], scratch[i]) <= 0) --k;
    out[k++] = scratch[i];
  }
  // The limit k + 1 keeps the upper pass from popping the lower hull's last point, which both
  // share.
  for (size_t i = scratch.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross2(out[k - 2], out[k - 1], scratch[i]) <= 0) --k;
    out[k++] = scratch[i];
  }
  // The upper pass ends on the first point again, so that repeat is cut off. Points on one line
  // leave just two, which the next check drops.
  out.resize(k > start ? k - 1 : start);
  if (out.size() - start < 3) out.resize(start);
}

float pickGround(const std::vector<GroundSlab>& slabs, Vec2 focus, float reach) {
  auto cover = [&](const GroundSlab& s) {
    float w = std::min(s.hi.x, focus.x + reach) - std::max(s.lo.x, focus.x - reach);
    float l = std::min(s.hi.y, focus.y + reach) - std::max(s.lo.y, focus.y - reach);
    return std::max(w, 0.0f) * std::max(l, 0.0f);
  };
  // Each slab's level is what lies within kSameGroundLevel of it; a few dozen slabs, so no grouping pass.
  float best = 0, top = NAN;
  // With tops at 0, 0.02 and 0.04, the middle slab gathers all three and the outer ones two each.
  // The answer is the highest top in the winning level. The strict comparison keeps the first of
  // equals and leaves NAN when nothing is covered.
  for (const GroundSlab& a : slabs) {
    float weight = 0, high = a.top;
    for (const GroundSlab& b : slabs)
      if (std::abs(b.top - a.top) < kSameGroundLevel) weight += cover(b), high = std::max(high, b.top);
    if (weight > best) best = weight, top = high;
  }
  return top;
}

std::vector<Vec3> outlinePoints(const std::vector<Vec3>& positions) {
  std::vector<Vec3> p = positions;
  auto key = [](Vec3 a, Vec3 b) { return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z; };
  // Sorting puts equal points side by side, which unique needs. The match is exact, so nearly
  // equal points both stay.
  std::sort(p.begin(), p.end(), key);
  p.erase(std::unique(p.begin(), p.end(), [](Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }),
          p.end());
  return p;
}

GroundShadows::~GroundShadows() { release(); }

void GroundShadows::release() {
  if (program_) glDeleteProgram(program_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  // Zeroed names make a second release, such as the destructor's, do nothing.
  program_ = vbo_ = vao_ = 0;
}

bool GroundShadows::init(ShaderLibrary& shaders, std::string* error) {
  program_ = shaders.build("ground_shadow.vert", "ground_shadow.frag", error);
  if (!program_) return false;
  viewProj_ = glGetUniformLocation(program_, "uViewProj");
  shade_ = glGetUniformLocation(program_, "uShade");
  fog_ = glGetUniformLocation(program_, "uFog");
  vao_ = floatVertexArray(&vbo_, {3});
  glBindVertexArray(0);
  return true;
}

void GroundShadows::begin(float planeY) {
  verts_.clear();
  planeY_ = planeY;
}

void GroundShadows::add(const Vec2* pts, size_t n, Vec2 offset) {
  if (n < 3) return;
  // Cut in a zig-zag, not a fan: software GL shades a partly covered block once per triangle,
  // and a fan's slivers all meet at one corner.
  auto corner = [&](size_t i) { verts_.insert(verts_.end(), {pts[i].x + offset.x, planeY_, pts[i].y + offset.y}); };
  // Each triangle moves one end inwards, by turns. Five points give (0, 1, 4), (1, 3, 4) and (1,
  // 2, 3), all with the polygon's own winding.
  for (size_t a = 0, b = n - 1, left = 1; b - a >= 2; left ^= 1) {
    corner(a);
    if (left) corner(a + 1), corner(b), ++a;
    else corner(b - 1), corner(b), --b;
  }
}

void GroundShadows::draw(const Mat4& viewProj, Vec3 shade, float fogStart, float fogEnd) {
  if (!program_ || verts_.empty()) return;
  glUseProgram(program_);
  glUniformMatrix4fv(viewProj_, 1, GL_FALSE, viewProj.m);
  glUniform3f(shade_, shade.x, shade.y, shade.z);
  glUniform2f(fog_, fogStart, fogEnd);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts_.size() * sizeof(float)), verts_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(verts_.size() / 3));
  glBindVertexArray(0);
}

}  // namespace pk::engine
