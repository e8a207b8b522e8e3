#pragma once
// Parks the scene's player car in its level's bay with the controls a player has. It reads
// the bay from the shown level's definition and what stands in the way from the physics
// world (obstacles on layer 8 and traffic cars), plans, then drives the plan with feedback,
// yielding to traffic, until the level completes or fails. A tool for tests and content
// work: all it does to the game is hold the driving controls, a tick at a time.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/autopilot/occupancy_grid.h"
#include "engine/autopilot/path_follower.h"
#include "engine/autopilot/plan_types.h"
#include "engine/core/engine.h"
#include "engine/level/level.h"
#include "engine/physics/physics_world.h"
#include "engine/traffic/traffic_system.h"
#include "engine/vehicle/vehicle_system.h"

namespace pk::engine::autopilot {

class Autopilot {
 public:
  enum class Result { Idle, Driving, Completed, Crashed, Failed, Blocked, TimedOut };

  // Traffic, when given, tells where traffic cars drive, so plans keep out of their way.
  Autopilot(PhysicsWorld& physics, vehicle::VehicleSystem& vehicles,
            const traffic::TrafficSystem* traffic = nullptr)
      : physics_(physics), vehicles_(vehicles), trafficSystem_(traffic) {}

  // Takes the wheel of the active "Player" car of the scene and plans its way in.
  void engage(Scene& scene);
  bool engaged() const { return engaged_; }
  // The controls to hold for the next dt seconds, from the car as it is now.
  DriveInput step(Scene& scene, double dt);
  // A collision began (the two objects, as behaviours get them).
  void collision(Scene& scene, uint32_t a, uint32_t b);
  // After every frame: the level's outcome as the scene shows it.
  void frameDone(Scene& scene);

  // Holds the controls through `hold` and runs a tick through `runFrame`, over and over,
  // until the level completes or fails or `seconds` of ticks (60 a second) have run; the
  // result as one JSON line. The controls are let go at the end.
  std::string drive(Engine& engine, const std::function<bool()>& runFrame,
                    const std::function<void(const DriveInput&)>& hold, double seconds);

  Result result() const { return result_; }
  int64_t frames() const { return frames_; }
  double closest() const { return closest_; }
  // How hard the way in was, as driven: metres, changes between forward and reverse, and
  // the traffic cars whose lanes the car crossed.
  double driven() const { return driven_; }
  int reversals() const { return reversals_; }
  int trafficCrossed() const { return int(crossed_.size()); }
  // The object that was hit or that blocks the way (kNoObject when none).
  uint32_t culprit() const { return culprit_; }
  std::string report(Scene& scene) const;

 private:
  bool readCar(Scene& scene);
  void readLevel(Scene& scene);
  bool planFrom(Scene& scene);
  CarReading reading(Scene& scene) const;
  bool obstacle(Scene& scene, uint32_t owner) const;
  Footprint footprintOf(const PhysicsWorld::SolidPart& p, double* bottom, double* top) const;
  double floorUnder(double x, double z) const;
  void addDecks(OccupancyGrid& grid) const;
  void measure(Scene& scene);
  void track(const CarReading& now);
  bool mustYield(Scene& scene, const CarReading& now);

  PhysicsWorld& physics_;
  vehicle::VehicleSystem& vehicles_;
  const traffic::TrafficSystem* trafficSystem_;
  bool engaged_ = false;
  Result result_ = Result::Idle;
  std::string why_;
  uint32_t car_ = kNoObject;
  uint32_t steerWheel_ = kNoObject;
  CarShape shape_;
  double rearAxle_ = 0;      // the rear axle's z in the car's frame
  double bodyCentreZ_ = 0;   // the body's centre z in the car's frame
  double bodyBottom_ = 0, bodyTop_ = 0;  // heights in the car's frame
  double originX_ = 0, originZ_ = 0;     // world x, z of the plane's origin
  std::vector<Pose> goals_;
  std::vector<level::Level::Deck> decks_;  // the shown level's raised floors, in its frame
  Vec3 levelAt_;                           // the level's frame in the world
  Quat levelRot_;
  std::vector<Footprint> fixed_;   // static obstacles, for the clearance reading
  std::vector<uint32_t> traffic_;  // traffic cars' owners
  PathFollower follower_;
  int replans_ = 0;
  int settle_ = 0;
  int64_t frames_ = 0;
  double closest_ = 1e9;
  double driven_ = 0;
  int reversals_ = 0;
  int gear_ = 0;                  // the way the car last moved: +1, -1, 0 before it moved
  double lastX_ = 0, lastY_ = 0;  // the rear axle at the last step
  double bayWidth_ = 0, bayLength_ = 0;  // the painted lines, 0 when the level has none
  std::vector<uint32_t> crossed_;
  OccupancyGrid lanes_{0, 0, 1, 1, 1};  // the traffic's lanes, each cell its car
  uint32_t culprit_ = kNoObject;
  uint32_t completeObj_ = kNoObject, failObj_ = kNoObject;
  std::vector<PhysicsWorld::SolidPart> parts_;  // reused
};

}  // namespace pk::engine::autopilot
