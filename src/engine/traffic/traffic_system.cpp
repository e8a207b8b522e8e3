/*
 * Builds a list of cars when a scene loads, then on each fixed step measures every running car,
 * asks stepTraffic for a command and writes it into the car's wheel colliders. Cars refer to scene
 * objects by index, so the list belongs to the one scene remembered in scene_ and is dropped when
 * that scene unloads. Calls made for another scene do nothing to it.
 */
#include "engine/traffic/traffic_system.h"

#include "engine/core/log.h"
#include "engine/traffic/traffic_components.h"

namespace pk::engine::traffic {

namespace {

// A child with its own rigid body is skipped with everything below it, so a towed body's wheels
// are not driven by this car.
void collectWheels(const Scene& scene, uint32_t obj, std::vector<uint32_t>& out) {
  for (uint32_t c : scene.data(obj).children) {
    if (scene.data(c).rigidBody) continue;
    if (scene.data(c).wheelCollider) out.push_back(c);
    collectWheels(scene, c, out);
  }
}

// The route's active descendants, each before its children, siblings in order.
void collectWaypoints(const Scene& scene, uint32_t obj, std::vector<uint32_t>& out) {
  for (uint32_t c : scene.data(obj).children) {
    // An inactive waypoint hides its whole subtree, even children that are themselves switched on.
    if (!scene.data(c).alive || !scene.activeInHierarchy(c)) continue;
    out.push_back(c);
    collectWaypoints(scene, c, out);
  }
}

}  // namespace

void TrafficSystem::sceneLoaded(Scene& scene) {
  scene_ = &scene;
  cars_.clear();
  for (uint32_t i : scene.hierarchyOrder()) {
    const ObjectData& d = scene.data(i);
    const TrafficData* data = d.components.get<TrafficData>();
    if (!data) continue;
    Car car;
    car.object = i;
    // Compared again in fixedStep, so the car stops being driven once its slot has another
    // generation.
    car.generation = d.generation;
    car.tune = *data;
    const std::string& route = data->route;
    if (!route.empty()) {
      // "../Route" is looked up from the car, "Town/Route" from the top of the scene.
      bool relative = route == "." || route.starts_with("./") || route.starts_with("../");
      SceneObject r = relative ? scene.findRelative(i, route) : scene.findPath(route, false);
      if (r) car.route = r.index();
      else Log::write(scene.name() + ": " + scene.pathOf(i) + "/components/traffic/route: no object at path \"" + route + "\"; the car stands");
    }
    collectWheels(scene, i, car.wheels);
    cars_.push_back(std::move(car));
  }
}

void TrafficSystem::sceneUnloading(Scene& scene) {
  if (scene_ != &scene) return;
  cars_.clear();
  scene_ = nullptr;
}

const TrafficSystem::Car* TrafficSystem::car(uint32_t object) const {
  for (auto& c : cars_)
    if (c.object == object) return &c;
  return nullptr;
}

void TrafficSystem::fixedStep(Scene& scene, double dt) {
  if (scene_ != &scene) return;
  for (Car& car : cars_) {
    ObjectData& d = scene.data(car.object);
    if (!d.alive || d.generation != car.generation || !scene.activeInHierarchy(car.object)) continue;
    if (!car.started) {
      // The route is read once, when the car first runs.
      car.started = true;
      // Waypoints inactive at this moment stay out of the route even if switched on later.
      if (car.route != kNoObject && scene.data(car.route).alive) collectWaypoints(scene, car.route, car.waypoints);
    }
    // Positions are read afresh so moving waypoints are followed; with none left alive,
    // stepTraffic brakes.
    points_.clear();
    for (uint32_t w : car.waypoints)
      if (scene.data(w).alive) points_.push_back(scene.worldPosition(w));
    TrafficSensors s;
    s.position = scene.worldPosition(car.object);
    s.forward = scene.worldRotation(car.object).rotate(Vec3::forward());
    bool kinematic = d.rigidBody && d.rigidBody->kinematic;
    s.forwardSpeed = d.rigidBody ? dot(d.rigidBody->velocity, s.forward) : 0;
    TrafficCommand cmd = stepTraffic(car.tune, car.state, points_, s, float(dt));
    for (uint32_t w : car.wheels) {
      ObjectData& wd = scene.data(w);
      if (!wd.alive || !wd.wheelCollider) continue;
      WheelColliderData& wc = *wd.wheelCollider;
      // A kinematic body gets neither drive nor brake torque, but its wheels still steer.
      wc.motorTorque = wc.drives && !kinematic ? cmd.motorTorque : 0;
      wc.brakeTorque = kinematic ? 0 : cmd.brakeTorque;
      wc.steerAngle = wc.steers ? cmd.steerAngle : 0;
    }
  }
}

}  // namespace pk::engine::traffic
