// The physics world: fixed steps, bodies, triggers, collisions, ray casts and teardown.
#include <cmath>

#include "fixture.h"

namespace pk::test {
namespace {

TEST_F(PhysicsFixture, BoxSettlesOnGround) {
  load({ground(), box("crate", {0, 3, 0}, {1, 1, 1}, 10)});
  seconds(3);
  EXPECT_NEAR(world.obj("crate").position().y, 0.5f, 0.05f);
  EXPECT_NEAR(world.obj("crate").rigidBody().velocity().length(), 0, 0.05f);
}

}  // namespace
}  // namespace pk::test
