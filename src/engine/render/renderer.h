#pragma once
// Draws a scene's 3D view with OpenGL: sky, sun shadows (scenery's baked once, moving things'
// each frame), lit and fogged meshes in per-draw shader variants, helper lines. The front end
// (surfaces.h) collects the scene's draw surfaces; render() draws them pass by pass (passes.h),
// each pass in its state from one table. Needs a current GL context for everything but
// construction.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/antialias.h"
#include "engine/render/car_lights.h"
#include "engine/render/ground_plan.h"
#include "engine/render/lit_materials.h"
#include "engine/render/mat4.h"
#include "engine/render/shaders.h"
#include "engine/render/sky.h"
#include "engine/render/sun_shadows.h"
#include "engine/render/surfaces.h"

namespace pk::engine {

struct DebugLine {
  Vec3 from, to;
  Color color;
};

struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int shadowBakes = 0;  // times the scenery's shadow map was drawn this frame
  float scale = 1;     // of the 3D view
  double shadowMs = 0, sceneMs = 0;
};

class SceneRenderer {
 public:
  explicit SceneRenderer(std::filesystem::path assetsDir);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  bool init(std::string* error);
  // Draws into the bound framebuffer of width x height pixels; dt turns the wheels. At a 3D
  // scale below 1 the scene is drawn smaller off screen and stretched over the framebuffer.
  void render(const Scene& scene, int width, int height, const std::vector<DebugLine>& lines, float dt,
              float scale = 1);
  // Builds the scene's meshes and textures, bakes its scenery's shadows and warms its shaders
  // on the bound framebuffer at the 3D scale play will use, so that the first frame drawn
  // costs no more than any other. What it draws is left for the next frame to clear.
  void prepare(const Scene& scene, int width, int height, float scale = 1);
  // The GL texture for a name (generated or assets/textures/<name>.png); white if unknown.
  unsigned texture(const std::string& name) { return lit_.texture(name); }
  const RenderStats& stats() const { return stats_; }
  // The floor of a frame's cost, for benchmarks: every lit draw in the plainest variant (colour
  // lit per vertex), with no shadow maps or lookups, no ground outlines and no sky.
  void setFloor(bool on) { floor_ = on; }
  // A material's gloss, and whether its light is worked per pixel (else per vertex).
  static float glossOf(const MaterialData& m) { return LitMaterials::glossOf(m); }
  static bool perPixel(const MaterialData& m) { return glossOf(m) >= LitMaterials::kGlossyFrom; }
  // Smooths the 3D view's edges (on by default); off, a full-scale view is drawn straight to the framebuffer.
  void setAntiAlias(bool on) { antiAlias_ = on; }

 private:
  // The opaque or the blended pass over the visible surfaces.
  void drawScene(bool transparent);
  void drawLines(const std::vector<DebugLine>& lines, Vec3 cam, const Mat4& viewProj);
  void ensureTarget(int width, int height);
  void smoothTarget(int width, int height);
  // Whether the 3D view is smoothed on its way to a framebuffer: not where it multisamples itself.
  bool smoothing(unsigned fbo);
  // Whether a frame at this 3D scale is drawn off screen first (to be smoothed or stretched).
  bool offscreen(float scale, unsigned fbo) { return scale < 0.999f || smoothing(fbo); }

  std::filesystem::path assets_;
  ShaderLibrary shaders_;
  FrontEnd front_;
  LitMaterials lit_;
  SunShadows shadows_;
  GroundPlan ground_;
  SkyPass sky_;
  CarLights carLights_;
  bool warmLights_ = false;  // the next frame also draws a speck of each light, to build their programs
  AntiAlias antiAliasPass_;
  bool antiAlias_ = true, antiAliasReady_ = false;
  // Helper lines.
  unsigned lineProgram_ = 0, lineVao_ = 0, lineVbo_ = 0;
  int lineViewProj_ = -1;
  std::vector<float> lineVerts_;
  // The off-screen target of a scaled or smoothed 3D view.
  struct Target {
    unsigned fbo = 0, color = 0, depth = 0;
    unsigned smoothFbo = 0, smoothColor = 0;  // the smoothed view, at its own size, to be stretched
    int smoothWidth = 0, smoothHeight = 0;
    int width = 0, height = 0;
  } target_;
  std::map<int, int> samplesOf_;  // by framebuffer
  RenderStats stats_;
  bool floor_ = false;
};

}  // namespace pk::engine
