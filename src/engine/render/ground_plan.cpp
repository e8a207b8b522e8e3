#include "engine/render/ground_plan.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/gl.h"

namespace pk::engine {

namespace {

// A surface's box in camera-relative world space.
template <class D> void worldBox(const D& d, Vec3& lo, Vec3& hi) {
  lo = {1e30f, 1e30f, 1e30f};
  hi = {-1e30f, -1e30f, -1e30f};
  for (int k = 0; k < 8; ++k) {
    Vec3 c = d.model.transformPoint({k & 1 ? d.hi.x : d.lo.x, k & 2 ? d.hi.y : d.lo.y, k & 4 ? d.hi.z : d.lo.z});
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
  }
}

}  // namespace

bool GroundPlan::hasStencil(unsigned fbo) {
  auto it = stencilOf_.find(int(fbo));
  if (it != stencilOf_.end()) return it->second;
  int bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  GLenum at = fbo ? GL_STENCIL_ATTACHMENT : GL_STENCIL;
  int type = GL_NONE, bits = 0;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, at, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  if (type != GL_NONE) glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, at, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &bits);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, unsigned(bound));
  if (bits == 0) Log::write("renderer: no stencil to draw into; the ground takes shadow lookups");
  return stencilOf_[int(fbo)] = bits > 0;
}

bool GroundPlan::plan(const Sun& sun, Vec3 cam, Vec3 fwd, unsigned fbo, FrontEnd& front, uint64_t bakes) {
  // A sun this low casts outlines past anything worth drawing; the lookups do better.
  if (!ready_ || sun.forward.y > -0.1f || !hasStencil(fbo)) return false;
  // Flat slabs in view; the level of them under where the view looks is the ground.
  const float kSameLevel = kSameGroundLevel, kSlab = 0.6f, kLift = 0.02f, kPaint = 0.015f;
  // Large slabs pick the level (slab set); paint on it lies as flat and takes its shadows too.
  auto slabTop = [&](const Surface& d, GroundSlab* slab) {
    if (!d.is(kMaybeGround)) return NAN;
    Vec3 lo, hi;
    worldBox(d, lo, hi);
    float w = hi.x - lo.x, l = hi.z - lo.z, least = slab ? 2.0f : 0.0f;
    // Seen from above, facing up: not a ceiling.
    if (hi.y - lo.y > kSlab || w < least || l < least || hi.y > 0) return NAN;
    if (slab) *slab = {hi.y + cam.y, {lo.x, lo.z}, {hi.x, hi.z}};
    return hi.y + cam.y;
  };
  groundSlabs_.clear();
  for (const Surface* d : front.visible()) {
    GroundSlab slab{};
    if (!std::isnan(slabTop(*d, &slab))) groundSlabs_.push_back(slab);
  }
  // Where the view looks on the ground, a little ahead of the camera.
  float flat = std::hypot(fwd.x, fwd.z);
  Vec2 focus = flat > 0.1f ? Vec2{fwd.x / flat * kGroundAhead, fwd.z / flat * kGroundAhead} : Vec2{};
  float groundY = pickGround(groundSlabs_, focus, kGroundReach);
  if (std::isnan(groundY)) return false;
  // Holding the last ground's height while it is the same level keeps its outlines.
  StaticOutlines& so = staticOutlines_;
  if (so.valid && so.bake == bakes && std::abs(so.groundY - groundY) < kSameLevel) groundY = so.groundY;
  for (Surface* d : front.visible()) {
    float top = slabTop(*d, nullptr);
    // Up to the outlines' lift: what stands higher would hide them.
    if (!std::isnan(top) && top > groundY - kSameLevel && top < groundY + kPaint) {
      d->flags |= kGround;
      d->shadowBits = 0;
    }
  }
  // Outlines lie a little above the ground and its paint, so they win its depth test.
  Vec3 light = sun.forward;
  float h = groundY - cam.y;
  ground_.begin(h + kLift);
  auto casts = [&](const Surface& d) {
    if (!d.is(kCastsOutline) || !d.outline) return false;
    Vec3 lo, hi;
    worldBox(d, lo, hi);
    return hi.y > h + kSameLevel;  // a kerb's few centimetres shade the ground at its foot too
  };
  // Scenery's outlines are cast once for each bake and ground.
  if (!so.valid || so.bake != bakes || so.groundY != groundY) {
    so.bake = bakes;
    so.groundY = groundY;
    so.anchor = cam;
    so.points.clear();
    so.ends.clear();
    so.valid = true;
    for (const Surface& d : front.surfaces())
      if (!d.is(kMoving) && casts(d)) {
        castOutline(d.outline->points, d.model, light, h, outlineScratch_, so.points);
        so.ends.push_back(uint32_t(so.points.size()));
      }
  }
  Vec2 offset{so.anchor.x - cam.x, so.anchor.z - cam.z};
  for (size_t i = 0, begin = 0; i < so.ends.size(); begin = so.ends[i++])
    ground_.add(so.points.data() + begin, so.ends[i] - begin, offset);
  for (const Surface& d : front.surfaces())
    if (d.is(kMoving) && casts(d)) {
      outline_.clear();
      castOutline(d.outline->points, d.model, light, h, outlineScratch_, outline_);
      ground_.add(outline_.data(), outline_.size());
    }
  return true;
}

void GroundPlan::draw(const Mat4& viewProj, const SkyLook& sky) {
  // What the sun adds to flat ground, taken away under the outlines: ambient / (ambient + sun).
  float k = sky.sunIntensity, up = std::max(sky.towardSun.y, 0.0f);
  auto shade = [&](float top, float sun) {
    float a = (0.5f + (top - 0.5f) * 0.6f) * sky.ambient * 1.6f, lit = a + sun * k * up;
    return lit > 1e-4f ? a / lit : 1.0f;
  };
  ground_.draw(viewProj, {shade(sky.top.r, sky.sunColor.r), shade(sky.top.g, sky.sunColor.g), shade(sky.top.b, sky.sunColor.b)},
               sky.fogStart, sky.fogEnd);
}

}  // namespace pk::engine
