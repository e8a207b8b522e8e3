#pragma once
// The sun's shadow maps: the scenery's drawn once for the level (again when it or the sun
// changes), what moves near the view drawn each frame into a small one; and which surfaces each
// can darken, so only those pay for a lookup.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/mat4.h"
#include "engine/render/shaders.h"
#include "engine/render/shadow_reach.h"
#include "engine/render/surfaces.h"

namespace pk::engine {

struct RenderStats;

// The sun's light space axes; forward points away from the sun.
struct Sun {
  Vec3 right, up, forward;
  static Sun toward(Vec3 towardSun);
};

class SunShadows {
 public:
  static constexpr int kStaticSize = 2048, kMovingSize = 1024;
  SunShadows() = default;
  ~SunShadows();
  SunShadows(const SunShadows&) = delete;
  SunShadows& operator=(const SunShadows&) = delete;

  bool init(ShaderLibrary& shaders, std::string* error);
  // Draws the scenery's map again where its casters (by the front end's generation) or the sun
  // changed since it was last drawn, in the static shadows pass.
  void bake(const Sun& sun, Vec3 cam, const FrontEnd& front, const std::vector<Surface>& surfaces, RenderStats& stats);
  // Camera-relative world to the scenery map's clip space.
  Mat4 staticViewProj(Vec3 cam) const;
  // Draws what moves near the view into the small map, in the moving shadows pass; returns its
  // camera-relative view-projection.
  Mat4 drawMoving(const Sun& sun, Vec3 cam, Vec3 fwd, const std::vector<Surface>& surfaces, RenderStats& stats);
  // Sets each surface's shadowBits from the casters of both maps.
  void mark(const Sun& sun, Vec3 cam, std::vector<Surface>& surfaces) const;
  unsigned staticMap() const { return staticTex_; }
  unsigned movingMap() const { return movingTex_; }
  float staticTexel() const { return 2 * baked_.half / kStaticSize; }
  float movingTexel() const { return movingTexel_; }
  // Times the scenery's map was drawn.
  uint64_t bakes() const { return bakes_; }

 private:
  static constexpr float kFlatCaster = 0.3f;  // metres: scenery this low is left out of shadow reach
  static constexpr float kShadowDrop = 6.0f;  // metres below a caster that its shadow is followed to
  // Draws casters_ into the bound depth map, their camera-relative models taken by viewProj.
  void drawCasters(const Mat4& viewProj, RenderStats& stats);
  // A surface's box in light space and in the world, where a caster's is the room its shadow can
  // fall in; its height (world y extent) goes to *height.
  static SunBox sunBox(const Sun& sun, const Surface& d, Vec3 cam, bool caster, float* height = nullptr);
  unsigned program_ = 0, staticFbo_ = 0, staticTex_ = 0, movingFbo_ = 0, movingTex_ = 0;
  int mvp_ = -1;
  std::vector<const Surface*> casters_;
  std::vector<SunBox> staticBoxes_, movingBoxes_;  // the casters in each map
  bool movingEmpty_ = true;  // the moving map holds no caster since its last clear
  float movingTexel_ = 0;
  uint64_t bakes_ = 0;
  // What the baked map was drawn from: its scenery, the sun and the box.
  struct Baked {
    const Scene* scene = nullptr;
    size_t objects = 0;
    uint64_t sum = 0;
    Vec3 towardSun;
    Vec3 anchor;  // world point the box is relative to
    Mat4 vp;      // anchor-relative world to the map's clip space
    float half = 0;  // the box's half width across the light
    bool valid = false;
  } baked_;
};

}  // namespace pk::engine
