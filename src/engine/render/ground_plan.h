#pragma once
// Sun shadows on the flat ground the view looks at, as cast outlines: picks that ground among
// the surfaces in view, takes it off shadow lookups (it marks its pixels instead) and casts every
// caster's outline onto it, the scenery's once for each bake and ground.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/render/ground_shadow.h"
#include "engine/render/sky.h"
#include "engine/render/sun_shadows.h"
#include "engine/render/surfaces.h"

namespace pk::engine {

class GroundPlan {
 public:
  bool init(ShaderLibrary& shaders, std::string* error) { return ready_ = ground_.init(shaders, error); }
  // Plans this frame's ground; false (nothing changed) where it cannot be drawn so: no program,
  // a sun too low, no stencil in fbo or no ground in view. `bakes` counts the scenery's bakes.
  bool plan(const Sun& sun, Vec3 cam, Vec3 fwd, unsigned fbo, FrontEnd& front, uint64_t bakes);
  // Darkens the marked ground under the outlines, in the ground shadows pass.
  void draw(const Mat4& viewProj, const SkyLook& sky);

 private:
  // Whether a framebuffer has a stencil, which cast outlines need.
  bool hasStencil(unsigned fbo);
  static constexpr float kGroundAhead = 12.0f, kGroundReach = 20.0f;  // metres: where the ground is picked
  GroundShadows ground_;
  bool ready_ = false;
  std::map<int, bool> stencilOf_;  // by framebuffer
  // Scenery's outlines on the ground, anchor-relative, kept while the bake and ground hold.
  struct StaticOutlines {
    uint64_t bake = 0;
    float groundY = 0;
    Vec3 anchor;
    std::vector<Vec2> points;
    std::vector<uint32_t> ends;
    bool valid = false;
  } staticOutlines_;
  std::vector<Vec2> outlineScratch_, outline_;
  std::vector<GroundSlab> groundSlabs_;
};

}  // namespace pk::engine
