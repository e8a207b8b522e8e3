// The player's vehicle: the controller step on its own, then the car on the real physics.
#include <cmath>

#include "engine/vehicle/vehicle_controller.h"
#include "support/physics_fixture.h"

namespace pk::test {
namespace {

using engine::DriveInput;
using namespace engine::vehicle;

struct ControlCase {
  const char* name;
  Gear gearBefore;
  float speed, throttle;
  bool handbrake;
  Gear gearAfter;
  int motorSign;  // -1, 0, +1
  bool brakes;
};

TEST(VehicleController, PedalsGearsAndBrakes) {
  const ControlCase cases[] = {
      {"throttle from a standstill drives forward", Gear::Forward, 0, 1, false, Gear::Forward, 1, false},
      {"brake pedal while rolling forward brakes", Gear::Forward, 5, -1, false, Gear::Forward, 0, true},
      {"held brake at a standstill engages reverse", Gear::Forward, 0.1f, -1, false, Gear::Reverse, -1, false},
      {"throttle while backing up brakes first", Gear::Reverse, -3, 1, false, Gear::Reverse, 0, true},
      {"throttle at a standstill in reverse goes forward", Gear::Reverse, -0.1f, 1, false, Gear::Forward, 1, false},
      {"no pedal at a standstill holds the car", Gear::Forward, 0.05f, 0, false, Gear::Forward, 0, true},
      {"no pedal while rolling coasts on engine braking", Gear::Forward, 8, 0, false, Gear::Forward, 0, true},
      {"throttle at top speed adds nothing", Gear::Forward, 14, 1, false, Gear::Forward, 0, false},
      {"handbrake wins over the throttle", Gear::Forward, 3, 1, true, Gear::Forward, 0, true},
  };
  VehicleTuning tune;
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    VehicleState st;
    st.gear = c.gearBefore;
    VehicleCommand cmd = stepVehicle(tune, st, DriveInput{c.throttle, 0, c.handbrake}, {c.speed, false}, 0.02f);
    EXPECT_EQ(st.gear, c.gearAfter);
    EXPECT_EQ((cmd.motorTorque > 0) - (cmd.motorTorque < 0), c.motorSign);
    EXPECT_EQ(cmd.brakeTorque > 0, c.brakes);
  }
  // Standing still is held much harder than rolling is slowed.
  VehicleState st;
  EXPECT_GT(stepVehicle(tune, st, {}, {0, false}, 0.02f).brakeTorque,
            10 * stepVehicle(tune, st, {}, {8, false}, 0.02f).brakeTorque);
  // A kinematic car gets no torque at all.
  VehicleCommand k = stepVehicle(tune, st, {1, 0, false}, {0, true}, 0.02f);
  EXPECT_EQ(k.motorTorque, 0);
  EXPECT_EQ(k.brakeTorque, 0);
}

TEST(VehicleController, SteeringTurnsAtItsRateWithinASpeedLimit) {
  VehicleTuning tune;
  VehicleState st;
  // Full lock takes a moment, then holds at the parking-speed limit.
  float first = stepVehicle(tune, st, {0, 1, false}, {0, false}, 0.02f).steerAngle;
  EXPECT_NEAR(first, tune.steerRate * 0.02f, 1e-4);
  for (int i = 0; i < 100; ++i) stepVehicle(tune, st, {0, 1, false}, {0, false}, 0.02f);
  EXPECT_FLOAT_EQ(st.steer, tune.maxSteer);
  // At speed the limit shrinks, and the wheels follow it down.
  for (int i = 0; i < 100; ++i) stepVehicle(tune, st, {0, -1, false}, {tune.steerFadeSpeed, false}, 0.02f);
  EXPECT_FLOAT_EQ(st.steer, -tune.highSpeedSteer);
  EXPECT_LT(steerLimit(tune, 8), steerLimit(tune, 1));
}

struct Driving : PhysicsFixture {
  void loadCar(json extra = json::object()) {
    load({ground(), car("car", {0, 0.05f, 0}, 0, std::move(extra))});
    seconds(1);
  }
  engine::WheelColliderData& wheel(const std::string& name) { return *data("car/" + name).wheelCollider; }
  Vec3 pos() { return world.obj("car").position(); }
  float yaw() { return world.obj("car").eulerAngles().y; }
};

TEST_F(Driving, DrivingReversingAndSteeringShowInTheWheels) {
  loadCar();
  EXPECT_NEAR(pos().y, 0, 0.03f);  // the prefab rests on its wheels with its origin on the ground
  for (auto* w : {"wheelFL", "wheelFR", "wheelRL", "wheelRR"}) EXPECT_TRUE(wheel(w).grounded) << w;

  // drive 1 0 120: forward by metres, wheels turning forwards.
  world.engine().input().drive = {1, 0, false};
  world.frames(60);
  EXPECT_GT(wheel("wheelRL").rpm, 50);
  EXPECT_GT(wheel("wheelFR").rpm, 50);
  EXPECT_GT(wheel("wheelRL").motorTorque, 0);
  EXPECT_EQ(wheel("wheelFL").motorTorque, 0);
  world.frames(60);
  world.engine().input().drive = {};
  EXPECT_GT(pos().z, 3);
  EXPECT_NEAR(pos().x, 0, 0.05f);
  // Released, it stops by itself and stays.
  seconds(8);
  Vec3 stopped = pos();
  seconds(2);
  EXPECT_LT(distance(pos(), stopped), 0.002f);

  // drive -1 0 120: brake to a standstill, reverse engages, backs up.
  world.engine().input().drive = {-1, 0, false};
  world.frames(90);
  EXPECT_LT(wheel("wheelRR").rpm, -20);
  world.frames(30);
  world.engine().input().drive = {};
  EXPECT_LT(pos().z, stopped.z - 1);

  // drive 1 1 120: front wheels steer right and the car turns right.
  float before = yaw();
  world.engine().input().drive = {1, 1, false};
  world.frames(60);
  EXPECT_GT(wheel("wheelFL").steerAngle, 30);
  EXPECT_EQ(wheel("wheelRL").steerAngle, 0);
  world.frames(60);
  world.engine().input().drive = {};
  EXPECT_GT(yaw() - before, 20);
}

TEST_F(Driving, OnlyTheActivePlayerCarIsDrivenAndNotWhenKinematic) {
  load({ground(), car("car", {0, 0.05f, 0}, 0, {{"components", {{"rigidBody", {{"kinematic", true}}}}}}),
        car("parked", {6, 0.05f, 0}, 0, {{"tag", "Untagged"}}), car("spare", {-6, 0.05f, 0}, 0, {{"active", false}})});
  seconds(1);
  Vec3 at = pos();
  Vec3 parked = world.obj("parked").position();
  drive(1, 1, 120);
  EXPECT_LT(distance(world.obj("parked").position(), parked), 0.002f);
  EXPECT_EQ(data("spare/wheelRL").wheelCollider->motorTorque, 0);
  EXPECT_EQ(pos(), at);
  EXPECT_EQ(wheel("wheelRL").motorTorque, 0);
  EXPECT_EQ(wheel("wheelRL").rpm, 0);
}

TEST_F(Driving, AtRestOnASlopeTheCarStaysPut) {
  for (float heading : {0.0f, 180.0f, 90.0f}) {
    SCOPED_TRACE(heading);
    // A 12 degree ramp rising towards +z.
    load({{{"name", "ramp"}, {"euler", {-12, 0, 0}}, {"position", {0, -0.5, 0}},
           {"components", {{"collider", {{"size", {40, 1, 40}}}}}}},
          car("car", {0, 0.2f, 0}, heading)});
    seconds(2);
    Vec3 rest = pos();
    seconds(10);
    EXPECT_LT(distance(pos(), rest), 0.005f);
    EXPECT_LT(world.obj("car").rigidBody().velocity().length(), 0.001f);
  }
}

TEST_F(Driving, TheWheelsKeepTheirGripThroughABayOfTriggers) {
  auto run = [&](bool bay) {
    json objects = {ground(), car("car", {0, 0.05f, 0}, 0, {{"behaviours", json::array({{{"class", "EventLog"}}})}})};
    if (bay)
      for (int i = 0; i < 4; ++i)
        objects.push_back(zone("zone" + std::to_string(i), {(i % 2 ? 0.9f : -0.9f), 0.5f, 8 + (i / 2 ? 1.5f : -1.5f)},
                               {1.6f, 1, 2.8f}));
    load(objects);
    EventLog::log.clear();
    drive(1, 0, 150);
    drive(0, 0, 240);
    return pos();
  };
  Vec3 plain = run(false), through = run(true);
  EXPECT_GT(through.z, 14);  // through the bay and out
  EXPECT_LT(distance(plain, through), 1e-4f);
  for (int i = 0; i < 4; ++i) {
    std::string z = "zone" + std::to_string(i);
    EXPECT_EQ(count(EventLog::log, z + ">trigger+car"), 1) << z;
    EXPECT_EQ(count(EventLog::log, z + ">trigger-car"), 1) << z;
    EXPECT_EQ(count(EventLog::log, "car>trigger+" + z), 1) << z;
  }
}

TEST_F(Driving, AMovingBodyUnderTheWheelsFeelsTheCar) {
  // A plank balanced on a ridge tips under a car standing off its middle.
  load({ground(),
        {{"name", "ridge"}, {"position", {0, 0.5, 0}}, {"components", {{"collider", {{"size", {0.2, 1, 8}}}}}}},
        box("plank", {0, 1.15f, 0}, {8, 0.3f, 8}, 300),
        car("car", {2.0f, 1.35f, 0})});
  world.frames(20);
  EXPECT_LT(world.obj("plank").right().y, -0.05f);
}

TEST_F(Driving, WheelModelsSpinSteerAndSitOnTheGround) {
  loadCar();
  world.engine().input().drive = {1, -1, false};
  world.frames(40);
  SceneObject model = world.obj("car/wheelFLModel");
  // The axle turns with the steering whatever the spin.
  float steer = wheel("wheelFL").steerAngle;
  EXPECT_LT(steer, -10);
  Vec3 axle = model.localRotation().rotate(Vec3::right());
  Vec3 want = Quat::fromEuler({0, steer, 0}).rotate(Vec3::right());
  EXPECT_GT(dot(axle, want), 0.9999f);
  EXPECT_NEAR(model.position().y, wheel("wheelFL").radius, 0.01f);  // centre one radius above the road
  Quat spinBefore = world.obj("car/wheelRLModel").localRotation();
  world.frames(2);
  EXPECT_GT(angleBetween(spinBefore, world.obj("car/wheelRLModel").localRotation()), 1);
  world.engine().input().drive = {};
}

}  // namespace
}  // namespace pk::test

