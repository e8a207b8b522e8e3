#include <gtest/gtest.h>

#include "platform/math.h"

namespace pk {
namespace {

void expectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Euler, RoundTripsThroughRotations) {
  const Vec3 cases[] = {{0, 0, 0},   {10, 0, 0},    {0, 90, 0},     {0, -90, 0},  {0, 180, 0},
                        {30, 45, 60}, {-45, 120, -30}, {89, 10, 20}, {5, -170, 175}};
  for (Vec3 e : cases) {
    SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
    expectNear(Quat::fromEuler(e).euler(), e);
  }
}

TEST(Euler, AppliesZThenXThenY) {
  // A point on +Z: rotating x by 90 sends it to -Y; then y by 90 leaves it there.
  Quat q = Quat::fromEuler({90, 90, 0});
  expectNear(q.rotate({0, 0, 1}), {0, -1, 0});
  // z first: +X rolled by 90 about z goes to +Y, then x by 90 sends +Y to +Z, then y 90 to +X.
  expectNear(Quat::fromEuler({90, 90, 90}).rotate({1, 0, 0}), {1, 0, 0});
}

TEST(Euler, HeadingMinus90FacesLike270) {
  EXPECT_LT(angleBetween(Quat::fromEuler({0, -90, 0}), Quat::fromEuler({0, 270, 0})), 1e-3f);
}

}  // namespace
}  // namespace pk
