#pragma once
// Cameras that follow the player's car, each its own way ("vehicleCamera" component).
#include <vector>

#include "engine/core/engine.h"

namespace pk::engine::vehicle {

enum class CameraMode { Chase, Top, Driver, Side };

struct CameraRig {
  CameraMode mode = CameraMode::Chase;
  float distance = 6.5f;   // behind the car (chase, top) or out to its side (side), metres
  float height = 2.6f;     // above the car's origin, metres
  float lookHeight = 1.0f; // the point looked at, above the car's origin
  float lookAhead = 1.5f;  // ... and ahead of it
  Vec3 offset{-0.35f, 1.2f, 0.2f};  // the driver's eye in the car's frame (driver)
  float smooth = 6;        // 1/s: how quickly the camera catches up; 0 follows rigidly
};

struct CameraPose {
  Vec3 position;
  Quat rotation;
};

// Reads a "vehicleCamera" component; mode defaults come first, the keys given override them.
// Without a "mode", the camera's name picks one: driveCam chase, driveCam1 top,
// driveCam2 driver, driveCam3 side.
CameraRig readCameraRig(const nlohmann::json& j, const std::string& where, const std::string& name = "");

// Where the rig wants the camera for a car at that pose (the camera looks along its +z).
CameraPose cameraTarget(const CameraRig& rig, Vec3 carPosition, Quat carRotation);
// Moves a camera toward its target; a jump further than `snap` metres is taken at once.
CameraPose followTarget(const CameraPose& current, const CameraPose& target, float smooth, float dt,
                        float snap = 25);

class VehicleCameraSystem final : public System {
 public:
  void sceneLoaded(Scene& scene) override;
  void sceneUnloading(Scene& scene) override;
  void sceneStarted(Scene& scene) override;
  void lateUpdate(Scene& scene, float scaledDt) override;

 private:
  struct Cam {
    uint32_t object = 0;
    uint32_t generation = 0;
    CameraRig rig;
    bool following = false;  // placed last frame; otherwise the next placement snaps
  };
  void place(Scene& scene, float dt, bool snap);

  Scene* scene_ = nullptr;
  std::vector<Cam> cams_;
};

}  // namespace pk::engine::vehicle
