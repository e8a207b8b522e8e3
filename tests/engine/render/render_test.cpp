// The renderer on real levels, drawn at 1280x720 into an off-screen framebuffer and read back:
// what a player sees at a level's start, checked where it matters.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/physics/physics_world.h"
#include "engine/render/gl.h"
#include "engine/render/renderer.h"
#include "engine/render/textures.h"
#include "engine/traffic/traffic_system.h"
#include "engine/vehicle/vehicle_camera.h"
#include "engine/vehicle/vehicle_system.h"
#include "game/gameplay/level_placement.h"
#include "game/screens/level_selection.h"
#include "render_gl.h"
#include "support/world.h"

namespace pk::engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using rendertest::gl;
using rendertest::kH;
using rendertest::kW;

// A gameplay scene at a level's start: the real scene, physics, drivers and cameras, settled.
struct Level {
  PhysicsWorld physics;
  vehicle::VehicleSystem vehicles;
  traffic::TrafficSystem traffic;
  vehicle::VehicleCameraSystem cameras;
  test::TestWorld world;
  explicit Level(int n, const fs::path& assets = {}) : world(true, assets) {
    physics.assetsDir = world.engine().loader().assetsDir().string();
    physics.beforeStep.push_back([this](Scene& s, double dt) { vehicles.fixedStep(s, dt); });
    physics.beforeStep.push_back([this](Scene& s, double dt) { traffic.fixedStep(s, dt); });
    for (System* s : std::initializer_list<System*>{&physics, &vehicles, &traffic, &cameras}) world.engine().addSystem(s);
    world.engine().setPhysics(&physics);
    const char* scene = n <= 21 ? "Practice" : n <= 42 ? "Basement" : "Road";
    PracticeLevels::levelNo = BasementLevels::levelNo = RoadLevels::levelNo = n;
    world.load(scene);
    world.frames(40);
  }
  ~Level() { world.engine().shutdown(); }
  Scene& scene() { return world.scene(); }
};

// The game's assets with one level's file replaced by a layout of the test's: everything else
// linked to the real files, the folder gone with the value.
struct OwnAssets {
  fs::path dir;
  OwnAssets(const std::string& level, const json& layout) {
    fs::path real = findAssetsDir();
    dir = fs::temp_directory_path() / ("render-assets-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "levels");
    for (const auto& e : fs::directory_iterator(real))
      if (e.path().filename() != "levels") fs::create_directory_symlink(e.path(), dir / e.path().filename());
    for (const auto& mode : fs::directory_iterator(real / "levels")) {
      fs::create_directory(dir / "levels" / mode.path().filename());
      for (const auto& f : fs::directory_iterator(mode.path()))
        fs::create_symlink(f.path(), dir / "levels" / mode.path().filename() / f.path().filename());
    }
    fs::path own = dir / "levels" / (level + ".json");
    fs::remove(own);
    std::ofstream(own) << layout.dump();
  }
  ~OwnAssets() { fs::remove_all(dir); }
};

// One frame of a scene, its colours (RGB, rows bottom up) and depths read back.
struct Frame {
  std::vector<uint8_t> rgb;
  std::vector<float> depth;
  Mat4 viewProj;  // camera-relative world to clip space
  Vec3 camera;
  float nearPlane = 0.1f, farPlane = 3000;

