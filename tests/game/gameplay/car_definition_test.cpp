// Each car is one prefab: its look, its figures and its physics. The garage and the
// gameplay scenes show that prefab, and the body it draws is the box it collides as.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/app/engine_components.h"
#include "engine/level/bay.h"
#include "support/world.h"

namespace pk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const engine::ObjectData& data(TestWorld& w, const std::string& path) {
  return w.scene().data(w.obj(path).index());
}

TEST(CarDefinitions, EachBodyFillsItsColliderAndItsWheelsSitUnderIt) {
  for (int n = 1; n <= 9; ++n) {
    SCOPED_TRACE("player_car" + std::to_string(n));
    TestWorld w;
    w.loadJson({{"objects", {{{"prefab", "player_car" + std::to_string(n)}, {"name", "car"}}}}});
    const auto& root = data(w, "car");
    // The body box rides on the untagged body, so only the corner probes meet a bay's zones.
    EXPECT_TRUE(root.colliders.empty());
    ASSERT_EQ(data(w, "car/body").colliders.size(), 1u);
    const auto& box = data(w, "car/body").colliders[0];
    EXPECT_EQ(data(w, "car/body").tag, data(w, "car/wheelFL").tag);
    const auto& body = *data(w, "car/body").renderer;
    EXPECT_EQ(body.mesh, "carBody");
    EXPECT_EQ(body.params.at("style"), float(n));  // nine cars, nine bodies
    EXPECT_NEAR(body.params.at("width"), box.size.x, 0.01f);
    EXPECT_NEAR(body.params.at("length"), box.size.z, 0.01f);
    EXPECT_NEAR(body.params.at("height"), box.center.y + box.size.y / 2, 0.01f);
    EXPECT_FALSE(root.components.get<engine::CarInfoData>()->title.empty());
    // A tiny "Player" probe in each corner of the body box, the diagonal pairs at the two
    // heights of the bays' zone bands.
    struct Probe {
      const char* name;
      float x, z, y;
    };
    for (Probe p : {Probe{"probeFL", -1, 1, engine::level::kProbeLow}, Probe{"probeFR", 1, 1, engine::level::kProbeHigh},
                    Probe{"probeRL", -1, -1, engine::level::kProbeHigh}, Probe{"probeRR", 1, -1, engine::level::kProbeLow}}) {
      SCOPED_TRACE(p.name);
      const auto& probe = data(w, std::string("car/") + p.name);
      EXPECT_EQ(probe.tag, "Player");
      ASSERT_EQ(probe.colliders.size(), 1u);
      const auto& c = probe.colliders[0];
      EXPECT_FALSE(c.trigger);
      EXPECT_LE(c.radius, 0.011f);
      Vec3 at = probe.localPosition + c.center;
      EXPECT_NEAR(at.x + p.x * c.radius, box.center.x + p.x * box.size.x / 2, 1e-3f);
      EXPECT_NEAR(at.z + p.z * c.radius, box.center.z + p.z * box.size.z / 2, 1e-3f);
      EXPECT_NEAR(at.y, p.y, 1e-3f);
      EXPECT_GT(at.y, box.center.y - box.size.y / 2);
      EXPECT_LT(at.y, box.center.y + box.size.y / 2);
    }
    for (const char* wheel : {"wheelFL", "wheelFR", "wheelRL", "wheelRR"}) {
      SCOPED_TRACE(wheel);
      const auto& collider = data(w, std::string("car/") + wheel);
      const auto& model = data(w, std::string("car/") + wheel + "Model");
      float r = collider.wheelCollider->radius;
      EXPECT_EQ(model.localPosition, (Vec3{collider.localPosition.x, r, collider.localPosition.z}));
      EXPECT_FLOAT_EQ(model.renderer->params.at("radius"), r);
      // The arches over the wheels are drawn where the wheels are.
      EXPECT_FLOAT_EQ(body.params.at("wheelRadius"), r);
      EXPECT_NEAR(body.params.at("wheelBase"), 2 * std::abs(collider.localPosition.z), 1e-4f);
      // The tyre shows beside the body but stays inside the collider's width.
      float outer = std::abs(collider.localPosition.x) + model.renderer->params.at("width") / 2;
      EXPECT_LE(outer, box.size.x / 2 + 0.005f);
      EXPECT_GE(outer, box.size.x / 2 - 0.04f);
    }
  }
}

TEST(CarDefinitions, OneDefinitionFeedsTheGarageAndEveryGameplayScene) {
  // A copy of the game's content with car4's paint and top speed changed in its prefab only.
  fs::path dir = fs::temp_directory_path() / ("pk_car_definition_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(engine::findAssetsDir(), dir / "assets", fs::copy_options::recursive);
  fs::path prefab = dir / "assets" / "prefabs" / "player_car4.json";
  json car = json::parse(std::ifstream(prefab));
  car["materials"]["car4Paint"]["color"] = "#ff00ff";
  car["components"]["carInfo"]["topSpeed"] = 199;
  std::ofstream(prefab) << car.dump();

  Registry registry;
  registerGameBehaviours(registry);
  engine::MemoryStore store;
  engine::Engine engine(dir / "assets", registry, store);
  engine::registerEngineComponents(engine.components());
  const Color magenta{1, 0, 1, 1};
  auto paintOf = [&](const char* path) {
    SceneObject o = engine.scene()->findPath(path, false);
    EXPECT_TRUE(o) << path;
    return o ? engine.scene()->data(o.index()).renderer->materials.at(0).color : Color{};
  };
  for (const char* scene : {"Shop", "Practice", "Basement", "Road"}) {
    SCOPED_TRACE(scene);
    engine.loadNow(*engine::buildIndexOf(scene));
    EXPECT_EQ(paintOf("car4/body"), magenta);
    EXPECT_NE(paintOf("car3/body"), magenta);
  }
  engine.loadNow(*engine::buildIndexOf("Shop"));
  SceneObject speed = engine.scene()->findPath("car4Details/speed", false);
  ASSERT_TRUE(speed);
  EXPECT_EQ(engine.scene()->data(speed.index()).label->text, "Top speed  199 km/h");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pk::test
