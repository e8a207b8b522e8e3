#include "engine/vehicle/vehicle_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component_json.h"

namespace pk::engine::vehicle {

CameraRig readCameraRig(const nlohmann::json& j, const std::string& where, const std::string& name) {
  CameraRig r;
  nlohmann::json none = nlohmann::json::object();
  const nlohmann::json& c = j.is_null() ? none : j;
  if (!componentObject(c, where, {"mode", "distance", "height", "lookHeight", "lookAhead", "offset", "smooth"}))
    return r;
  std::string mode = name == "driveCam1" ? "top" : name == "driveCam2" ? "driver" : name == "driveCam3" ? "side" : "chase";
  readString(c, "mode", mode, where);
  if (mode == "top") {
    r = {CameraMode::Top, 3.0f, 15.0f, 0.0f, 0.5f, {}, 5};
  } else if (mode == "driver") {
    r = {CameraMode::Driver, 0, 0, 1.1f, 10.0f, {-0.35f, 1.2f, 0.2f}, 0};
  } else if (mode == "side") {
    r = {CameraMode::Side, 7.0f, 1.1f, 0.6f, 0.0f, {}, 4};
  } else if (mode != "chase") {
    Log::write(where + "/mode: expected \"chase\", \"top\", \"driver\" or \"side\"; chase used");
  }
  readNumber(c, "distance", r.distance, where, 0, 1000);
  readNumber(c, "height", r.height, where, -1000, 1000);
  readNumber(c, "lookHeight", r.lookHeight, where, -1000, 1000);
  readNumber(c, "lookAhead", r.lookAhead, where, -1000, 1000);
  readNumber(c, "smooth", r.smooth, where, 0, 1000);
  if (c.contains("offset")) {
    const auto& o = c["offset"];
    if (o.is_array() && o.size() == 3 && o[0].is_number() && o[1].is_number() && o[2].is_number())
      r.offset = {o[0].get<float>(), o[1].get<float>(), o[2].get<float>()};
    else
      Log::write(where + "/offset: expected [x, y, z]; default used");
  }
  return r;
}

CameraPose cameraTarget(const CameraRig& rig, Vec3 car, Quat carRot) {
  // Chase, top and side views turn with the car's heading only, not its pitch or roll.
  Vec3 f = carRot.rotate(Vec3::forward());
  Vec3 flat{f.x, 0, f.z};
  flat = flat.length() > 1e-4f ? flat.normalized() : Vec3::forward();
  Vec3 right = cross(Vec3::up(), flat);
  Vec3 look = car + Vec3::up() * rig.lookHeight + flat * rig.lookAhead;
  CameraPose p;
  switch (rig.mode) {
    case CameraMode::Chase:
    case CameraMode::Top:
      p.position = car - flat * rig.distance + Vec3::up() * rig.height;
      break;
    case CameraMode::Side:
      p.position = car + right * rig.distance - flat * (rig.distance * 0.35f) + Vec3::up() * rig.height;
      break;
    case CameraMode::Driver:
      p.position = car + carRot.rotate(rig.offset);
      p.rotation = carRot;
      return p;
  }
  p.rotation = Quat::lookRotation(look - p.position, Vec3::up());
  return p;
}

CameraPose followTarget(const CameraPose& cur, const CameraPose& target, float smooth, float dt, float snap) {
  if (smooth <= 0 || distance(cur.position, target.position) > snap) return target;
  float a = 1 - std::exp(-smooth * std::max(dt, 0.0f));
  CameraPose p;
  p.position = lerp(cur.position, target.position, a);
  // Normalised lerp on the short way round is plenty for a camera.
  Quat q = target.rotation;
  float d = cur.rotation.x * q.x + cur.rotation.y * q.y + cur.rotation.z * q.z + cur.rotation.w * q.w;
  if (d < 0) q = {-q.x, -q.y, -q.z, -q.w};
  p.rotation = Quat{cur.rotation.x + (q.x - cur.rotation.x) * a, cur.rotation.y + (q.y - cur.rotation.y) * a,
                    cur.rotation.z + (q.z - cur.rotation.z) * a, cur.rotation.w + (q.w - cur.rotation.w) * a}
                   .normalized();
  return p;
}

void VehicleCameraSystem::sceneLoaded(Scene& scene) {
  scene_ = &scene;
  cams_.clear();
  for (uint32_t i : scene.hierarchyOrder()) {
    const ObjectData& d = scene.data(i);
    auto it = d.extra.find("vehicleCamera");
    if (it == d.extra.end()) continue;
    cams_.push_back({i, d.generation,
                     readCameraRig(it->second, scene.name() + ": " + scene.pathOf(i) + "/components/vehicleCamera", d.name),
                     false});
  }
}

void VehicleCameraSystem::sceneUnloading(Scene& scene) {
  if (scene_ != &scene) return;
  cams_.clear();
  scene_ = nullptr;
}

void VehicleCameraSystem::sceneStarted(Scene& scene) {
  if (scene_ == &scene) place(scene, 0, true);
}

void VehicleCameraSystem::lateUpdate(Scene& scene, float dt) {
  if (scene_ == &scene) place(scene, dt, false);
}

void VehicleCameraSystem::place(Scene& scene, float dt, bool snap) {
  SceneObject car = scene.findWithTag("Player");
  const Physics* physics = scene.services() ? scene.services()->physics : nullptr;
  for (Cam& c : cams_) {
    const ObjectData& d = scene.data(c.object);
    bool live = d.alive && d.generation == c.generation && scene.activeInHierarchy(c.object);
    if (!live || !car) {
      c.following = false;
      continue;
    }
    Vec3 carAt = scene.worldPosition(car.index());
    CameraPose target = cameraTarget(c.rig, carAt, scene.worldRotation(car.index()));
    if (physics && c.rig.mode != CameraMode::Driver) {
      // A wall between the car and the camera pulls the camera in front of it. The ray
      // starts inside the car's body, which it then passes through.
      Vec3 from = carAt + Vec3::up() * 1.0f;
      Vec3 span = target.position - from;
      float len = span.length();
      RaycastHit hit;
      if (len > 0.5f && physics->raycast(from, span, len, &hit)) {
        Vec3 ahead = target.rotation.rotate(Vec3::forward());
        target.position = from + span.normalized() * std::max(hit.distance - 0.3f, 0.3f);
        Vec3 look = target.position + ahead * len;  // keep the view direction
        target.rotation = Quat::lookRotation(look - target.position, Vec3::up());
      }
    }
    CameraPose cur{scene.worldPosition(c.object), scene.worldRotation(c.object)};
    CameraPose next = snap || !c.following ? target : followTarget(cur, target, c.rig.smooth, dt);
    scene.setWorldPosition(c.object, next.position);
    scene.setWorldRotation(c.object, next.rotation);
    c.following = true;
  }
}

}  // namespace pk::engine::vehicle
