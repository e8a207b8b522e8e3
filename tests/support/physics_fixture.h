/*
 * Runs tests against stepped physics instead of injected events. A test describes its scene with
 * the JSON helpers at the end, passes them to load, advances time with seconds or drive, then
 * reads object state or the EventLog entries. All EventLog instances write to one static log,
 * which the fixture constructor empties, so entries add up across loads within a test.
 */
#pragma once
// A headless world with the real physics (and the drivers) installed, plus a behaviour that
// records the physics events it receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/traffic/traffic_system.h"
#include "engine/vehicle/vehicle_camera.h"
#include "engine/vehicle/vehicle_system.h"
#include "support/world.h"

namespace pk::test {

using nlohmann::json;

// Logs "self>trigger+other", "self>trigger-other", "self>hit other".
class EventLog : public Behaviour {
 public:
  static inline std::vector<std::string> log;
  void onTriggerEnter(SceneObject o) override { log.push_back(gameObject().name() + ">trigger+" + o.name()); }
  void onTriggerExit(SceneObject o) override { log.push_back(gameObject().name() + ">trigger-" + o.name()); }
  void onCollisionEnter(SceneObject o) override { log.push_back(gameObject().name() + ">hit " + o.name()); }
};

// Compares whole entries, so "bay>trigger+car" does not count "bay>trigger-car"; each match adds
// true as 1.
inline int count(const std::vector<std::string>& log, const std::string& entry) {
  int n = 0;
  for (auto& e : log) n += e == entry;
  return n;
}

struct PhysicsFixture : ::testing::Test {
  // The systems outlive the world: the engine unloads its scene through them as it goes.
  engine::PhysicsWorld physics;
  engine::vehicle::VehicleSystem vehicles;
  engine::traffic::TrafficSystem traffic;
  engine::vehicle::VehicleCameraSystem cameras;
  TestWorld world;

  // Installed as the app installs them.
  PhysicsFixture() {
    // Must come before any load whose objects name this class, as those from zone do by default.
    world.registry().add<EventLog>("EventLog");
    // The hooks reach the systems through the captured this and hand on the step's own dt, not the
    // frame time.
    physics.beforeStep.push_back([this](engine::Scene& s, double dt) { vehicles.fixedStep(s, dt); });
    physics.beforeStep.push_back([this](engine::Scene& s, double dt) { traffic.fixedStep(s, dt); });
    for (engine::System* s : std::initializer_list<engine::System*>{&physics, &vehicles, &traffic, &cameras})
      world.engine().addSystem(s);
    world.engine().setPhysics(&physics);
    EventLog::log.clear();
  }
  engine::Scene& scene() { return world.scene(); }
  engine::ObjectData& data(const std::string& path) { return scene().data(world.obj(path).index()); }
  void load(json objects) {
    json materials = {{"carPaint", json::object()}, {"carGlass", json::object()}, {"tyre", json::object()},
                      {"trafficPaint", json::object()}};
    world.loadJson({{"name", "Test"}, {"materials", materials}, {"objects", std::move(objects)}});
  }
  // Holds the input for the given frames, then resets it so that later frames do not keep driving.
  void drive(float throttle, float steer, int frames) {
    world.engine().input().drive = {throttle, steer, false};
    world.frames(frames);
    world.engine().input().drive = {};
  }
  // Whole fixed steps of 1/60 s frames: three frames hold 2.5 steps, so go by time.
  void seconds(double s) { world.frames(int(s * 60 + 0.5)); }
};

// Here at is a point on the top face: the slab is 1 thick with its centre 0.5 lower, so at.y = 0
// spans -1 to 0 and a crate 1 high rests with its centre at 0.5.
inline json ground(Vec3 at = {}, float size = 200, json extra = json::object()) {
  json g = {{"name", "ground"},
            {"position", {at.x, at.y - 0.5f, at.z}},
            {"components", {{"collider", {{"shape", "box"}, {"size", {size, 1, size}}}}}}};
  // A merge patch merges objects key by key but replaces arrays whole. The default extra has to be
  // an empty object, because a null patch would replace all of g.
  g.merge_patch(extra);
  return g;
}

inline json box(const std::string& name, Vec3 at, Vec3 size, float mass, json extra = json::object()) {
  json b = {{"name", name},
            {"position", {at.x, at.y, at.z}},
            {"components",
             {{"rigidBody", {{"mass", mass}}}, {"collider", {{"shape", "box"}, {"size", {size.x, size.y, size.z}}}}}}};
  // A null value in the patch deletes its key: {"components": {"rigidBody": null}} leaves a box
  // with a collider and no body.
  b.merge_patch(extra);
  return b;
}

inline json zone(const std::string& name, Vec3 at, Vec3 size, bool log = true) {
  json z = {{"name", name},
            {"position", {at.x, at.y, at.z}},
            {"components", {{"collider", {{"shape", "box"}, {"size", {size.x, size.y, size.z}}, {"trigger", true}}}}}};
  // Without this behaviour the zone still triggers, but its own side of the overlap is not logged.
  if (log) z["behaviours"] = json::array({{{"class", "EventLog"}}});
  return z;
}

// Sets only name and placement, with heading as the y angle; the rest comes from the prefab unless
// extra overrides it.
inline json car(const std::string& name, Vec3 at, float heading = 0, json extra = json::object()) {
  json c = {{"prefab", "player_car"}, {"name", name}, {"position", {at.x, at.y, at.z}}, {"euler", {0, heading, 0}}};
  c.merge_patch(extra);
  return c;
}

}  // namespace pk::test
