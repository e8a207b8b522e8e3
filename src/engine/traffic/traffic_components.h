#pragma once
// The traffic module's component: "traffic", a car that drives its route's waypoints.
#include <string>

#include "engine/core/schema.h"
#include "engine/traffic/traffic_driver.h"

namespace pk::engine::traffic {

struct TrafficData : TrafficTuning {
  std::string route;  // object path of the route, relative ("./", "../") or from the top; empty: stands
};

inline void registerTrafficComponents(ComponentRegistry& r) {
  r.add<TrafficData>("traffic")
      .field("route", &TrafficData::route)
      .field("speed", &TrafficData::speed).range(0, 100)
      .field("motorTorque", &TrafficData::motorTorque).range(0, 1e6)
      .field("brakeTorque", &TrafficData::brakeTorque).range(0, 1e6)
      .field("maxSteer", &TrafficData::maxSteer).range(0, 80)
      .field("steerRate", &TrafficData::steerRate).range(0, 10000)
      .field("reach", &TrafficData::reach).range(0.1, 100)
      .field("turnSpeed", &TrafficData::turnSpeed).range(0, 1);
}

}  // namespace pk::engine::traffic
