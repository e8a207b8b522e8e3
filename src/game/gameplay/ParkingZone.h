#pragma once
// The four trigger zones of a parking bay. Each class reports through its own static flag
// whether the player car is inside a zone of that class; the mode controller polls them.
#include "platform/behaviour.h"

namespace pk {

template <class Zone> class ParkingZone : public Behaviour {
 public:
  void start() override { parkOk = false; }
  void onTriggerEnter(SceneObject other) override {
    if (other.compareTag("Player")) parkOk = true;
  }
  void onTriggerExit(SceneObject other) override {
    if (other.compareTag("Player")) parkOk = false;
  }

  // A plain flag, not a count: any "Player" collider leaving clears it.
  static inline bool parkOk = false;
};

class parkingPoint : public ParkingZone<parkingPoint> {};
class parkingPoint1 : public ParkingZone<parkingPoint1> {};
class parkingPoint2 : public ParkingZone<parkingPoint2> {};
class parkingPoint3 : public ParkingZone<parkingPoint3> {};

}  // namespace pk