  // Where a world point lands: pixel x, y (bottom up) and window depth; nullopt off screen.
  std::optional<Vec3> project(Vec3 world) const {
    Vec3 n = viewProj.transformPoint(world - camera);
    if (n.x < -1 || n.x > 1 || n.y < -1 || n.y > 1 || n.z < -1 || n.z > 1) return std::nullopt;
    return Vec3{(n.x * 0.5f + 0.5f) * kW, (n.y * 0.5f + 0.5f) * kH, n.z * 0.5f + 0.5f};
  }
  float metres(float windowDepth) const {
    float z = windowDepth * 2 - 1;
    return 2 * nearPlane * farPlane / (farPlane + nearPlane - z * (farPlane - nearPlane));
  }
  Color at(int x, int y) const {
    size_t i = (size_t(std::clamp(y, 0, kH - 1)) * kW + size_t(std::clamp(x, 0, kW - 1))) * 3;
    return {rgb[i] / 255.0f, rgb[i + 1] / 255.0f, rgb[i + 2] / 255.0f, 1};
  }
  float brightness(Vec3 pixel, int r) const {
    float sum = 0;
    int n = 0;
    for (int y = int(pixel.y) - r; y <= int(pixel.y) + r; ++y)
      for (int x = int(pixel.x) - r; x <= int(pixel.x) + r; ++x, ++n) {
        Color c = at(x, y);
        sum += c.r * 0.299f + c.g * 0.587f + c.b * 0.114f;
      }
    return sum / float(n);
  }
  // Whether what the pixel shows lies nearer than `world` by more than `slack` metres.
  bool hidden(Vec3 pixel, Vec3 world, float slack) const {
    float d = depth[size_t(std::clamp(int(pixel.y), 0, kH - 1)) * kW + size_t(std::clamp(int(pixel.x), 0, kW - 1))];
    return metres(d) < metres(pixel.z) - slack;
  }
};

// Smoothed as play draws it; unsmoothed, the scene is drawn straight into the framebuffer and its depths kept.
Frame draw(SceneRenderer& r, Scene& scene, bool smooth = true) {
  r.setAntiAlias(smooth);
  glBindFramebuffer(GL_FRAMEBUFFER, gl().fbo);
  glViewport(0, 0, kW, kH);
  r.prepare(scene, kW, kH);
  r.render(scene, kW, kH, {}, 0);
  Frame f;
  f.rgb.resize(size_t(kW) * kH * 3);
  f.depth.resize(size_t(kW) * kH);
  glBindFramebuffer(GL_FRAMEBUFFER, gl().fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kW, kH, GL_RGB, GL_UNSIGNED_BYTE, f.rgb.data());
  glReadPixels(0, 0, kW, kH, GL_DEPTH_COMPONENT, GL_FLOAT, f.depth.data());
  uint32_t cam = *activeCamera(scene);
  const CameraData& c = *scene.data(cam).camera;
  Quat q = scene.worldRotation(cam);
  f.camera = scene.worldPosition(cam);
  f.nearPlane = std::max(c.nearPlane, 0.01f);
  f.farPlane = c.farPlane;
  f.viewProj = Mat4::perspective(c.fov, float(kW) / kH, f.nearPlane, c.farPlane) *
               Mat4::view({}, q.rotate(Vec3::right()), q.rotate(Vec3::up()), q.rotate(Vec3::forward()));
  return f;
}

class Render : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gl().context) GTEST_SKIP() << "no GL context: " << SDL_GetError();
    if (!renderer) {
      renderer = std::make_unique<SceneRenderer>(findAssetsDir());
      std::string why;
      ASSERT_TRUE(renderer->init(&why)) << why;
    }
  }
  // The renderer's GL objects go while their context is still there, then the context.
  static void TearDownTestSuite() {
    renderer.reset();
    gl().close();
  }
  static inline std::unique_ptr<SceneRenderer> renderer;
};

// The ground a few metres ahead of the player's car's centre.
Vec3 groundAhead(Scene& scene, float metres) {
  SceneObject car = scene.findWithTag("Player");
  Vec3 p = scene.worldPosition(car.index());
  Vec3 fwd = scene.worldRotation(car.index()).rotate(Vec3::forward());
  return p + fwd * metres + Vec3{0, 0.02f, 0};
}

