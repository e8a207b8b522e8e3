// The renderer on real levels, drawn at 1280x720 into an off-screen framebuffer and read back:
// what a player sees at a level's start, checked where it matters.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/render/gl.h"
#include "engine/render/renderer.h"
#include "engine/traffic/traffic_system.h"
#include "engine/vehicle/vehicle_camera.h"
#include "engine/vehicle/vehicle_system.h"
#include "game/gameplay/level_placement.h"
#include "game/screens/level_selection.h"
#include "render_gl.h"
#include "support/world.h"

namespace pk::engine {
namespace {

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
  explicit Level(int n) {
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

// The rim's green, lit or in a shadow on the ground.
bool rimGreen(Color c) { return c.g > 0.12f && c.g > c.r * 1.6f && c.g > c.b * 1.3f; }

// From the start of every level the bay's green rim shows along each of its sides wherever
// nothing stands in front of it, however far off the bay lies.
TEST_F(Render, TheBaysRimShowsFromTheStartOfEveryLevel) {
  int hiddenLevels = 0;
  for (const LevelPlacement& row : kLevelPlacements) {
    SCOPED_TRACE("level " + std::to_string(row.level));
    Level lv(row.level);
    Scene& s = lv.scene();
    // Only the rim's own green: the marker above it and the chevrons towards it are put away.
    SceneObject bay = lv.world.obj("lv" + std::to_string(row.level) + "/bay");
    lv.world.obj("lv" + std::to_string(row.level) + "/bay/bayMarker").setActive(false);
    for (uint32_t i = 0; i < s.size(); ++i)
      if (s.data(i).name.rfind("guide", 0) == 0 && s.data(i).renderer) s.data(i).renderer->enabled = false;
    SceneObject glow = lv.world.obj("lv" + std::to_string(row.level) + "/bay/bayGlow");
    const RendererData& rim = *s.data(glow.index()).renderer;
    float hw = rim.params.at("width") / 2, hl = rim.params.at("length") / 2, in = 0.05f;
    Frame f = draw(*renderer, s, false);
    Vec3 at = s.worldPosition(glow.index());
    Quat q = s.worldRotation(bay.index());
    auto middle = f.project(at);
    int seen[4] = {}, green[4] = {};
    // Points just inside the rim's outer edge, a dozen along each side, each looked for within
    // three pixels across the edge on screen: a rim thinner than a pixel is missing in most.
    for (int side = 0; side < 4; ++side)
      for (int k = 1; k <= 12; ++k) {
        float t = float(k) / 13 * 2 - 1;
        Vec3 local = side == 0 ? Vec3{-hw + in, 0, t * hl} : side == 1 ? Vec3{hw - in, 0, t * hl}
                     : side == 2 ? Vec3{t * hw, 0, -hl + in} : Vec3{t * hw, 0, hl - in};
        Vec3 p = at + q.rotate(local);
        auto px = f.project(p);
        if (!px || !middle || f.hidden(*px, p, 0.05f)) continue;
        ++seen[side];
        float ox = px->x - middle->x, oy = px->y - middle->y, len = std::max(std::hypot(ox, oy), 1e-3f);
        Vec2 out{ox / len, oy / len};
        bool any = false;
        for (float step = -3; step <= 3; ++step) any = any || rimGreen(f.at(int(px->x + out.x * step), int(px->y + out.y * step)));
        green[side] += any;
      }
    // A side in sight shows when four in five of its points do; one side may be lost where a kerb
    // or a car's edge stands over it.
    int sides = 0, showing = 0;
    std::string counts;
    for (int side = 0; side < 4; ++side) {
      counts += " " + std::to_string(green[side]) + "/" + std::to_string(seen[side]);
      if (seen[side] < 3) continue;
      ++sides;
      showing += green[side] * 5 >= seen[side] * 4;
    }
    if (sides == 0) {
      ++hiddenLevels;
      continue;
    }
    EXPECT_GE(showing, std::max(1, sides - 1)) << "green points of the rim in sight, side by side:" << counts;
  }
  // A bay may start out of sight behind a parked car or a pillar, but not most of them.
  EXPECT_LE(hiddenLevels, 6);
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
