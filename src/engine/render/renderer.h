#pragma once
// Draws a scene's 3D view with OpenGL: sky, sun shadows (scenery's baked once, moving things'
// each frame), lit and fogged meshes in per-draw shader variants, helper lines. Needs a
// current GL context for everything but construction.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/antialias.h"
#include "engine/render/car_lights.h"
#include "engine/render/ground_shadow.h"
#include "engine/render/mat4.h"
#include "engine/render/mesh.h"
#include "engine/render/shaders.h"
#include "engine/render/shadow_reach.h"
#include "engine/render/sky_probe.h"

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

// The sky and sun a frame is lit by, read from the scene (exposed for tests and the UI).
struct SkyLook {
  Color top{0.23f, 0.44f, 0.85f, 1}, horizon{0.8f, 0.88f, 0.98f, 1}, bottom{0.35f, 0.37f, 0.4f, 1};
  float fogStart = 60, fogEnd = 600;
  Vec3 towardSun = Vec3{0.3f, 0.8f, 0.4f}.normalized();
  Color sunColor{1, 0.97f, 0.9f, 1};
  float sunIntensity = 1, ambient = 0.35f;
  float carLights = 0;  // how strongly moving cars' lamps shine under this sky: 0 by day, 1 at night
};
SkyLook readSky(const Scene& scene);
// How brightly the sky and sun light flat ground facing up (the brightness of a white floor, 0..).
float groundLight(const SkyLook& sky);
// The camera a frame is drawn from: the first active object with a camera, in hierarchy order.
std::optional<uint32_t> activeCamera(const Scene& scene);
// What a mesh's part is drawn with when its renderer leaves that material slot out.
const MaterialData& partMaterial(const std::string& mesh, int part);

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
  unsigned texture(const std::string& name);
  const RenderStats& stats() const { return stats_; }
  // The floor of a frame's cost, for benchmarks: every lit draw in the plainest variant (colour
  // lit per vertex), with no shadow maps or lookups, no ground outlines and no sky.
  void setFloor(bool on) { floor_ = on; }
  // A material's gloss, and whether its light is worked per pixel (else per vertex).
  static float glossOf(const MaterialData& m);
  static bool perPixel(const MaterialData& m) { return glossOf(m) >= kGlossyFrom; }
  // Smooths the 3D view's edges (on by default); off, a full-scale view is drawn straight to the framebuffer.
  void setAntiAlias(bool on) { antiAlias_ = on; }

 private:
  struct GpuMesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    std::vector<SubMesh> parts;
    std::vector<MeshChunk> chunks;  // a large mesh's pieces, each drawn as its own draw; else none
    int triangles = 0;
    Vec3 center;  // bounding sphere in mesh space
    float radius = 0;
    Vec3 lo, hi;  // bounding box in mesh space
    std::vector<Vec3> points;  // its distinct vertex positions, to cast its outline from
    std::vector<CarLamp> lamps;  // a car body's head and tail lights
    std::string name;            // what it was built as, for its parts' default materials
    MeshTraits traits;
  };
  // What a draw is, for the shadow and ground logic.
  enum DrawFlags : uint8_t {
    kCaster = 1,          // casts sun shadows
    kMoving = 2,          // under a physics body or moved by game code: shadowed each frame, never baked
    kPieces = 4,          // drawn by its chunks' draws, not itself (it still casts whole)
    kMaybeGround = 8,     // flat scenery facing up, that can be the ground the view stands on
    kSelfShadowing = 16,  // not convex: can shade itself
    kCastsOutline = 32,   // casts its outline on the ground
    kGround = 64,         // part of this frame's ground, shadowed by cast outlines instead of lookups
  };
  struct Draw {
    const GpuMesh* mesh;
    const std::vector<SubMesh>* parts;  // the mesh's, or one chunk's
    Vec3 lo, hi;                        // its bounding box in mesh space
    Mat4 model;
    Mat4 normal;
    const std::vector<MaterialData>* materials;
    uint8_t flags = 0;  // DrawFlags
    uint32_t object = 0;
    Vec3 center{};  // bounding sphere, camera-relative
    float radius = 0;
    float depth = 0;  // along the view, for ordering
    int order = 0;
    uint8_t shadowBits = 0;  // which shadow maps can darken it
    const GpuMesh* outline = nullptr;  // what its outline is cast from (a car's far version)
    bool is(uint8_t f) const { return (flags & f) != 0; }
  };
  // The flags of a draw of mesh traits t, placed with normal matrix n.
  static uint8_t drawFlags(const MeshTraits& t, bool casts, bool moving, const Mat4& n);
  struct Sun {
    Vec3 right, up, forward;  // light space axes; forward points away from the sun
  };
  const GpuMesh& mesh(const std::string& name, const std::map<std::string, float>& params);
  void collect(const Scene& scene, Vec3 camPos, float dt);
  void bakeStatic(const Sun& sun, Vec3 camPos);
  Mat4 drawMoving(const Sun& sun, Vec3 camPos, Vec3 fwd);
  // Draws casters_ into the bound depth map, their camera-relative models taken by viewProj.
  void drawCasters(const Mat4& viewProj);
  // A draw's box in light space and in the world, where a caster's is the room its shadow can
  // fall in; its height (world y extent) goes to *height.
  static SunBox sunBox(const Sun& sun, const Draw& d, Vec3 camPos, bool caster, float* height = nullptr);
  // Sets each draw's shadowBits from the casters of both maps.
  void markShadows(const Sun& sun, Vec3 camPos);
  // Picks the flat ground the view looks at, takes its draws off shadow lookups and casts every
  // caster's outline onto it; false (nothing changed) where that cannot be drawn.
  bool planGround(const Sun& sun, Vec3 camPos, Vec3 fwd, unsigned fbo);
  // Whether a framebuffer has a stencil, which cast outlines need.
  bool hasStencil(unsigned fbo);
  void drawScene(bool transparent);
  void drawSky(Vec3 right, Vec3 up, Vec3 fwd, float tanX, float tanY, const SkyLook& sky);
  // The lit variant that draws a material with those shadows.
  static int variantOf(const MaterialData& m, int shadowBits);
  // Uses the lit variant for a material and the draw's shadows, returning it; current is in use.
  int bindMaterial(const MaterialData* m, int part, const GpuMesh& mesh, int shadowBits, int current);
  void ensureTarget(int width, int height);
  // Whether the 3D view is smoothed on its way to a framebuffer: not where it multisamples itself.
  bool smoothing(unsigned fbo);
  // Whether a frame at this 3D scale is drawn off screen first (to be smoothed or stretched).
  bool offscreen(float scale, unsigned fbo) { return scale < 0.999f || smoothing(fbo); }

  // Lit variants by bits; built on first use.
  static constexpr int kTextured = 1, kUnlit = 2, kGlossy = 4, kStaticShadow = 8, kMovingShadow = 16, kWiden = 32;
  static constexpr int kLitVariants = 64;
  static constexpr float kGlossyFrom = 0.5f;  // paint, glass and chrome get light per pixel
  static constexpr float kFlatCaster = 0.3f;   // metres: scenery this low is left out of shadow reach
  static constexpr float kShadowDrop = 6.0f;   // metres below a caster that its shadow is followed to
  static constexpr float kGroundAhead = 12.0f, kGroundReach = 20.0f;  // metres: where the ground is picked
  static constexpr float kFarMetres = 18;  // cars this far off are drawn with fewer triangles
  static constexpr int kStaticShadowSize = 2048, kMovingShadowSize = 1024;
  std::filesystem::path assets_;
  ShaderLibrary shaders_;
  unsigned shadowProgram_ = 0, skyProgram_ = 0, lineProgram_ = 0;
  unsigned staticFbo_ = 0, staticTex_ = 0, movingFbo_ = 0, movingTex_ = 0;
  unsigned lineVao_ = 0, lineVbo_ = 0, skyVao_ = 0, skyVbo_ = 0, skyEbo_ = 0;
  int skyCount_ = 0;
  SkyProbe skyProbe_;
  unsigned skyQuery_ = 0;
  bool skyQueryPending_ = false;
  // The off-screen target of a scaled 3D view.
  unsigned targetFbo_ = 0, targetColor_ = 0, targetDepth_ = 0;
  unsigned smoothFbo_ = 0, smoothColor_ = 0;  // the smoothed view, at its own size, to be stretched
  int targetW_ = 0, targetH_ = 0;
  float anisotropy_ = 1;
  int minFilter_ = 0;  // how textures read their mip levels; set by init()
  std::map<std::string, GpuMesh> meshes_;
  std::map<std::string, unsigned> textures_;
  std::set<std::string> warned_;
  std::vector<Draw> draws_;
  std::vector<Draw*> visible_;
  std::vector<const Draw*> casters_;
  std::vector<SunBox> staticBoxes_, movingBoxes_;  // the casters in each map
  std::vector<char> wheelModel_, bodyAbove_;
  std::vector<uint64_t> stamps_;  // each object's transform stamps summed up its hierarchy
  std::vector<float> lineVerts_;
  bool movingEmpty_ = true;  // the moving map holds no caster since its last clear
  float movingTexel_ = 0;    // metres a texel of the moving map spans
  GroundShadows ground_;
  bool groundReady_ = false;
  CarLights carLights_;
  bool warmLights_ = false;  // the next frame also draws a speck of each light, to build their programs
  AntiAlias antiAliasPass_;
  bool antiAlias_ = true, antiAliasReady_ = false;
  std::map<int, bool> stencilOf_;  // by framebuffer
  std::map<int, int> samplesOf_;   // by framebuffer
  // Scenery's outlines on the ground, anchor-relative, kept while the bake and ground hold.
  struct StaticOutlines {
    uint64_t bake = 0;
    float groundY = 0;
    Vec3 anchor;
    std::vector<Vec2> points;
    std::vector<uint32_t> ends;
    bool valid = false;
  } staticOutlines_;
  uint64_t bakes_ = 0;
  std::vector<Vec2> outlineScratch_, outline_;
  std::vector<GroundSlab> groundSlabs_;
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
  struct WheelStandIn {
    float spin = 0, radius = 0;
    const GpuMesh* mesh = nullptr;
    const GpuMesh* farMesh = nullptr;
  };
  std::map<std::pair<const Scene*, uint32_t>, WheelStandIn> wheelSpin_;
  struct MeshCache {
    std::string name;
    std::map<std::string, float> params;
    const GpuMesh* mesh = nullptr;
    const GpuMesh* farMesh = nullptr;  // drawn past kFarMetres, when the mesh has one
    uint64_t stamp = 0;  // its stamps (stamps_) when first seen
    bool seen = false, moving = false;
  };
  std::unordered_map<const RendererData*, MeshCache> meshCache_;
  uint64_t staticGeneration_ = 0;  // bumped when scenery is first seen or starts to move
  const Scene* cachedScene_ = nullptr;
  size_t cachedSize_ = 0;
  struct LitProgram {
    unsigned id;
    int model, normal, viewProj, staticVP, movingVP, color, tiling, specular, tex, staticShadow, movingShadow;
    int sunDir, sunColor, skyTop, skyHorizon, skyBottom, ambient, fogColor, fog, shadowTexel, half, viewport, widen;
    uint64_t frame = 0;  // the frame its per-frame uniforms were last set for
  } lit_[kLitVariants]{};
  // Builds variant v on first use (null if the driver refuses it).
  const LitProgram* litProgram(int v, std::string* error);
  void setFrameUniforms(LitProgram& l);
  struct FrameLight {
    Mat4 viewProj, staticVP, movingVP;
    SkyLook sky;
    int width = 1, height = 1;  // of the 3D view, pixels
  } frameLight_;
  uint64_t frame_ = 0;
  struct SkyLocations {
    int right, up, forward, tan, top, horizon, bottom, sunDir, sunColor;
  } sky_{};
  int shadowMvp_ = -1, lineViewProj_ = -1;
  RenderStats stats_;
  bool floor_ = false;
};

}  // namespace pk::engine