// Night and dusk skies light the ground ahead of the car; a day sky leaves it as it is. Each
// level is drawn as authored and with its sky's car lights put out, from the top camera.
TEST_F(Render, HeadLightsLightTheGroundAheadAfterDarkOnly) {
  struct Case {
    int level;
    float least, most;  // the lit ground's brightness over the unlit one's
  } cases[] = {{46, 1.3f, 5}, {4, 1.3f, 5}, {44, 1.15f, 5}, {43, 0.98f, 1.02f}, {1, 0.98f, 1.02f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    Level lv(c.level);
    Scene& s = lv.scene();
    // The top camera looks down on the car and the ground round it.
    lv.world.obj("driveCam").setActive(false);
    lv.world.obj("driveCam1").setActive(true);
    lv.world.frames(2);
    Frame lit = draw(*renderer, s);
    s.materials[s.skybox].floats["carLights"] = 0;
    Frame dark = draw(*renderer, s);
    for (float ahead : {4.0f, 7.0f}) {
      auto px = lit.project(groundAhead(s, ahead));
      ASSERT_TRUE(px) << ahead << " m ahead is off screen";
      float ratio = lit.brightness(*px, 3) / std::max(dark.brightness(*px, 3), 1e-3f);
      EXPECT_GE(ratio, c.least) << ahead << " m ahead";
      EXPECT_LE(ratio, c.most) << ahead << " m ahead";
    }
  }
}

// The rim's green, lit or in a shadow on the ground; through a car's blue-grey glass, a dimmer
// green that still stands out from the glass's own blue.
bool rimGreen(Color c) { return c.g > 0.12f && c.g > c.r * 1.6f && c.g > c.b * 1.3f; }
bool tintedGreen(Color c) { return c.g > 0.06f && c.g > c.r * 1.6f && c.g > c.b * 1.1f; }

// How the bay's rim shows from a level's start, side by side: its points in sight and those of
// them showing green.
struct RimView {
  int seen[4] = {}, green[4] = {};
  // A side in sight shows when four in five of its points do; one side may be lost where a kerb
  // or a car's edge stands over it.
  int sides() const { return int(std::count_if(seen, seen + 4, [](int n) { return n >= 3; })); }
  int showing() const {
    int n = 0;
    for (int side = 0; side < 4; ++side) n += seen[side] >= 3 && green[side] * 5 >= seen[side] * 4;
    return n;
  }
  bool shows() const { return showing() >= std::max(1, sides() - 1); }
  std::string counts() const {
    std::string c;
    for (int side = 0; side < 4; ++side) c += " " + std::to_string(green[side]) + "/" + std::to_string(seen[side]);
    return c;
  }
};

// A frame as a PNG in the folder PARKING_RENDER_PNG names, if it does: to look at as a player would.
void keep(const Frame& f, const std::string& name) {
  const char* dir = std::getenv("PARKING_RENDER_PNG");
  if (!dir) return;
  Pixels p{kW, kH, std::vector<uint8_t>(size_t(kW) * kH * 4, 255)};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int k = 0; k < 3; ++k) p.rgba[(size_t(kH - 1 - y) * kW + x) * 4 + k] = f.rgb[(size_t(y) * kW + x) * 3 + k];
  writePng(fs::path(dir) / (name + ".png"), p, nullptr);
}

