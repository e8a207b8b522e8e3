#pragma once
// Follows a planned path with the pedals and the wheel, from the car's measured pose:
// pure pursuit on the rear axle, forwards and backwards, a speed that falls to a stop at
// every change of direction, and the wheel turned before each new leg sets off.
#include <vector>

#include "engine/autopilot/plan_types.h"

namespace pk::engine::autopilot {

// What a player does with the controls: -1..1 pedals (negative brakes and reverses), -1..1
// wheel (positive turns to positive headings), and the handbrake.
struct Controls {
  float throttle = 0;
  float steer = 0;
  bool handbrake = false;
};

struct CarReading {
  Pose pose;               // rear axle
  double speed = 0;        // m/s along the car's forward axis
  double wheelAngle = 0;   // degrees the front wheels point now, positive to positive headings
  double steerLimit = 35;  // degrees of full lock at this speed
};

class PathFollower {
 public:
  PathFollower() = default;
  PathFollower(const CarShape& car, Path path);

  // One control step of dt seconds.
  Controls step(const CarReading& car, double dt);

  bool finished() const { return finished_; }
  // The car is off its path by more than the path can take: plan again from here.
  bool lost() const { return lost_; }
  const Path& path() const { return path_; }
  int leg() const { return leg_; }
  size_t nearest() const { return nearest_; }
  int legs() const { return int(legs_.size()); }

  double maxSpeed = 1.8;         // m/s forwards
  double maxReverseSpeed = 1.3;  // m/s backwards

 private:
  struct Leg {
    size_t begin, end;  // points [begin, end)
    int direction;
  };
  CarShape car_;
  Path path_;
  std::vector<double> along_;  // metres from the path's start to each point
  std::vector<Leg> legs_;
  int leg_ = 0;
  size_t nearest_ = 0;
  bool finished_ = false, lost_ = false;
  bool settingOff_ = true;  // standing at the start of a leg
  double integral_ = 0;
};

}  // namespace pk::engine::autopilot