namespace pk::test {
namespace {

TEST_F(Driving, EveryPlayerCarPrefabRestsDrivesBacksUpAndHolds) {
  for (int i = 0; i <= 9; ++i) {
    std::string prefab = i ? "player_car" + std::to_string(i) : "player_car";
    SCOPED_TRACE(prefab);
    // The ramp lies beyond where the quickest car coasts to a stop.
    load({{{"name", "ramp"}, {"euler", {-10, 0, 0}}, {"position", {0, -0.5, 160}},
           {"components", {{"collider", {{"size", {20, 1, 20}}}}}}},
          ground({}, 400),
          {{"prefab", prefab}, {"name", "car"}, {"position", {0, 0.05, 0}}}});
    seconds(1);
    EXPECT_NEAR(pos().y, 0, 0.04f);
    EXPECT_GT(world.obj("car").up().y, 0.999f);
    drive(1, 0, 120);
    EXPECT_GT(pos().z, 4);
    seconds(8);
    float stopped = pos().z;
    drive(-1, 0, 120);
    EXPECT_LT(pos().z, stopped - 2);
    // Parked on the ramp it stays put.
    world.obj("car").setPosition({0, 0.3f, 160});
    world.obj("car").rigidBody().setVelocity({});
    seconds(2);
    Vec3 rest = pos();
    seconds(5);
    EXPECT_LT(distance(pos(), rest), 0.005f);
  }
}

}  // namespace
}  // namespace pk::test