// The rim of level n's bay from the start: only its own green, the marker above it and the
// chevrons towards it put away (and the rim too, unless `rim`). The frame kept shows each
// point looked at: blue green, magenta not, yellow hidden.
RimView rimFromStart(SceneRenderer& r, Level& lv, int n, const std::string& name, bool rim = true) {
  Scene& s = lv.scene();
  std::string bayPath = "lv" + std::to_string(n) + "/bay";
  SceneObject bay = lv.world.obj(bayPath);
  lv.world.obj(bayPath + "/bayMarker").setActive(false);
  for (uint32_t i = 0; i < s.size(); ++i)
    if (s.data(i).name.rfind("guide", 0) == 0 && s.data(i).renderer) s.data(i).renderer->enabled = false;
  SceneObject glow = lv.world.obj(bayPath + "/bayGlow");
  RendererData& glowRenderer = *s.data(glow.index()).renderer;
  glowRenderer.enabled = rim;
  float hw = glowRenderer.params.at("width") / 2, hl = glowRenderer.params.at("length") / 2, in = 0.05f;
  Frame f = draw(r, s, false);
  // The same view with see-through surfaces made solid: what stands behind glass, which draws
  // no depth of its own.
  std::vector<std::pair<MaterialData*, float>> glass;
  for (uint32_t i = 0; i < s.size(); ++i)
    if (s.data(i).renderer)
      for (MaterialData& m : s.data(i).renderer->materials)
        if (m.color.a < 0.99f) glass.push_back({&m, std::exchange(m.color.a, 1.0f)});
  Frame solid = glass.empty() ? f : draw(r, s, false);
  for (auto& [m, a] : glass) m->color.a = a;
  Vec3 at = s.worldPosition(glow.index());
  Quat q = s.worldRotation(bay.index());
  auto middle = f.project(at);
  Frame marked = f;
  auto mark = [&](Vec3 px, Color c) {
    size_t i = (size_t(std::clamp(int(px.y), 0, kH - 1)) * kW + size_t(std::clamp(int(px.x), 0, kW - 1))) * 3;
    for (int k = 0; k < 3; ++k) marked.rgb[i + k] = uint8_t((&c.r)[k] * 255);
  };
  RimView v;
  // Points just inside the rim's outer edge, a dozen along each side, each looked for within
  // three pixels across the edge on screen: a rim thinner than a pixel is missing in most.
  // Behind glass a point counts only where its green comes through.
  for (int side = 0; side < 4; ++side)
    for (int k = 1; k <= 12; ++k) {
      float t = float(k) / 13 * 2 - 1;
      Vec3 local = side == 0 ? Vec3{-hw + in, 0, t * hl} : side == 1 ? Vec3{hw - in, 0, t * hl}
                   : side == 2 ? Vec3{t * hw, 0, -hl + in} : Vec3{t * hw, 0, hl - in};
      Vec3 p = at + q.rotate(local);
      auto px = f.project(p);
      if (!px || !middle) continue;
      bool behindGlass = solid.hidden(*px, p, 0.05f);
      if (f.hidden(*px, p, 0.05f)) {
        mark(*px, {1, 1, 0, 1});
        continue;
      }
      float ox = px->x - middle->x, oy = px->y - middle->y, len = std::max(std::hypot(ox, oy), 1e-3f);
      Vec2 out{ox / len, oy / len};
      bool any = false;
      for (float step = -3; step <= 3; ++step) {
        Color c = f.at(int(px->x + out.x * step), int(px->y + out.y * step));
        any = any || (behindGlass ? tintedGreen(c) : rimGreen(c));
      }
      if (behindGlass && !any) {
        mark(*px, {1, 1, 0, 1});
        continue;
      }
      ++v.seen[side];
      v.green[side] += any;
      mark(*px, any ? Color{0, 0, 1, 1} : Color{1, 0, 1, 1});
    }
  keep(marked, name);
  return v;
}

// From the start of every level the bay's green rim shows along each of its sides wherever
// nothing stands in front of it, however far off the bay lies.
TEST_F(Render, TheBaysRimShowsFromTheStartOfEveryLevel) {
  int hiddenLevels = 0;
  for (const LevelPlacement& row : kLevelPlacements) {
    SCOPED_TRACE("level " + std::to_string(row.level));
    Level lv(row.level);
    RimView v = rimFromStart(*renderer, lv, row.level, "rim" + std::to_string(row.level));
    if (v.sides() == 0) {
      ++hiddenLevels;
      continue;
    }
    EXPECT_TRUE(v.shows()) << "green points of the rim in sight, side by side:" << v.counts();
  }
  // A bay may start out of sight behind a parked car or a pillar, but not most of them.
  EXPECT_LE(hiddenLevels, 6);
}

