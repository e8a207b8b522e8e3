// Driving input from keys, a gamepad and fingers on the pedals and wheel; taps.
#include <gtest/gtest.h>

#include "engine/ui/controls.h"
#include "engine/ui/stick_keys.h"
#include "support/world.h"

namespace pk::engine {
namespace {

struct KeyCase {
  KeyboardDrive keys;
  DriveInput want;
};

TEST(DriveMapping, Keyboard) {
  const KeyCase cases[] = {
      {{}, {0, 0, false}},
      {{.up = true}, {1, 0, false}},
      {{.down = true}, {-1, 0, false}},
      {{.up = true, .down = true}, {0, 0, false}},
      {{.left = true}, {0, -1, false}},
      {{.up = true, .right = true}, {1, 1, false}},
      {{.handbrake = true}, {0, 0, true}},
  };
  for (const auto& c : cases) {
    DriveInput d = driveFromKeyboard(c.keys);
    EXPECT_EQ(d.throttle, c.want.throttle);
    EXPECT_EQ(d.steer, c.want.steer);
    EXPECT_EQ(d.brake, c.want.brake);
  }
}

struct PadCase {
  GamepadDrive pad;
  float throttle, steer;
};

TEST(DriveMapping, GamepadWithDeadZone) {
  const PadCase cases[] = {
      {{.leftX = 0.1f}, 0, 0},           // resting stick drift
      {{.leftX = -1}, 0, -1},
      {{.leftX = 0.575f}, 0, 0.5f},      // halfway past the dead zone
      {{.rightTrigger = 1}, 1, 0},
      {{.leftTrigger = 1}, -1, 0},       // brake, then reverse
      {{.rightTrigger = 1, .leftTrigger = 1}, 0, 0},
      {{.leftX = 3}, 0, 1},              // out-of-range axis clamps
  };
  for (const auto& c : cases) {
    DriveInput d = driveFromGamepad(c.pad);
    EXPECT_NEAR(d.throttle, c.throttle, 1e-4f);
    EXPECT_NEAR(d.steer, c.steer, 1e-4f);
  }
  EXPECT_TRUE(driveFromGamepad({.handbrake = true}).brake);
  DriveInput both = combineDrive({{0.3f, -0.2f, false}, {-1, 0.1f, true}});
  EXPECT_EQ(both.throttle, -1);
  EXPECT_EQ(both.steer, -0.2f);
  EXPECT_TRUE(both.brake);
}

// A gameplay-like screen: pedals under driveButtons, the wheel beside them, a pause button.
class Touch : public ::testing::Test {
 protected:
  void SetUp() override {
    world.loadJson(nlohmann::json::parse(R"({"objects": [
      {"name": "Canvas", "components": {"canvas": {}}, "children": [
        {"name": "driveButtons", "components": {"driveControls": {}}, "children": [
          {"name": "gas", "components": {"rect": {"anchor": [1, 1], "pivot": [1, 1], "size": [200, 300]},
            "image": {"shape": "pedal"}, "pedal": {"role": "gas"}}},
          {"name": "brake", "components": {"rect": {"anchor": [1, 1], "pivot": [1, 1], "pos": [-250, 0], "size": [200, 200]},
            "image": {"shape": "pedal"}, "pedal": {"role": "brake"}}}
        ]},
        {"name": "steeringImg", "components": {"rect": {"anchor": [0, 1], "pivot": [0, 1], "size": [400, 400]},
          "image": {"shape": "wheel"}, "steeringWheel": {"maxAngle": 360, "returnSpeed": 180}}},
        {"name": "pause", "components": {"rect": {"anchor": [0.5, 0], "pivot": [0.5, 0], "size": [100, 100]},
          "image": {}, "button": {}}}
      ]}]})"));
  }
  Vec2 at(const std::string& name) { return ui().rectOf(scene(), world.obj(name).index())->center(); }
  // A point on the wheel's rim at a clock angle (degrees clockwise from the top).
  Vec2 rim(float deg) {
    Vec2 c = at("steeringImg");
    float a = (deg - 90) * kDegToRad;
    return {c.x + std::cos(a) * 150, c.y + std::sin(a) * 150};
  }
  // Drags a finger along the rim in small steps.
  void turn(int64_t id, float from, float to) {
    for (int k = 1; k <= 20; ++k) touch.pointerMove(scene(), ui(), id, rim(from + (to - from) * float(k) / 20));
  }
  Scene& scene() { return world.scene(); }
  const UiLayout& ui() { return world.engine().ui(); }
  test::TestWorld world{false};
  TouchControls touch;
};

TEST_F(Touch, PedalAndWheelWorkTogetherWithTwoFingers) {
  ASSERT_TRUE(touch.pointerDown(scene(), ui(), 7, at("gas")));
  ASSERT_TRUE(touch.pointerDown(scene(), ui(), 8, rim(0)));
  turn(8, 0, 90);
  DriveInput d = touch.drive();
  EXPECT_EQ(d.throttle, 1);
  EXPECT_NEAR(d.steer, 0.25f, 0.01f);  // 90 of 360 degrees, to the right
  EXPECT_NEAR(touch.wheelAngle(), 90, 1);

  // Past one whole turn the wheel stops at its limit.
  turn(8, 90, 450);
  EXPECT_NEAR(touch.drive().steer, 1, 1e-4f);
  turn(8, 450, 360);  // and comes back from there at once
  EXPECT_NEAR(touch.wheelAngle(), 270, 1);

  // Brake with a third finger: gas and brake together cancel.
  ASSERT_TRUE(touch.pointerDown(scene(), ui(), 9, at("brake")));
  EXPECT_EQ(touch.drive().throttle, 0);
  touch.pointerUp(7);
  EXPECT_EQ(touch.drive().throttle, -1);
}

TEST_F(Touch, TheWheelTurnsBackWhenLetGoWhileThePedalStaysDown) {
  touch.pointerDown(scene(), ui(), 1, at("gas"));
  touch.pointerDown(scene(), ui(), 2, rim(0));
  turn(2, 0, -90);
  EXPECT_NEAR(touch.drive().steer, -0.25f, 0.01f);
  touch.pointerUp(2);
  touch.update(scene(), 0.25f);  // 180 degrees a second: half way back
  EXPECT_NEAR(touch.wheelAngle(), -45, 0.5f);
  EXPECT_NEAR(touch.drive().steer, -0.125f, 0.01f);
  touch.update(scene(), 1);
  EXPECT_EQ(touch.wheelAngle(), 0);
  EXPECT_EQ(touch.drive().steer, 0);
  EXPECT_EQ(touch.drive().throttle, 1);
}

TEST_F(Touch, HiddenControlsLetGoAndOtherElementsAreNotControls) {
  EXPECT_FALSE(touch.pointerDown(scene(), ui(), 1, at("pause")));
  EXPECT_FALSE(touch.pointerDown(scene(), ui(), 2, {5, 5}));  // empty screen
  touch.pointerDown(scene(), ui(), 3, at("gas"));
  world.obj("driveButtons").setActive(false);  // the pause panel hides the controls
  touch.update(scene(), 0.016f);
  EXPECT_EQ(touch.drive().throttle, 0);
  EXPECT_FALSE(touch.pointerDown(scene(), ui(), 4, at("gas")));
  // A disabled wheel image takes no finger either.
  world.obj("steeringImg").image().setEnabled(false);
  EXPECT_FALSE(touch.pointerDown(scene(), ui(), 5, rim(0)));
}

TEST_F(Touch, KeyboardSteeringShowsOnTheWheelWithoutDrivingIt) {
  touch.showSteer(scene(), 0.5f);
  EXPECT_NEAR(touch.wheelAngle(), 180, 1e-3f);
  EXPECT_EQ(touch.drive().steer, 0);  // the keys already steer; the picture adds nothing
  ASSERT_TRUE(touch.wheelObject());
  EXPECT_EQ(*touch.wheelObject(), world.obj("steeringImg").index());
}

TEST_F(Touch, SensitivityScalesHowFarTheWheelMustTurn) {
  for (float k : {0.5f, 1.0f, 2.0f}) {
    SCOPED_TRACE(k);
    touch.reset();
    touch.setSteering(false, k);
    touch.pointerDown(scene(), ui(), 1, rim(0));
    turn(1, 0, 90);
    EXPECT_NEAR(touch.drive().steer, std::min(1.0f, 0.25f * k), 0.01f);
    turn(1, 90, 900);  // full lock, however keen
    EXPECT_NEAR(touch.drive().steer, 1, 1e-4f);
    EXPECT_NEAR(touch.wheelAngle(), 360 / k, 1);
    touch.pointerUp(1);
  }
}

TEST_F(Touch, AsButtonsTheWheelsHalvesSteerTowardsFullLockAndBack) {
  touch.setSteering(true, 1);
  Vec2 c = at("steeringImg");
  ASSERT_TRUE(touch.pointerDown(scene(), ui(), 1, {c.x - 100, c.y}));
  EXPECT_EQ(touch.steerButtonHeld(), -1);
  const float t = TouchControls::kButtonSteerSeconds;
  touch.update(scene(), t / 2);
  EXPECT_NEAR(touch.drive().steer, -0.5f, 1e-4f);
  touch.update(scene(), t);
  EXPECT_NEAR(touch.drive().steer, -1, 1e-4f);
  // The other half as well: they cancel, and the wheels come back to straight.
  ASSERT_TRUE(touch.pointerDown(scene(), ui(), 2, {c.x + 100, c.y}));
  touch.update(scene(), t / 4);
  EXPECT_NEAR(touch.drive().steer, -0.75f, 1e-4f);
  touch.pointerUp(1);
  touch.update(scene(), t);
  EXPECT_NEAR(touch.drive().steer, 0.25f, 1e-4f);
  // Twice as keen, twice as quick.
  touch.setSteering(true, 2);
  touch.update(scene(), t / 4);
  EXPECT_NEAR(touch.drive().steer, 0.75f, 1e-4f);
  // Back to the wheel: nothing held over from the buttons.
  touch.setSteering(false, 1);
  EXPECT_EQ(touch.drive().steer, 0);
  EXPECT_FALSE(touch.owns(2));
}

TEST(StickKeys, OnePressEachPushPastHalfWay) {
  StickKeys stick;
  struct Step {
    float x, y;
    std::optional<MenuKey> key;
  };
  for (const Step& s : {Step{0.2f, 0, {}}, Step{0.7f, 0.1f, MenuKey::Right}, Step{1, 0, {}}, Step{0.5f, 0, {}},
                        Step{0.1f, 0.1f, {}}, Step{0.1f, -0.9f, MenuKey::Up}, Step{0, 0, {}}, Step{-0.8f, 0.7f, MenuKey::Left},
                        Step{0, 0, {}}, Step{0.2f, 0.65f, MenuKey::Down}}) {
    EXPECT_EQ(stick.update(s.x, s.y), s.key) << s.x << "," << s.y;
  }
}

TEST_F(Touch, TapsGoWhereTheFingerWentDownAndLifted) {
  TapRouter taps;
  auto& button = *scene().data(world.obj("pause").index()).button;
  taps.down(scene(), ui(), 1, at("pause"));
  EXPECT_TRUE(button.pressed);
  auto tap = taps.up(scene(), ui(), 1, at("pause"));
  EXPECT_FALSE(button.pressed);
  ASSERT_TRUE(tap);
  // Slid off before lifting: no tap, and no highlight once off.
  taps.down(scene(), ui(), 2, at("pause"));
  taps.move(scene(), ui(), 2, {5, 500});
  EXPECT_FALSE(button.pressed);
  EXPECT_FALSE(taps.up(scene(), ui(), 2, {5, 500}));
  // Two fingers on one button: it stays lit until the last lifts.
  taps.down(scene(), ui(), 3, at("pause"));
  taps.down(scene(), ui(), 4, at("pause"));
  taps.up(scene(), ui(), 3, at("pause"));
  EXPECT_TRUE(button.pressed);
  taps.up(scene(), ui(), 4, at("pause"));
  EXPECT_FALSE(button.pressed);
}

}  // namespace
}  // namespace pk::engine
