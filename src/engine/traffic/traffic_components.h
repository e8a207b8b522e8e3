#pragma once
// The traffic module's component: "traffic", a car that drives its route's waypoints.
#include <string>

#include "engine/core/schema.h"
#include "engine/traffic/traffic_driver.h"

namespace pk::engine::traffic {

struct TrafficSpec : TrafficTuning {
  std::string route;  // object path of the route, relative ("./", "../") or from the top; empty: stands
};

inline void registerTrafficComponents(ComponentRegistry& r) {
  r.add<TrafficSpec>("traffic")
      .field("route", &TrafficSpec::route)
      .field("speed", &TrafficSpec::speed).range(0, 100)
      .field("motorTorque", &TrafficSpec::motorTorque).range(0, 1e6)
      .field("brakeTorque", &TrafficSpec::brakeTorque).range(0, 1e6)
      .field("maxSteer", &TrafficSpec::maxSteer).range(0, 80)
      .field("steerRate", &TrafficSpec::steerRate).range(0, 10000)
      .field("reach", &TrafficSpec::reach).range(0.1, 100)
      .field("turnSpeed", &TrafficSpec::turnSpeed).range(0, 1);
}

}  // namespace pk::engine::traffic