// Layouts a real car park has, each in place of a level's own: the rim shows from the start,
// and the same bay with its rim put away does not pass for one.
TEST_F(Render, TheBaysRimShowsInTheLayoutsOfARealCarPark) {
  const json basement = {{"theme", "basement"}, {"area", {-11.6, -8, 14.5, 31.5}}};
  const json street = {{"theme", "street"}, {"area", {-12, -10, 12, 60}}};
  auto bay = [](json place, float x, float z, float heading) {
    place["bay"] = {{"at", {x, z}}, {"heading", heading}, {"width", 2.85}};
    return place;
  };
  auto parked = [](json place, std::vector<std::array<float, 3>> cars) {  // x, z, heading
    for (auto [x, z, h] : cars) place["parked"].push_back({{"at", {x, z}}, {"heading", h}, {"paint", place["parked"].size() % 6 + 1}});
    return place;
  };
  json yard = {{"theme", "yard"}, {"area", {-10, -6, 10, 55}}};
  struct Case {
    const char* what;
    const char* file;  // the level it stands in for
    json layout;
  } cases[] = {
      {"an angled bay at 45 degrees, its far end against the far wall", "basement/30",
       parked(bay(basement, 4, 28.6f, 45), {{0, 28.6f, 45}, {8, 28.6f, 45}})},
      {"an angled bay at 50 degrees, its far corner against the side wall", "basement/30",
       parked(bay(basement, 11.4f, 24, 50), {{11.4f, 20.2f, 50}, {11.4f, 27.8f, 50}})},
      {"a bay 40 m ahead", "practice/1", bay(yard, 0, 40, 0)},
      {"a bay 45 m ahead, across the way", "practice/1", bay(yard, 6, 45, 90)},
      {"a bay 44 m ahead down a street", "road/50", bay(street, -4, 44, 0)},
      {"a bay behind a parked car, its near side seen through the car's windows", "basement/30",
       parked(bay(basement, 0, 15, 90), {{0, 5, 90}})},
      {"a bay behind a parked car in the street, seen through its windows", "road/50",
       parked(bay(street, 0, 13, 0), {{0, 5.5f, 90}})},
      {"a bay whose side lies against the right kerb", "road/50", bay(street, 10.5f, 14, 0)},
      {"a bay whose side lies against the left kerb", "road/50", bay(street, -10.5f, 20, 0)},
      {"a bay at the kerb 34 m ahead between parked cars", "road/50",
       parked(bay(street, 10.5f, 34, 0), {{10.5f, 27, 0}, {10.5f, 41, 0}})},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int level = std::stoi(std::string(c.file).substr(std::string(c.file).find('/') + 1));
    OwnAssets assets(c.file, c.layout);
    {
      Level lv(level, assets.dir);
      RimView v = rimFromStart(*renderer, lv, level, "layout" + std::to_string(++n));
      EXPECT_GT(v.sides(), 0) << "the rim is out of sight";
      EXPECT_TRUE(v.shows()) << "green points of the rim in sight, side by side:" << v.counts();
    }
    Level lv(level, assets.dir);
    RimView off = rimFromStart(*renderer, lv, level, "layout" + std::to_string(n) + "-off", false);
    EXPECT_EQ(off.showing(), 0) << "without its rim, green points in sight, side by side:" << off.counts();
  }
}

// Scenery keeps its shadow baked until game code moves it; from then on it is shadowed each
// frame like a car, and the bake is drawn again once, without it. Poses written past the
// scene's transform calls (physics, replays) are not taken for scenery moving.
TEST_F(Render, SceneryMovedByGameCodeLeavesTheBakeOnce) {
  Level lv(1);
  Scene& s = lv.scene();
  uint32_t cone = kNoObject;
  for (uint32_t i : s.hierarchyOrder())
    if (s.data(i).renderer && s.data(i).renderer->mesh == "cone" && s.activeInHierarchy(i) && !s.data(i).rigidBody) {
      cone = i;
      break;
    }
  ASSERT_NE(cone, kNoObject) << "level 1 has no cone of scenery";
  draw(*renderer, s);
  auto bakes = [&] {
    renderer->render(s, kW, kH, {}, 0);
    return renderer->stats().shadowBakes;
  };
  EXPECT_EQ(bakes(), 0) << "a still scene bakes again";
  s.data(cone).localPosition = s.data(cone).localPosition + Vec3{0.5f, 0, 0};
  EXPECT_EQ(bakes(), 0) << "a pose written behind the scene's back moved scenery";
  s.setWorldPosition(cone, s.worldPosition(cone) + Vec3{0.5f, 0, 0});
  EXPECT_EQ(bakes(), 1) << "moved scenery left the bake";
  s.setWorldPosition(cone, s.worldPosition(cone) + Vec3{0.5f, 0, 0});
  EXPECT_EQ(bakes(), 0) << "moving scenery is baked again each time it moves";
}

}  // namespace
}  // namespace pk::engine
