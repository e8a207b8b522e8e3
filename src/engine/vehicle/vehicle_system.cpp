/*
 * Drives the cars' wheel colliders from the controls and poses the visible wheels to match.
 * Loading a scene lists its cars with their wheels; the fixed step runs stepVehicle() on each live
 * car and writes torques and steering to the colliders, and the late update reads steering and
 * wheel speed back to turn and place the models. Cars are kept by index, so their generation is
 * checked before use.
 */
#include "engine/vehicle/vehicle_system.h"

#include <cmath>


namespace pk::engine::vehicle {

namespace {

void collectWheels(Scene& scene, uint32_t obj, std::vector<VehicleSystem::WheelRef>& out) {
  for (uint32_t c : scene.data(obj).children) {
    const ObjectData& d = scene.data(c);
    // Skips the whole subtree, so a towed body's wheels don't get this car's torque.
    if (d.rigidBody) continue;  // another body's wheels are its own
    if (d.wheelCollider) {
      VehicleSystem::WheelRef w;
      w.collider = c;
      // The visible wheel is the sibling named after the collider: wheelFL -> wheelFLModel.
      if (d.parent != kNoObject)
        for (uint32_t s : scene.data(d.parent).children)
          if (scene.data(s).name == d.name + "Model") w.model = s;
      // The model's rotation at load is the base that spin and steering are applied to on every
      // update.
      if (w.model != kNoObject) w.modelBase = scene.data(w.model).localRotation;
      out.push_back(w);
    }
    collectWheels(scene, c, out);
  }
}

}  // namespace

void VehicleSystem::sceneLoaded(Scene& scene) {
  scene_ = &scene;
  cars_.clear();
  for (uint32_t i : scene.hierarchyOrder()) {
    const ObjectData& d = scene.data(i);
    const VehicleTuning* tune = d.components.get<VehicleTuning>();
    if (!tune) continue;
    Car car;
    car.object = i;
    car.generation = d.generation;
    // A copy: later changes to the component don't reach the car until the scene is loaded again.
    car.tune = *tune;
    collectWheels(scene, i, car.wheels);
    cars_.push_back(std::move(car));
  }
}

void VehicleSystem::sceneUnloading(Scene& scene) {
  if (scene_ != &scene) return;
  cars_.clear();
  scene_ = nullptr;
}

const VehicleSystem::Car* VehicleSystem::car(uint32_t object) const {
  for (auto& c : cars_)
    if (c.object == object) return &c;
  return nullptr;
}

void VehicleSystem::fixedStep(Scene& scene, double dt) {
  if (scene_ != &scene) return;
  // Without services or an InputState the controls stay neutral.
  auto* in = scene.services() ? dynamic_cast<const InputState*>(scene.services()->input) : nullptr;
  DriveInput controls = in ? in->drive : DriveInput{};
  for (Car& car : cars_) {
    ObjectData& d = scene.data(car.object);
    if (!d.alive || d.generation != car.generation || !d.rigidBody) continue;
    if (!scene.activeInHierarchy(car.object)) continue;
    VehicleSensors sensors;
    Vec3 forward = scene.worldRotation(car.object).rotate(Vec3::forward());
    // Only motion along the nose counts: sliding at 5 m/s, 60 degrees off it, reads as 2.5.
    sensors.forwardSpeed = dot(d.rigidBody->velocity, forward);
    sensors.kinematic = d.rigidBody->kinematic;
    // Only the player's car listens to the controls; any other stands with its brakes on.
    DriveInput input = d.tag == "Player" ? controls : DriveInput{};
    VehicleCommand cmd = stepVehicle(car.tune, car.state, input, sensors, float(dt));
    for (auto& w : car.wheels) {
      ObjectData& wd = scene.data(w.collider);
      if (!wd.alive || !wd.wheelCollider) continue;
      WheelColliderData& wc = *wd.wheelCollider;
      // Zero is written too, so no wheel keeps a stale command; brakes go to every live wheel.
      wc.motorTorque = wc.drives ? cmd.motorTorque : 0;
      wc.brakeTorque = cmd.brakeTorque;
      wc.steerAngle = wc.steers ? cmd.steerAngle : 0;
    }
  }
}

void VehicleSystem::lateUpdate(Scene& scene, float dt) {
  if (scene_ != &scene) return;
  const Physics* physics = scene.services() ? scene.services()->physics : nullptr;
  for (Car& car : cars_) {
    const ObjectData& d = scene.data(car.object);
    if (!d.alive || d.generation != car.generation || !scene.activeInHierarchy(car.object)) continue;
    for (auto& w : car.wheels) {
      if (w.model == kNoObject || !scene.data(w.model).alive || !scene.data(w.collider).alive) continue;
      const WheelColliderData& wc = *scene.data(w.collider).wheelCollider;
      // 60 rpm over 1/60 s adds 6 degrees. Wrapping at a full turn keeps the float precise on long
      // drives.
      w.spin = std::fmod(w.spin + wc.rpm / 60.0f * 360.0f * dt, 360.0f);
      ObjectData& m = scene.data(w.model);
      // Steering comes outermost so that the axle the wheel spins about turns with it.
      m.localRotation = (Quat::fromEuler({0, wc.steerAngle, 0}) * Quat::fromEuler({w.spin, 0, 0}) *
                         w.modelBase).normalized();
      // Sit on the ground below the suspension top, or hang at full travel.
      Quat rot = scene.worldRotation(w.collider);
      Vec3 up = rot.rotate(Vec3::up());
      Vec3 top = scene.worldPosition(w.collider) + rot.rotate(wc.center);
      RaycastHit hit;
      Vec3 at = top - up * wc.suspensionDistance;
      // With radius 0.3 and travel 0.2 the ray is 0.5 long; ground 0.4 below the top puts the
      // wheel's centre 0.1 below it.
      if (physics && physics->raycast(top, -up, wc.radius + wc.suspensionDistance, &hit))
        at = hit.point + up * wc.radius;
      scene.setWorldPosition(w.model, at);
    }
  }
}

}  // namespace pk::engine::vehicle
