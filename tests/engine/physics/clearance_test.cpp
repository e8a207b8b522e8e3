// The gap between solids seen from above: boxes by their outlines on the ground, turned any
// way about the vertical, their heights kept for the caller.
#include "engine/physics/clearance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pk::engine {
namespace {

PhysicsWorld::SolidPart box(double x, double z, Vec3 half, float headingDegrees = 0, double y = 0.5) {
  PhysicsWorld::SolidPart p;
  p.center[0] = x;
  p.center[1] = y;
  p.center[2] = z;
  p.halfExtents = half;
  p.rotation = Quat::fromEuler({0, headingDegrees, 0});
  return p;
}

TEST(Clearance, GapsBetweenOutlinesOnTheGround) {
  const Vec3 car{0.9f, 0.7f, 2.1f}, cone{0.2f, 0.4f, 0.2f};
  const double r2 = std::sqrt(2.0);
  struct Case {
    const char* what;
    PhysicsWorld::SolidPart other;
    double gap;
  };
  const Case cases[] = {
      {"beside the car", box(2.0, 0, cone), 2.0 - 0.9 - 0.2},
      {"ahead of it", box(0, 3.0, cone), 3.0 - 2.1 - 0.2},
      {"touching", box(1.1, 0, cone), 0},
      {"overlapping", box(0.5, 1.0, cone), 0},
      {"off a corner", box(0.9 + 0.2 + 0.3, 2.1 + 0.2 + 0.4, cone), 0.5},
      {"a corner turned towards the side", box(0.9 + 0.2 * r2 + 0.25, 0, cone, 45), 0.25},
      {"a long wall turned across the corner", box(0.9 + 2, 2.1 + 2, {4, 1, 0.1f}, 45),
       (0.9 + 2 + 2.1 + 2 - 0.9 - 2.1) / r2 - 0.1},
      {"high above: its height is the caller's to judge", box(2.0, 0, cone, 0, 5), 0.9},
  };
  PlanBox mine = planBox(box(0, 0, car));
  EXPECT_NEAR(mine.bottom, 0.5 - 0.7, 1e-6);
  EXPECT_NEAR(mine.top, 0.5 + 0.7, 1e-6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlanBox other = planBox(c.other);
    EXPECT_NEAR(planGap(mine, other), c.gap, 1e-4);
    EXPECT_NEAR(planGap(other, mine), c.gap, 1e-4) << "the same either way round";
  }
  // The car turned a quarter: its length now lies along x.
  PlanBox turned = planBox(box(0, 0, car, 90));
  EXPECT_NEAR(planGap(turned, planBox(box(3.0, 0, cone))), 3.0 - 2.1 - 0.2, 1e-4);
}

}  // namespace
}  // namespace pk::engine
