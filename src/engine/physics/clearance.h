#pragma once
// How near one solid comes to another, seen from above: each box by its outline on the
// ground, as a driver judges the gap beside a car or a cone.
#include "engine/physics/physics_world.h"

namespace pk::engine {

// The part's outline on the ground plane (x, z): centre, half sizes along its own axes.
struct PlanBox {
  double cx = 0, cz = 0;
  double ux = 1, uz = 0;  // its first axis, unit length; the second is (-uz, ux)
  double hu = 0, hv = 0;
  double bottom = 0, top = 0;  // heights in the world
};

PlanBox planBox(const PhysicsWorld::SolidPart& part);
// The gap between two outlines in metres; 0 when they overlap.
double planGap(const PlanBox& a, const PlanBox& b);

}  // namespace pk::engine
