// Headless frames of a level with physics: the player's car driving, traffic on a loop,
// a bay of trigger zones and the other levels' zones inactive.
#include <benchmark/benchmark.h>

#include "engine/physics/physics_world.h"
#include "engine/traffic/traffic_system.h"
#include "engine/vehicle/vehicle_camera.h"
#include "engine/vehicle/vehicle_system.h"
#include "support/world.h"

namespace pk {
namespace {

using nlohmann::json;

// Builds the scene in code, so the benchmark needs no level file of the game.
json level() {
  json objects = json::array();
  objects.push_back({{"name", "ground"}, {"position", {0, -0.5, 0}},
                     {"components", {{"collider", {{"size", {400, 1, 400}}}}}}});
  // 21 groups of 4 zones and 6 cones make 210 colliders, but only lv1 is active, so 10 of them
  // take part.
  for (int lv = 0; lv < 21; ++lv) {
    json zones = json::array();
    // The low bit of z picks the side and the high bit the end of a bay centred on z = 20: zone0
    // is at (-0.6, 0.5, 18.8) and zone3 at (0.6, 0.5, 21.2).
    for (int z = 0; z < 4; ++z)
      zones.push_back({{"name", "zone" + std::to_string(z)},
                       {"position", {(z % 2 ? 0.6 : -0.6), 0.5, 20 + (z / 2 ? 1.2 : -1.2)}},
                       {"components", {{"collider", {{"size", {1, 1, 2}}, {"trigger", true}}}}}});
    // A row of cones beyond the bay, from x = -8 to x = 7 in steps of 3.
    for (int o = 0; o < 6; ++o)
      zones.push_back({{"name", "cone" + std::to_string(o)}, {"layer", 8},
                       {"position", {-8 + 3 * o, 0.4, 30}},
                       {"components", {{"collider", {{"size", {0.5, 0.8, 0.5}}}}}}});
    objects.push_back({{"name", "lv" + std::to_string(lv + 1)}, {"active", lv == 0}, {"children", zones}});
  }
  json route = json::array();
  // Eight points an eighth of a turn apart on a circle of radius 60: p0 is at (60, 0, 0) and p2
  // close to (0, 0, 60).
  for (int i = 0; i < 8; ++i) {
    double a = i * 0.785398;
    route.push_back({{"name", "p" + std::to_string(i)}, {"position", {60 * std::cos(a), 0, 60 * std::sin(a)}}});
  }
  objects.push_back({{"name", "route1"}, {"children", route}});
  // Quarter turns on the same circle, so the cars start close to p0, p2, p4 and p6, evenly spread
  // along the route.
  for (int t = 0; t < 4; ++t)
    objects.push_back({{"prefab", "traffic_car"}, {"name", "traffic" + std::to_string(t)},
                       {"position", {60 * std::cos(t * 1.57), 0.05, 60 * std::sin(t * 1.57)}},
                       {"components", {{"traffic", {{"route", "route1"}}}}}});
  objects.push_back({{"prefab", "player_car"}, {"name", "car1"}, {"position", {0, 0.05, 0}}});
  objects.push_back({{"name", "driveCam"}, {"components", {{"camera", json::object()}, {"vehicleCamera", json::object()}}}});
  json materials = {{"carPaint", json::object()}, {"carGlass", json::object()}, {"tyre", json::object()},
                    {"trafficPaint", json::object()}};
  return {{"name", "Bench"}, {"materials", materials}, {"objects", objects}};
}

void physicsFrame(benchmark::State& state) {
  // The systems are declared before world and so outlive it; the engine inside world is given
  // pointers to them.
  engine::PhysicsWorld physics;
  engine::vehicle::VehicleSystem vehicles;
  engine::traffic::TrafficSystem traffic;
  engine::vehicle::VehicleCameraSystem cameras;
  test::TestWorld world;
  // Hooks are added in this order, vehicles before traffic, and hold references to the locals
  // above.
  physics.beforeStep.push_back([&](engine::Scene& s, double dt) { vehicles.fixedStep(s, dt); });
  physics.beforeStep.push_back([&](engine::Scene& s, double dt) { traffic.fixedStep(s, dt); });
  for (engine::System* s : std::initializer_list<engine::System*>{&physics, &vehicles, &traffic, &cameras})
    world.engine().addSystem(s);
  world.engine().setPhysics(&physics);
  // Loaded after the systems and physics are attached, so that they are in place for the new
  // scene.
  world.loadJson(level(), "Bench");
  world.engine().input().drive = {0.6f, 0.4f, false};
  // One second of game time outside the measurement, so the cars are already moving when timing
  // starts.
  world.frames(60);
  for (auto _ : state) world.engine().frame(1.0f / 60.0f);
  world.engine().shutdown();
}
BENCHMARK(physicsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pk
