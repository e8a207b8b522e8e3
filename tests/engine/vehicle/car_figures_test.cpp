// The garage's figures are the cars' own: each car driven on flat ground gives its top
// speed, its 0-40 km/h time and its handling, and a dearer car drives better.
#include <algorithm>
#include <cmath>

#include "support/physics_fixture.h"

namespace pk::test {
namespace {

struct Measured {
  double topSpeed = 0;  // km/h
  double to40 = 0;      // seconds from a standstill
  double turn90 = 0;    // seconds to turn a quarter at full lock, held at 15 km/h
};

struct CarFigures : PhysicsFixture {
  Measured measure(int n) {
    Measured m;
    auto speed = [&] { return double(data("car").rigidBody->velocity.length()) * 3.6; };
    load({ground({}, 3000), car("car", {0, 0.05f, -1200}, 0, {{"prefab", "player_car" + std::to_string(n)}})});
    seconds(1);
    world.engine().input().drive = {1, 0, false};
    for (int f = 1; f <= 60 * 40; ++f) {
      world.frames(1);
      if (m.to40 == 0 && speed() >= 40) m.to40 = f / 60.0;
      m.topSpeed = std::max(m.topSpeed, speed());
    }
    load({ground({}, 3000), car("car", {0, 0.05f, -1200}, 0, {{"prefab", "player_car" + std::to_string(n)}})});
    seconds(1);
    world.engine().input().drive = {1, 0, false};
    while (speed() < 15) world.frames(1);
    float start = world.obj("car").eulerAngles().y;
    for (int f = 1; f <= 60 * 10; ++f) {
      // Full lock with the speed held, as a player rounds a corner.
      world.engine().input().drive = {speed() < 15 ? 1.0f : 0.0f, 1, false};
      world.frames(1);
      float turned = std::abs(std::remainder(world.obj("car").eulerAngles().y - start, 360.0f));
      if (turned >= 90) {
        m.turn90 = f / 60.0;
        break;
      }
    }
    world.engine().input().drive = {};
    return m;
  }
};

// Handling out of 10 from the quarter turn: 2 s is 5, each 1/8 s quicker one more.
int handlingOf(double turn90) { return int(std::lround(std::clamp((3.0 - turn90) * 8 - 3, 1.0, 10.0))); }

// What the price buys, in one number: a km/h of top speed is worth a tenth, a second saved
// to 40 km/h is worth much more at the quick end, a point of handling a quarter.
double combined(const Measured& m) { return m.topSpeed / 10 + 10 / m.to40 + handlingOf(m.turn90) / 4.0; }

TEST_F(CarFigures, TheGarageShowsWhatEachCarDoesAndADearerCarDrivesBetter) {
  Measured last;
  for (int n = 1; n <= 9; ++n) {
    SCOPED_TRACE("player_car" + std::to_string(n));
    Measured m = measure(n);
    const engine::CarInfoData& info = *data("car").components.get<engine::CarInfoData>();
    EXPECT_EQ(info.topSpeed, std::lround(m.topSpeed));
    EXPECT_NEAR(info.acceleration, m.to40, 0.051);
    EXPECT_EQ(info.handling, handlingOf(m.turn90)) << m.turn90 << " s for a quarter turn";
    if (n > 1) {
      EXPECT_GT(combined(m), combined(last) + 0.1);
      // Figures a player tells apart at a glance.
      EXPECT_GE(m.topSpeed - last.topSpeed, 2.5);
      EXPECT_GE(last.to40 - m.to40, 0.1);
    }
    last = m;
  }
}

}  // namespace
}  // namespace pk::test
