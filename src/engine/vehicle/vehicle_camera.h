#pragma once
// Cameras that follow the player's car, each its own way ("vehicleCamera" component).
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/vehicle/vehicle_components.h"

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
  std::vector<std::string> fade;  // objects by name that fade while they cover the car in this view
};

struct CameraPose {
  Vec3 position;
  Quat rotation;
};

// The rig of a "vehicleCamera" component: its mode's preset, then the values it gives.
// Without a mode, the camera's name picks one: driveCam chase, driveCam1 top,
// driveCam2 driver, driveCam3 side.
CameraRig cameraRig(const VehicleCameraData& data, const std::string& name = "");

// Where the rig wants the camera for a car at that pose (the camera looks along its +z).
// The side camera can look from elsewhere: `side` -1 puts it on the car's left, `turn`
// swings it round the car towards the rear (degrees, negative towards the front); `lift`
// raises chase, top and side views.
CameraPose cameraTarget(const CameraRig& rig, Vec3 carPosition, Quat carRotation, float side = 1,
                        float turn = 0, float lift = 0);
// Moves a camera toward its target; a jump further than `snap` metres is taken at once.
CameraPose followTarget(const CameraPose& current, const CameraPose& target, float smooth, float dt,
                        float snap = 25);

// The car's solid body as a box in its own frame (its colliders, wheels left out).
struct CarBox {
  Vec3 center{0, 0.7f, 0};
  Vec3 half{0.9f, 0.7f, 2.2f};
};
CarBox carBox(const Scene& scene, uint32_t car);
// Points along the car's outline in the world: the corners and edge middles of its box, a
// little inside it.
void outlinePoints(const CarBox& box, Vec3 carPosition, Quat carRotation, std::vector<Vec3>& out);

class VehicleCameraSystem final : public System {
 public:
  // A view that sees less of the car's outline than this looks for a better place.
  static constexpr float kEnoughSeen = 0.9f;
  static constexpr int kChooseEvery = 4;  // ticks between looks for a better view
  // A faded object's least opacity, and how fast it changes (1/s).
  static constexpr float kFaded = 0.2f, kFadeRate = 8;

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
    // Where it looks from, as cameraTarget's choices: chosen again every few ticks.
    float side = 1, turn = 0, lift = 0;
    float share = 1;         // of the way out from the car, pulled in past what is in between
    int sinceChosen = 0;     // ticks
    float tanHalfFov = 0.577f;  // the camera's vertical half-angle, as its tangent
  };
  struct Fade {
    uint32_t object = 0;
    uint32_t generation = 0;
    std::vector<float> alpha;  // each material's own opacity
    float shown = 1;           // the opacity it has now, a share of its own
  };
  void place(Scene& scene, float dt, bool snap);
  // The camera's place for its choices, in front of any wall between it and the car.
  CameraPose viewFrom(const Scene& scene, const Cam& cam, uint32_t car, float side, float turn, float lift,
                      float share) const;
  // Chooses where the camera sees enough of the car: the rig's place, the side camera's other
  // side or swung round or higher, else pulled in towards the car past what stands in between.
  void chooseView(const Scene& scene, Cam& cam, uint32_t car);
  // The share of the car's outline a camera there sees: inside its view on a 4:3 screen (the
  // narrowest the game takes), with nothing but the car itself in the way.
  float seen(const Scene& scene, uint32_t car, const Cam& cam, const CameraPose& pose) const;
  void fade(Scene& scene, const Cam* drawn, uint32_t car, float dt, bool snap);

  Scene* scene_ = nullptr;
  std::vector<Cam> cams_;
  std::vector<Fade> fades_;
  uint32_t boxOf_ = kNoObject, boxGeneration_ = 0;  // the car carBox_ was measured on
  CarBox carBox_;
  std::vector<Vec3> outline_;
};

}  // namespace pk::engine::vehicle
